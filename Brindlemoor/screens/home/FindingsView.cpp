/*
 * Shows one page at a time for the state of the scan model, with the confirm sheet laid over it.
 * pageFor() turns the model's state into a page, and choosePage() replaces the page only when that
 * answer changes or it is forced. The list page keeps up with the model on its own, rebuilding its
 * top, rows and selection bar on separate signals. When the model enters the confirming stage,
 * followSheet() presents the sheet, whose callbacks either confirm the reclaim or stop the work.
 */
#include "screens/home/FindingsView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMCenteredState.h"
#include "kit/BMEnvironment.h"
#include "kit/BMNoticeRow.h"
#include "kit/BMPageHeader.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMSheetHost.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "kit/ConfirmTrashSheet.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "screens/home/FindingDetail.h"
#include "screens/home/FindingRow.h"
#include "screens/home/PageNoticeText.h"
#include "screens/home/ReclaimViews.h"
#include "screens/home/ScanningView.h"
#include "vault/JournalLabels.h"

namespace bm {
namespace {

// A 1-point line across the width in a palette colour.
class Rule : public QWidget {
 public:
  // The colour is kept unresolved and turned into a real one at each paint, for the environment of
  // that moment.
  Rule(BMAdaptiveColor color, QWidget* parent = nullptr) : QWidget(parent), color_(std::move(color)) {
    setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_.in(renderContext::of(this))); }

 private:
  BMAdaptiveColor color_;
};

// Gives a child its own margins by wrapping it. The layout makes the holder its parent, so
// deleting the holder deletes the child as well.
QWidget* margined(QWidget* child, int left, int top, int right, int bottom, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(left, top, right, bottom);
  layout->addWidget(child);
  return holder;
}

// "/home/me/Videos//" loses both trailing slashes and gives "Videos"; a text without a slash is
// returned whole.
QString lastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.find_last_of('/');
  return QString::fromStdString(slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
}

// The ranked list with what stands around it: the header, why the list may
// be partial, the model's notice, the rows, and the selection bar while
// anything is ticked.
class FindingsList : public QWidget {
 public:
  FindingsList(ScanModel& scan, std::function<void()> onScan, LastChangedDates& dates, QWidget* parent)
      : QWidget(parent), scan_(scan), onScan_(std::move(onScan)), dates_(dates) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    top_ = new QWidget(this);
    new QVBoxLayout(top_);
    top_->layout()->setContentsMargins(0, 0, 0, 0);
    top_->layout()->setSpacing(0);
    column->addWidget(top_);
    column->addWidget(new Rule(BMPalette::hairline(), this));
    rows_ = new QWidget();
    new QVBoxLayout(rows_);
    rows_->layout()->setContentsMargins(0, 0, 0, 0);
    rows_->layout()->setSpacing(0);
    column->addWidget(new BMScroll(rows_, this), 1);
    // The bar's arrival and leaving ease, and the rows' height with them.
    bar_ = new BMRevealBox(this);
    bar_->setOnClosed([this] { bar_->setContent(nullptr, false); });
    column->addWidget(bar_);

    // The signals are split so that a tick rebuilds only the bar; the rows refresh themselves.
    // findingsChanged is in all three groups because the header's count, the rows and the selected
    // size can all depend on the findings.
    for (auto changed : {&ScanModel::findingsChanged, &ScanModel::wasTruncatedChanged, &ScanModel::pageNoticeChanged,
                         &ScanModel::budgetSecondsChanged})
      connect(&scan_, changed, this, &FindingsList::buildTop);
    for (auto changed : {&ScanModel::findingsChanged, &ScanModel::skippedPathsChanged})
      connect(&scan_, changed, this, &FindingsList::buildRows);
    for (auto changed : {&ScanModel::selectionChanged, &ScanModel::stageChanged, &ScanModel::findingsChanged})
      connect(&scan_, changed, this, &FindingsList::buildBar);
    buildTop();
    buildRows();
    buildBar();
  }

 private:
  // takeAt() hands over the layout item, which is deleted here; a stretch has no widget. Widgets
  // go by deleteLater() because a rebuild can start from a button inside them: Dismiss clears the
  // notice, and the signal that follows leads back here while the button's click is still running.
  static void clear(QWidget* holder) {
    while (QLayoutItem* item = holder->layout()->takeAt(0)) {
      if (QWidget* widget = item->widget()) widget->deleteLater();
      delete item;
    }
  }

  void buildTop() {
    clear(top_);
    const int count = static_cast<int>(scan_.rankedFindings().size());
    auto* header = new BMPageHeader(
        FindingsView::tr("The %n biggest things in your home folder", nullptr, count),
        FindingsView::tr("Ranked by real size on disk — the blocks their files take, not the folders’ own."),
        FindingsView::scanAgainButton(onScan_));
    top_->layout()->addWidget(margined(header, 28, 24, 28, 14, top_));
    // The cast drops the fraction, so a budget of 29.9 seconds reads as 29, and a negative one
    // reads as 0.
    if (scan_.wasTruncated()) {
      // The limit the scan really had, not a fixed one.
      const auto seconds = static_cast<int64_t>(std::max(0.0, scan_.budgetSeconds()));
      auto* banner = new BMPartialBanner(
          FindingsView::tr("Stopped at the %1-second limit — these are the biggest items found so far.").arg(seconds),
          FindingsView::tr("Scan again"), onScan_);
      top_->layout()->addWidget(margined(banner, 28, 0, 28, 12, top_));
    }
    if (scan_.pageNotice()) {
      QPointer<ScanModel> model(&scan_);
      auto* notice = new BMNoticeRow(
          pageNoticeText(*scan_.pageNotice()), FindingsView::tr("Dismiss"),
          [model] {
            if (model) model->setPageNotice(std::nullopt);
          },
          true);
      top_->layout()->addWidget(margined(notice, 28, 0, 28, 12, top_));
    }
  }

  void buildRows() {
    clear(rows_);
    const std::vector<Finding> listed = scan_.rankedFindings();
    // Relies on the list being ordered biggest first: the first size is the reference for the bars
    // in every row. An empty list has no front(), so 1 stands in.
    const uint64_t reference = listed.empty() ? 1 : listed.front().physicalBytes;
    auto* layout = static_cast<QVBoxLayout*>(rows_->layout());
    // New rows lose neither tick nor expansion, since both live in the model and are read again by
    // path.
    for (const Finding& finding : listed) {
      layout->addWidget(new FindingRow(finding, reference, scan_, dates_, rows_));
      layout->addWidget(new Rule(BMPalette::hairlineFaint(), rows_));
    }
    for (const std::string& path : scan_.skippedPaths()) {
      layout->addWidget(
          new BMNoticeRow(FindingsView::tr("Couldn't read %1 — Linux protects it, so we skipped it and moved on. "
                                           "Skips never change the sizes we did measure.")
                              .arg(QString::fromStdString(abbreviateHomePath(path, scan_.homeContext()))),
                          std::nullopt, nullptr, false, rows_));
      layout->addWidget(new Rule(BMPalette::hairlineFaint(), rows_));
    }
    auto* footer = new BMText(
        FindingsView::tr(
            "Smaller items aren't listed, so these won't add up to your whole disk. Today accounts for the rest."),
        BMType::caption(), BMPalette::inkTertiary(), rows_);
    layout->addWidget(margined(footer, 28, 16, 28, 16, rows_));
    layout->addStretch(1);
  }

  // Runs on each selection, stage or findings change. The bar is only for browsing, so it also
  // closes while a move is being confirmed or worked on, even though the selection may remain.
  void buildBar() {
    if (scan_.selection().empty() || scan_.stage() != ScanModel::Stage::browsing) {
      // Its content stays until the bar has closed, when the callback set in the constructor
      // removes it.
      bar_->setOpen(false);
      return;
    }
    auto* trailing = new QWidget();
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    auto* clearButton = new BMButton(FindingsView::tr("Clear"), BMButton::Style::quiet, trailing);
    clearButton->setFontSize(12.5);
    auto* move = new BMButton(FindingsView::tr("Move to Trash…"), BMButton::Style::filled, trailing);
    move->setFontSize(13);
    buttons->addWidget(clearButton);
    buttons->addWidget(move);
    QPointer<ScanModel> model(&scan_);
    connect(clearButton, &QAbstractButton::clicked, this, [model] {
      if (model) model->clearSelection();
    });
    connect(move, &QAbstractButton::clicked, this, [model] {
      if (model) model->planSelectedFindings();
    });
    const QString headline = FindingsView::tr("%1 selected · %2")
                                 .arg(QString::number(scan_.selection().size()),
                                      QString::fromStdString(formatByteCount(scan_.selectedBytes())));
    // Read before the content is replaced, since it decides both how that is done and whether the
    // bar still has to open.
    const bool wasOpen = bar_->isOpen();
    bar_->setContent(
        new BMActionBar(headline, FindingsView::tr("Goes to your Trash — Put Back works any time after."), trailing),
        wasOpen);
    if (!wasOpen) bar_->setOpen(true);
  }

  ScanModel& scan_;
  std::function<void()> onScan_;
  LastChangedDates& dates_;
  QWidget* top_;
  QWidget* rows_;
  BMRevealBox* bar_;
};

}  // namespace

EmptyFindingsView::EmptyFindingsView(ScanModel&, std::function<void()> onOpenOverview, QWidget* parent)
    : QWidget(parent) {
  auto* button = new BMButton(tr("Show System Data"), BMButton::Style::bordered);
  button->setFontSize(12.5);
  // Calling an empty std::function throws, so an absent handler is checked for.
  connect(button, &QAbstractButton::clicked, this, [onOpenOverview] {
    if (onOpenOverview) onOpenOverview();
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new BMCenteredState("magnifyingglass", tr("Nothing worth your worry."),
                                        tr("Nothing in your home folder is big enough that we'd bother you about it. "
                                           "If space still feels tight, System Data on Today explains where the rest "
                                           "of the disk went."),
                                        button, this));
}

// The signals are connected first, and the page and sheet are chosen at the end, so a model that
// is already scanning or confirming shows without waiting for a signal. dates_ belongs to the view
// and not to the list page, so it outlives each list built on it.
FindingsView::FindingsView(ScanModel& scan, std::function<void()> onScan, std::function<void()> onOpenOverview,
                           QWidget* parent)
    : QWidget(parent),
      scan_(scan),
      onScan_(std::move(onScan)),
      onOpenOverview_(std::move(onOpenOverview)),
      dates_(new LastChangedDates(scan.backgroundRunner(), {}, this)),
      sheets_(nullptr) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  for (auto changed : {&ScanModel::isScanningChanged, &ScanModel::stageChanged, &ScanModel::hasScannedChanged,
                       &ScanModel::findingsChanged, &ScanModel::rootUnreadableChanged})
    connect(&scan_, changed, this, [this] { choosePage(); });
  // The not-scanned page puts the notice into its message when it is built, so it has to be made
  // anew. The list page follows this signal itself.
  connect(&scan_, &ScanModel::pageNoticeChanged, this, [this] {
    if (page_ == Page::notScanned) choosePage(true);
  });
  for (auto changed : {&ScanModel::stageChanged, &ScanModel::confirmItemsChanged, &ScanModel::deniedCountChanged})
    connect(&scan_, changed, this, &FindingsView::followSheet);
  // The host is not in the layout; it covers the page, and resizeEvent() keeps it at the view's
  // size.
  sheets_ = new BMSheetHost(this);
  sheets_->hide();
  choosePage(true);
  followSheet();
}

FindingsView::~FindingsView() = default;

// The order decides. A running scan comes before everything, then the stages of a move. The
// confirming stage has no test here, so the list stays beneath the sheet. An unreadable root shows
// only when there are no findings to list.
FindingsView::Page FindingsView::pageFor(const ScanModel& scan) {
  if (scan.isScanning()) return Page::scanning;
  if (scan.stage() == ScanModel::Stage::planning || scan.stage() == ScanModel::Stage::working) return Page::progress;
  if (scan.stage() == ScanModel::Stage::result) return Page::result;
  if (!scan.hasScanned()) return Page::notScanned;
  if (!scan.rankedFindings().empty()) return Page::list;
  if (scan.rootUnreadable()) return Page::unreadable;
  return Page::empty;
}

// Null for zero or less, so the sheet gets no note at all. tr() picks the plural from the count,
// which it takes as an int.
std::optional<QString> FindingsView::deniedNote(int64_t deniedCount) {
  if (deniedCount <= 0) return std::nullopt;
  const auto count = static_cast<int>(deniedCount);
  return tr(
      "%n more sat too close to your personal data, so they were left out. Reveal them in Files and decide by "
      "hand.",
      nullptr, count);
}

// The button is its own connection context, since this static method has no view, and the handler
// is copied into the connection so it stays valid for the button's life.
BMButton* FindingsView::scanAgainButton(std::function<void()> onScan, QWidget* parent) {
  auto* button = new BMButton(tr("Scan again"), BMButton::Style::bordered, parent);
  button->setFontSize(12.5);
  QObject::connect(button, &QAbstractButton::clicked, button, [onScan] {
    if (onScan) onScan();
  });
  return button;
}

void FindingsView::stopWhenDismissed(bool presented) {
  if (!presented) scan_.stopWork();
}

void FindingsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (sheets_) sheets_->setGeometry(rect());
}

QWidget* FindingsView::makePage(Page page) {
  switch (page) {
    case Page::scanning:
      return new ScanningView(scan_);
    case Page::progress:
      return new ReclaimProgressView(scan_);
    case Page::result:
      return new ReclaimResultView(scan_);
    case Page::notScanned: {
      auto* button = new BMButton(tr("Let's find out"), BMButton::Style::filled);
      button->setFontSize(13);
      connect(button, &QAbstractButton::clicked, this, [this] {
        if (onScan_) onScan_();
      });
      const QString message = scan_.pageNotice()
                                  ? pageNoticeText(*scan_.pageNotice())
                                  : tr("Brindlemoor reads your home folder, ranks the biggest things in it, and "
                                       "says what each one costs you to remove. It changes nothing while it "
                                       "looks.");
      return new BMCenteredState("magnifyingglass", tr("Nothing looked at yet."), message, button);
    }
    case Page::unreadable:
      return new BMCenteredState(
          "lock", tr("Brindlemoor couldn't read your home folder."),
          tr("Linux didn't let the scan in, so there was nothing to rank — that isn't the same as nothing being "
             "there. Your account must be able to open and list the folder: run \u201cchmod u+rwx ~\u201d in a "
             "terminal, or start Brindlemoor as the user it belongs to, then scan again. Nothing on your disk was "
             "changed."),
          scanAgainButton(onScan_));
    case Page::empty:
      return new EmptyFindingsView(scan_, onOpenOverview_);
    case Page::list:
      return new FindingsList(scan_, onScan_, *dates_, nullptr);
  }
  return new QWidget();
}

void FindingsView::choosePage(bool force) {
  const Page next = pageFor(scan_);
  // An unchanged page is kept, leaving the list page to update itself from its own connections.
  if (!force && next == page_ && content_) return;
  page_ = next;
  // Deleted later because the signal can come from a click on a button inside this very page, such
  // as Let's find out.
  if (content_) content_->deleteLater();
  content_ = makePage(next);
  content_->setParent(this);
  layout()->addWidget(content_);
  content_->show();
  // The new page was added last and would otherwise lie above the sheet host.
  if (sheets_) sheets_->raise();
}

// Presents or dismisses the sheet to match the stage. While confirming, each change of items or
// denied count builds a new sheet with the current ones.
void FindingsView::followSheet() {
  const bool confirming = scan_.stage() == ScanModel::Stage::confirming;
  if (!confirming) {
    if (presenting_) {
      // Lowered first, so that a return to this method during dismiss() finds nothing left to
      // dismiss.
      presenting_ = false;
      sheets_->dismiss();
    }
    return;
  }
  std::vector<ConfirmTrashSheet::Item> items;
  for (const VaultPlanItem& item : scan_.confirmItems()) {
    ConfirmTrashSheet::Item line;
    line.name = lastComponent(item.resolvedPath);
    line.bytes = item.physicalBytes;
    items.push_back(line);
  }
  // The sheet's callbacks hold a guarded pointer, so they do nothing once the view is gone.
  QPointer<FindingsView> self(this);
  auto* sheet = new ConfirmTrashSheet(
      std::move(items), std::nullopt, deniedNote(scan_.deniedCount()),
      [self] {
        if (self) self->scan_.stopWork();
      },
      [self] {
        // The list is the Space Map page's: Activity names the move after the page it came from.
        if (self) self->scan_.confirmReclaim(journalLabel(JournalLabel::spaceMap));
      });
  sheets_->setGeometry(rect());
  sheets_->show();
  sheets_->raise();
  presenting_ = true;
  // Escape dismisses the sheet, which stops the pending move.
  sheets_->present(sheet, [self] {
    if (self) self->stopWhenDismissed(false);
  });
}

}  // namespace bm
