/*
 * Shows one finding as a row whose changing parts are read from the scan model. The constructor
 * builds the widgets once, and apply() then brings the tick, the pill, the explanation and the
 * detail pane in line with the model. Ticking and opening only change the model; its signals run
 * apply() in each row, which is how opening one row closes another, as the model holds a single
 * expanded path. A refusal recorded by the model outranks the finding's own verdict.
 */
#include "screens/home/FindingRow.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMCheckbox.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMTransitions.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "screens/home/FindingDetail.h"

namespace bm {

// The tick box in a 26-wide frame that takes the clicks.
class FindingRow::TickBox : public BMTickButton {
 public:
  explicit TickBox(QWidget* parent) : BMTickButton({26, 20}, parent) { setFocusPolicy(Qt::TabFocus); }
};

// The size against the largest listed finding, growing from the trailing end.
class FindingRow::SizeBar : public QWidget {
 public:
  SizeBar(double fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) { setFixedHeight(2); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At a width of 96 and a fraction of 0.25 the bar is 24 wide and starts at x = 72. The minimum
    // of 2 keeps a tiny or zero share visible.
    const double w = std::max(width() * fraction_, 2.0);
    QColor fill = BMPalette::accent().in(renderContext::of(this));
    fill.setAlphaF(fill.alphaF() * 0.3);
    painter.fillPath(capsule(QRectF(width() - w, 0, w, 2)), fill);
  }

 private:
  double fraction_;
};

FindingRow::FindingRow(const Finding& finding, uint64_t reference, ScanModel& scan, LastChangedDates& dates,
                       QWidget* parent)
    : QWidget(parent),
      finding_(finding),
      reference_(reference),
      scan_(scan),
      dates_(dates),
      line_(new QWidget(this)),
      tick_(new TickBox(line_)),
      pill_(new BMVerdictPill(BMVerdict::yours, line_)),
      reveal_(new BMButton(tr("Reveal"), BMButton::Style::quiet, line_)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(line_);
  // The detail pane opens and closes with a short ease; a closed pane goes.
  pane_ = new BMRevealBox(this);
  // The content goes only once the pane has closed, so it is still there to be seen while the pane
  // shuts. apply() has set detail_ to null before that, when the closing starts.
  pane_->setOnClosed([this] { pane_->setContent(nullptr, false); });
  column->addWidget(pane_);

  auto* line = new QHBoxLayout(line_);
  line->setContentsMargins(28, 12, 28, 12);
  line->setSpacing(14);
  line_->setMinimumHeight(44);
  line->addWidget(tick_);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* titleLine = new QHBoxLayout();
  titleLine->setSpacing(6);
  auto* title = new BMText(rowTitle(), BMType::system(13, QFont::DemiBold), BMPalette::ink(), line_);
  title->setMaxLines(1);
  auto* location = new BMText(QString::fromStdString(locationLine(finding, scan_.homeContext())), BMType::mono(11),
                              BMPalette::inkTertiary(), line_);
  location->setMaxLines(1);
  location->setTruncation(BMText::Truncation::head);
  titleLine->addWidget(title, 0, Qt::AlignBottom);
  titleLine->addWidget(location, 1, Qt::AlignBottom);
  texts->addLayout(titleLine);
  explanation_ = new BMText(QString::fromStdString(plainExplanation(finding, scan_.homeContext())), BMType::footnote(),
                            BMPalette::inkSecondary(), line_);
  // Wraps rather than lose its end: the longer explanations (Downloads)
  // are wider than the row leaves them.
  explanation_->setMaxLines(0);
  texts->addWidget(explanation_);
  line->addLayout(texts, 1);

  line->addWidget(pill_);

  auto* sizeColumn = new QWidget(line_);
  // Fixed widths here and on the Reveal frame keep the columns aligned from row to row, whatever
  // the texts measure.
  sizeColumn->setFixedWidth(96);
  auto* sizeLayout = new QVBoxLayout(sizeColumn);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->setSpacing(4);
  auto* size = new BMText(QString::fromStdString(formatByteCount(finding.physicalBytes)),
                          BMType::system(14, QFont::DemiBold), BMPalette::ink(), sizeColumn);
  size->setMaxLines(1);
  size->setMonospacedDigits(true);
  size->setAlignment(Qt::AlignRight);
  sizeLayout->addWidget(size);
  sizeLayout->addWidget(new SizeBar(barFraction(finding.physicalBytes, reference), sizeColumn));
  line->addWidget(sizeColumn);

  auto* revealFrame = new QWidget(line_);
  revealFrame->setFixedWidth(52);
  auto* revealLayout = new QHBoxLayout(revealFrame);
  revealLayout->setContentsMargins(0, 0, 0, 0);
  revealLayout->addStretch(1);
  reveal_->setParent(revealFrame);
  reveal_->setFontSize(12);
  revealLayout->addWidget(reveal_);
  line->addWidget(revealFrame);

  connect(tick_, &QAbstractButton::clicked, this, [this] { scan_.toggleSelection(finding_); });
  connect(reveal_, &QAbstractButton::clicked, this, [this, url = finding.url] { revealInFileManager(this, {url}); });
  for (auto changed : {&ScanModel::selectionChanged, &ScanModel::deniedPathsChanged, &ScanModel::expandedPathChanged})
    connect(&scan_, changed, this, &FindingRow::apply);
  // Replaces the pill's starting verdict and, for a row rebuilt while its path is expanded, opens
  // the pane again.
  apply();
}

bool FindingRow::isSelected() const {
  return scan_.selection().contains(finding_.url);
}
bool FindingRow::isDenied() const {
  return scan_.deniedPaths().contains(finding_.url);
}
// One rule for the tick box, its tooltip and the menu: the finding is actionable, the model holds
// no refusal for it, and its verdict allows a move.
bool FindingRow::canSelect() const {
  if (!finding_.actionable || isDenied()) return false;
  return verdictMayMove(scan_.verdict(finding_));
}
bool FindingRow::isExpanded() const {
  return scan_.expandedPath() == finding_.url;
}
BMVerdict FindingRow::shownVerdict() const {
  return isDenied() ? BMVerdict::protectedItem : scan_.verdict(finding_);
}

QString FindingRow::rowTitle() const {
  if (finding_.catalogTitle) return QString::fromStdString(*finding_.catalogTitle);
  // With no catalog title the last path part is used: "/home/me/Videos/" loses its trailing slash
  // and gives "Videos".
  std::string path = finding_.url;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.find_last_of('/');
  return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The first match wins, so the general text comes last. A refused item skips the Trash text even
// if its verdict is yoursAlready.
QString FindingRow::helpText() const {
  if (canSelect()) return tr("Select for a reversible move to the Trash");
  if (!isDenied() && scan_.verdict(finding_) == BMVerdict::yoursAlready)
    return tr("Already in your Trash — empty it to free this space");
  // Not to be moved by hand either while Linux swaps to it.
  if (isSwapInUse(finding_.url, scan_.homeContext()))
    return tr("Swap space Linux is using — Brindlemoor never moves it");
  return tr("Brindlemoor won't move this one automatically — reveal it in Files instead");
}

// 1,000,000 bytes against 4,000,000 give 0.25. A reference of 0 or 1 counts as 1, which avoids
// dividing by zero, and a size above the reference is held at 1.
double FindingRow::barFraction(uint64_t bytes, uint64_t reference) {
  const double base = reference <= 1 ? 1.0 : static_cast<double>(reference);
  return std::min(static_cast<double>(bytes) / base, 1.0);
}

// Runs at construction and after each selection, refusal or expansion change, so it has to be
// harmless to repeat: it touches the explanation and the pane only where they differ from the
// model.
void FindingRow::apply() {
  tick_->setTicked(isSelected());
  tick_->setEnabled(canSelect());
  tick_->setToolTip(helpText());
  pill_->setVerdict(shownVerdict());
  // A row the vault refused says why, one verdict with one sentence; a
  // protected place's own explanation already does.
  const std::optional<Refusal> denial = scan_.denial(finding_.url);
  const bool saysWhy = denial && denial->kind != RefusalKind::protectedPlace;
  const QString explained = QString::fromStdString(saysWhy ? refusalExplanation(*denial, finding_.isDir)
                                                           : plainExplanation(finding_, scan_.homeContext()));
  if (explained != explanation_->text()) {
    explanation_->setText(explained);
    emit heightChanged();
  }
  const bool expanded = isExpanded();
  // Compares the model's expanded state with detail_: only expanded means open, only detail_ means
  // close, and both means the verdict may have changed.
  if (expanded && !detail_) {
    detail_ = new FindingDetail(finding_, shownVerdict(), scan_, dates_);
    pane_->setContent(detail_, false);
    pane_->setOpen(true);
    emit heightChanged();
  } else if (!expanded && detail_) {
    // Cleared before the pane has finished closing, so reopening in the meantime builds a new
    // detail.
    detail_ = nullptr;
    pane_->setOpen(false);
    emit heightChanged();
  } else if (detail_ && detail_->property("verdict").toInt() != static_cast<int>(shownVerdict())) {
    // A refusal that lands while the pane is open changes what it explains.
    detail_ = new FindingDetail(finding_, shownVerdict(), scan_, dates_);
    pane_->setContent(detail_, true);
    emit heightChanged();
  }
  // Remembers the verdict this detail was built with, for the comparison on the next run. It is
  // set after the branches so that a new detail has it too.
  if (detail_) detail_->setProperty("verdict", static_cast<int>(shownVerdict()));
  // The selection wash is drawn in paintEvent(), so a change of selection needs a repaint.
  update();
}

void FindingRow::toggleDetail() {
  scan_.setExpandedPath(isExpanded() ? std::nullopt : std::optional<std::string>(finding_.url));
}

// Select or Deselect is decided when the menu is made; an item that cannot be selected gets Reveal
// alone.
QMenu* FindingRow::makeContextMenu() {
  auto* menu = new QMenu(this);
  menu->addAction(tr("Reveal in Files"), [this, url = finding_.url] { revealInFileManager(this, {url}); });
  if (canSelect())
    menu->addAction(isSelected() ? tr("Deselect") : tr("Select"), this, [this] { scan_.toggleSelection(finding_); });
  return menu;
}

void FindingRow::paintEvent(QPaintEvent*) {
  if (!isSelected()) return;
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::accentWashFaint().in(renderContext::of(this)));
}

void FindingRow::mouseReleaseEvent(QMouseEvent* event) {
  // Only the line toggles, so a click inside the open pane below it does not close the pane.
  if (event->button() == Qt::LeftButton && line_->geometry().contains(event->position().toPoint())) toggleDetail();
  QWidget::mouseReleaseEvent(event);
}

void FindingRow::contextMenuEvent(QContextMenuEvent* event) {
  if (!line_->geometry().contains(event->pos())) return;
  QMenu* menu = makeContextMenu();
  // popup() returns at once, so the menu deletes itself on closing; otherwise each one would stay
  // a child of the row until the row goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace bm

namespace bm {
// Defined here because turning a TickBox into a QAbstractButton needs its full type, which the
// header only declares.
QAbstractButton* FindingRow::tickBox() const {
  return tick_;
}
}  // namespace bm
