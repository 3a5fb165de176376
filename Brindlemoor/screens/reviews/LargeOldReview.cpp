/*
 * Shows the large, long-unopened files of a report as one section per kind, and turns ticks,
 * select-all boxes and bar buttons into calls on the model and its session. Control runs one way
 * round: a widget changes the model, the model signals, and the sheet then updates its widgets
 * from what the model says. Signals that can change which widgets exist ask for a rebuild;
 * selection, notice and progress ask only for a refresh, which reuses the sections, rows and bar
 * of the last build. The raw pointers kept for that refresh are valid only for that build, so each
 * build drops them before making new ones.
 */
#include "screens/reviews/LargeOldReview.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/HomePath.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMDivider.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"
#include "kit/Explanations.h"
#include "reviews/ReviewPaths.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "screens/reviews/ReviewMoveBar.h"
#include "screens/reviews/ReviewWords.h"
#include "vault/qt/RefusalWords.h"

namespace bm {
namespace {

using Stage = VaultReviewSession::Stage;

// The kind's symbol on a tile of its amber.
class KindTile : public QWidget {
 public:
  KindTile(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) { setFixedSize(28, 28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Resolved at each paint rather than stored, so it follows the widget's current appearance.
    // The tile uses it at a tenth of its strength, the symbol in full.
    const QColor amber = BMPalette::caution().in(this);
    painter.fillPath(continuousRoundedRect(rect(), 7), withOpacity(amber, 0.1));
    BMSymbols::paint(painter, rect(), symbol_, 13, QFont::Normal, amber);
  }

 private:
  QString symbol_;
};

}  // namespace

// The home path is copied from the model once and later passed to every row and to the
// confirmation overlay, so they shorten paths the same way.
LargeOldReview::LargeOldReview(LargeOldReviewModel& model, std::function<void()> onClose, QWidget* parent)
    : ReviewSheet(std::move(onClose), parent), model_(model), home_(model.home()) {
  contentSpacing = 16;
  header()->setExplanation(
      tr("Files of 50 MB or more in your folders whose last-opened date — from the desktop’s recently used list and "
         "file access times — is more than a year ago. Only you know what these are, so nothing is selected."));
  // These change the listed items, their pills or the overlay, so widgets have to be made anew.
  // Protection belongs here because a row adds its pill only in its constructor.
  connect(&model_, &LargeOldReviewModel::reportChanged, this, &LargeOldReview::scheduleRebuild);
  connect(&model_, &LargeOldReviewModel::protectionChanged, this, &LargeOldReview::scheduleRebuild);
  connect(&model_, &LargeOldReviewModel::phaseChanged, this, &LargeOldReview::scheduleRebuild);
  VaultReviewSession& session = model_.session();
  // These leave the set of rows as it is. Ticks, washes and the bar are updated in place, which
  // avoids remaking a long list for each click.
  connect(&session, &VaultReviewSession::selectionChanged, this, &LargeOldReview::scheduleRefresh);
  connect(&session, &VaultReviewSession::noticeChanged, this, &LargeOldReview::scheduleRefresh);
  connect(&session, &VaultReviewSession::moveProgressChanged, this, &LargeOldReview::scheduleRefresh);
  connect(&session, &VaultReviewSession::stageChanged, this, &LargeOldReview::scheduleRebuild);
  connect(&session, &VaultReviewSession::confirmationChanged, this, &LargeOldReview::scheduleRebuild);
  // Called here and not from the base constructor, since virtual calls reach this class's
  // overrides only once the base is complete. It also has to follow the members' initialisation,
  // which buildContent relies on.
  rebuildNow();
}

QString LargeOldReview::headlineText() const {
  // A missing report counts as zero bytes, so it gives the same sentence as a report that found
  // nothing.
  const uint64_t total = model_.report() ? model_.report()->totalBytes() : 0;
  if (total == 0) return tr("Nothing large has gone unopened for a year.");
  return tr("%1 in files you haven’t opened in a year").arg(byteText(total));
}

// The notes come in a fixed order: dates from the file system, then the time limit, then refusals.
// Each is left out when it does not apply, and without a report there are none.
std::vector<std::pair<QString, QString>> LargeOldReview::notes() const {
  std::vector<std::pair<QString, QString>> made;
  const std::optional<LargeOldReport>& report = model_.report();
  if (!report) return made;
  const int64_t n = report->fileTimesOnlyCount();
  // The count fills %n inside tr, which leaves %1 for arg. The system's name thus stays out of the
  // text to translate.
  if (n > 0)
    made.emplace_back("clock",
                      ReviewWords::tr("%n date(s) come from the file system, because the desktop’s recently used list "
                                      "had no record. %1 records reads only now and then, so treat them as "
                                      "approximate.",
                                      nullptr, static_cast<int>(n))
                          .arg(QStringLiteral("Linux")));
  if (report->truncated) {
    // The count is used twice: pluralForm only picks the wording, while %1 shows the grouped
    // number. For 12345 items the reader sees "12,345".
    const auto scanned = static_cast<int64_t>(report->scannedCount);
    made.emplace_back("clock", tr("Stopped at the time limit after %1 item(s) — these are the ones found so far.",
                                  nullptr, pluralForm(scanned))
                                   .arg(groupedCount(scanned)));
  }
  // Every refusal counts; the sentence names the user's own folders only
  // when that is the reason of each, and otherwise points at the pills,
  // whose tooltips give each reason.
  int64_t p = 0;
  // Starts true and can only turn false, so it means something only when p is above zero. With
  // three refused items, two for a personal place and one for another reason, it ends false and
  // the second sentence is used with a count of 3.
  bool allPersonal = true;
  for (const LargeOldItem& item : report->items) {
    auto it = model_.protection().find(item.path);
    // An item without an entry was not refused: it adds nothing to the count and has no say in
    // which sentence is chosen.
    if (it == model_.protection().end()) continue;
    ++p;
    allPersonal = allPersonal && it->second == Refusal(ProtectionReason::personalPlace);
  }
  if (p > 0)
    made.emplace_back(
        "shield.lefthalf.filled",
        (allPersonal ? ReviewWords::tr("%n of these sit(s) in Downloads, Documents, Videos or another of "
                                       "your own folders, where Brindlemoor moves nothing picked by "
                                       "hand. Open them in %1 to decide.",
                                       nullptr, static_cast<int>(p))
                     : ReviewWords::tr("%n of these stay(s) where they are: Brindlemoor won’t move them — "
                                       "point at each Protected pill to see why. Open them in %1 to "
                                       "decide.",
                                       nullptr, static_cast<int>(p)))
            .arg(QStringLiteral("Files")));
  return made;
}

QString LargeOldReview::evidenceText(const LastUseEvidence& evidence) {
  const QString date = monthYearText(evidence.date.secondsSince1970);
  switch (evidence.kind) {
    case LastUseEvidence::Kind::opened:
      return tr("Last opened %1").arg(date);
    case LastUseEvidence::Kind::notOpenedSince:
      return tr("Not opened since %1").arg(date);
    case LastUseEvidence::Kind::fileTimesOnly:
      break;
  }
  // Reached for dates known from file times alone. The "≈" marks them as approximate, in line with
  // the note that notes() adds for them.
  return tr("Last read ≈ %1").arg(date);
}

// The Sweep takes only the caches its catalogue knows: a cache of an app it
// does not know is in neither list, and shows on the Space Map.
QString LargeOldReview::scopeText() {
  return homeScopeText(HomeReview::largeOld) + ' ' +
         tr("The Sweep covers the caches it knows and the Trash; the Space Map shows the rest.");
}

void LargeOldReview::buildContent(QWidget* column) {
  QLayout* layout = column->layout();
  header()->setHeadline({BMTextRun{headlineText(), std::nullopt, std::nullopt}});
  // Cleared before anything is added, because the pointers belong to the previous build. The early
  // return for an empty list then leaves both vectors empty, and refreshTicks has nothing to walk.
  sections_.clear();
  rows_.clear();
  const std::optional<LargeOldReport>& report = model_.report();
  for (const auto& [symbol, text] : notes()) layout->addWidget(new ReviewNote(symbol, text, {}, {}, column));
  // A missing report and an empty one both get this card. The notes are already in the layout
  // above it, so a scan that stopped early with no finds still says so.
  if (!report || report->items.empty()) {
    auto* card = new BMGlassSurface(BMGlassSurface::Shape::roundedRect, 14, std::nullopt, false, column);
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(6);
    auto* first = new BMText(tr("Everything of 50 MB or more here was opened, changed or added within the last year."),
                             BMType::body(), BMPalette::inkSecondary(), card);
    auto* second = new BMText(scopeText(), BMType::caption(), BMPalette::inkTertiary(), card);
    first->setMaxLines(0);
    second->setMaxLines(0);
    stack->addWidget(first);
    stack->addWidget(second);
    layout->addWidget(card);
    return;
  }
  // Sections follow the order of allLargeOldKinds, and a kind without items gets no section.
  for (LargeOldKind kind : allLargeOldKinds) {
    std::vector<LargeOldItem> items = report->itemsOfKind(kind);
    if (items.empty()) continue;
    auto* section = new ReviewSection(QString::fromUtf8(largeOldKindTitle(kind)), false, column);
    const auto count = static_cast<int64_t>(items.size());
    section->setTrailing(
        ReviewWords::tr("%n item(s) · %1", nullptr, static_cast<int>(count)).arg(byteText(report->bytesOfKind(kind))));
    for (size_t i = 0; i < items.size(); ++i) {
      // Dividers go between rows only: three items get two.
      if (i > 0) section->rows()->addWidget(new BMDivider(14, 14, section));
      auto* row = new LargeOldRow(model_, items[i], home_, section);
      section->rows()->addWidget(row);
      rows_.push_back(row);
    }
    layout->addWidget(section);
    // Each row has taken its own copy of its item by now, so the list can be moved. It has to be
    // stored before refreshSection runs, since that reads the paths from the Section.
    sections_.push_back({section, std::move(items)});
    refreshSection(sections_.back());
  }
}

void LargeOldReview::refreshSection(Section& section) {
  // Refused or otherwise unselectable items do not count towards the tick state. An empty state
  // hides the control, which happens outside the browsing stage and when no item of the section
  // can be ticked.
  const std::vector<std::string> paths = model_.selectablePaths(section.items);
  std::optional<BMTicked> state;
  if (model_.session().stage() == Stage::browsing && !paths.empty()) state = toBMTicked(model_.tickState(paths));
  // The callback keeps its own copy of the paths, not a reference to the Section, because
  // sections_ may move its elements as later kinds are added.
  section.section->setSelectAll(state, [this, paths](bool select) { model_.setTicked(select, paths); });
}

QWidget* LargeOldReview::buildBar() {
  // Reset first, so that a build which returns no bar leaves no pointer to the previous one for
  // refreshTicks to use.
  bar_ = nullptr;
  const std::optional<LargeOldReport>& report = model_.report();
  // With nothing listed there is no bar, except in the done stage, where its onDone is what
  // finishes the session.
  if ((!report || report->items.empty()) && model_.session().stage() != Stage::done) return nullptr;
  ReviewMoveBar::Inputs inputs;
  inputs.selectedBytes = [this] { return model_.selectedBytes(); };
  // Asks the model at each call instead of keeping a result, so the bar follows later ticks. It
  // covers the items of all kinds, where a section's control covers only its own.
  inputs.selectAll = [this]() -> std::optional<BMTicked> {
    if (!model_.report()) return std::nullopt;
    const std::vector<std::string> paths = model_.selectablePaths(model_.report()->items);
    if (paths.empty()) return std::nullopt;
    return toBMTicked(model_.tickState(paths));
  };
  inputs.onSelectAll = [this](bool select) {
    if (model_.report()) model_.setTicked(select, model_.selectablePaths(model_.report()->items));
  };
  inputs.onMove = [this] { model_.prepareMove(); };
  inputs.onDone = [this] { model_.session().finish(); };
  bar_ = new ReviewMoveBar(model_.session(), std::move(inputs));
  return bar_;
}

// The overlay exists only in the confirming stage. It needs no hiding of its own: stageChanged
// asks for a rebuild, and in another stage this returns null.
QWidget* LargeOldReview::buildOverlay() {
  if (model_.session().stage() != Stage::confirming) return nullptr;
  return new ReviewConfirmOverlay(model_.session(), home_, this);
}

bool LargeOldReview::closesOnEscape() const {
  return model_.session().stage() != Stage::confirming;
}

// Creates no widgets; it rereads the model into those of the last build. The bar may be absent,
// hence the check.
void LargeOldReview::refreshTicks() {
  for (Section& section : sections_) refreshSection(section);
  for (LargeOldRow* row : rows_) row->refresh();
  if (bar_) bar_->refresh();
}

void LargeOldReview::disappeared() {
  // The session belongs to the model, which this sheet only refers to, so a pending confirmation
  // could otherwise outlast the sheet.
  model_.session().cancelConfirm();
}

const char* LargeOldRow::kindSymbol(const LargeOldItem& item) {
  switch (item.kind) {
    case LargeOldKind::video:
      return "film";
    case LargeOldKind::diskImage:
      return "opticaldiscdrive";
    case LargeOldKind::archive:
      return "archivebox";
    case LargeOldKind::other:
      break;
  }
  // Only the "other" kind gets this far; a package is told apart from a single file here.
  return item.isPackage ? "shippingbox" : "doc";
}

// The item is moved into item_, so everything below has to read item_ and not the parameter.
LargeOldRow::LargeOldRow(LargeOldReviewModel& model, LargeOldItem item, const std::string& home, QWidget* parent)
    : ReviewRowFrame(BMPalette::accentWashFaint(), parent), model_(model), item_(std::move(item)) {
  const auto protection = model_.protection().find(item_.path);
  const bool isProtected = protection != model_.protection().end();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(12);
  // A click changes only the session. The box and the wash follow when selectionChanged brings a
  // refresh.
  selector_ = new ReviewSelector([this] { model_.session().toggle(item_.path); }, this);
  row->addWidget(selector_);
  row->addWidget(new KindTile(kindSymbol(item_), this));
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  const QString name = QString::fromStdString(fileNameOf(item_.path));
  auto* title = new BMText(name, BMType::bodyStrong(), BMPalette::ink(), this);
  title->setMaxLines(1);
  title->setTruncation(BMText::Truncation::middle);
  // For /home/user/Films/trip.mkv with the home /home/user, the title is "trip.mkv" and this line
  // "~/Films".
  auto* folder = new BMText(QString::fromStdString(abbreviatedHomePath(parentFolderOf(item_.path), home)),
                            BMType::mono(11), BMPalette::inkTertiary(), this);
  folder->setMaxLines(1);
  folder->setTruncation(BMText::Truncation::middle);
  column->addWidget(title);
  column->addWidget(folder);
  if (isProtected) {
    column->addSpacing(2);
    column->addWidget(new ReviewProtectedPill(RefusalWords::sentence(protection->second), this), 0, Qt::AlignLeft);
  }
  // The only stretching part of the row: spare width goes to the names, and date, size and button
  // stay at the right.
  row->addLayout(column, 1);
  const QString evidence = LargeOldReview::evidenceText(item_.evidence);
  auto* when = new BMText(evidence, BMType::footnote(), BMPalette::inkSecondary(), this);
  when->setMaxLines(1);
  when->setIdealWidth(true);
  row->addWidget(when);
  const QString size = byteText(item_.physicalBytes);
  auto* bytes = new BMText(size, BMType::bodyStrong(), BMPalette::ink(), this);
  bytes->setMaxLines(1);
  // Equal digit widths, right alignment and a minimum width keep the sizes lined up from row to
  // row.
  bytes->setMonospacedDigits(true);
  bytes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bytes->setMinimumWidth(64);
  row->addWidget(bytes);
  row->addWidget(makeRevealButton(
      isProtected, [this] { revealInFileManager(this, {item_.path}); }, this));
  // All three values go into one arg call, which replaces them in a single pass. A file name that
  // itself contains "%2" is therefore left as it is.
  setAccessibleName((isProtected ? tr("%1, %2, %3, protected") : tr("%1, %2, %3")).arg(name, size, evidence));
  // A new selector starts unticked and unselectable, so the row must take its real state before it
  // is shown.
  refresh();
}

void LargeOldRow::refresh() {
  // Nothing is remembered in the row: ticks, stage and protection are read again each time, so
  // calling this repeatedly does no harm.
  const bool ticked = model_.session().selection().count(item_.path) > 0;
  setWashed(ticked);
  selector_->setState(ticked, model_.session().stage() == Stage::browsing, model_.protection().count(item_.path) > 0);
}

}  // namespace bm
