/*
 * Shows the move of ticked review items to the Trash: a bar at the foot of the sheet and a
 * confirmation card laid over it. Both read a VaultReviewSession and keep no run state of their
 * own apart from the card's copy of the items. The bar's clicks leave through the Inputs callbacks
 * and its texts change when refresh() is called, while the card calls the session directly and
 * refreshes itself on confirmationChanged. The card hands its items to ReviewConfirmList, which
 * paints the rows that need it.
 */
#include "screens/reviews/ReviewMoveBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "base/HomePath.h"
#include "base/SaturatingAdd.h"
#include "kit/BMBackdrop.h"
#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMScroll.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSymbols.h"
#include "kit/BMType.h"
#include "kit/BMWorkBar.h"
#include "kit/Explanations.h"
#include "reviews/qt/VaultReviewSession.h"
#include "screens/reviews/ReviewNotices.h"
#include "screens/reviews/ReviewWords.h"

namespace bm {

using Stage = VaultReviewSession::Stage;

// The session is held by reference and must outlive the bar. No session signal is connected here,
// so the owner has to call refresh() after a change or the bar goes stale. The texts are built
// empty and filled by the refresh() at the end, which therefore has to come after the last widget
// is made.
ReviewMoveBar::ReviewMoveBar(VaultReviewSession& session, Inputs inputs, QWidget* parent)
    : ReviewBarFrame(parent), session_(session), inputs_(std::move(inputs)) {
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  status_ = new BMText({}, BMType::system(14, QFont::DemiBold), BMPalette::ink(), this);
  status_->setMaxLines(1);
  status_->setMonospacedDigits(true);
  note_ = new BMText({}, BMType::caption(), BMPalette::inkSecondary(), this);
  note_->setMaxLines(2);
  // The bar's 4 points above and below belong to it, so they go when it hides.
  workBox_ = new QWidget(this);
  auto* workLayout = new QVBoxLayout(workBox_);
  workLayout->setContentsMargins(0, 4, 0, 4);
  workBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Starts without a fraction, the same value refresh() hands it while the stage is planning and
  // there is nothing to measure yet.
  work_ = new BMWorkBar(std::nullopt, BMPalette::accent(), 4, workBox_);
  work_->setMaximumWidth(360);
  workLayout->addWidget(work_);
  column->addWidget(status_);
  column->addWidget(workBox_);
  column->addWidget(note_);
  contents()->addLayout(column, 1);
  contents()->addSpacing(8);
  // Built without a parent: adding it to the layout below gives it one.
  selectAll_ = new BMSelectAllButton(BMTicked::none, tr("Select all"), 13, true, [this](bool select) {
    // Each function in Inputs may be left empty. Calling an empty std::function throws, so they
    // are tested before use, here and in refresh().
    if (inputs_.onSelectAll) inputs_.onSelectAll(select);
  });
  contents()->addWidget(selectAll_);
  move_ = new BMButton(QString(), BMButton::Style::filled, this);
  connect(move_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onMove) inputs_.onMove();
  });
  contents()->addWidget(move_);
  done_ = new BMButton(tr("Done"), BMButton::Style::neutral, this);
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onDone) inputs_.onDone();
  });
  contents()->addWidget(done_);
  refresh();
}

// Planning and working name the step and ignore the ticks; the other stages go by the selection.
// Three ticked items give "Move 3 to the Trash", none gives the title without a number.
QString ReviewMoveBar::moveTitle() const {
  switch (session_.stage()) {
    case Stage::planning:
      return tr("Checking…");
    case Stage::working:
      return tr("Moving…");
    default:
      break;
  }
  const size_t ticked = session_.selection().size();
  if (ticked == 0) return tr("Move to the Trash");
  return tr("Move %1 to the Trash").arg(ticked);
}

// Working and done read the move's own progress, since the selection says nothing about what has
// moved. Browsing and planning fall through to the ticked items and their size.
QString ReviewMoveBar::statusText() const {
  const VaultReviewSession::MoveProgress& moved = session_.moveProgress();
  if (session_.stage() == Stage::working)
    return tr("Moved %1 of %2 · %3 of %4")
        .arg(moved.movedCount)
        .arg(moved.totalCount)
        .arg(byteText(moved.movedBytes), byteText(moved.totalBytes));
  if (session_.stage() == Stage::done)
    return tr("%1 moved to the Trash · %2").arg(moved.movedCount).arg(byteText(moved.movedBytes));
  // An int because tr() takes the number for %n as one.
  const auto ticked = static_cast<int>(session_.selection().size());
  if (ticked == 0) return ReviewWords::tr("Nothing selected");
  // Without a selectedBytes function the line still appears, with a size of zero bytes.
  const uint64_t bytes = inputs_.selectedBytes ? inputs_.selectedBytes() : 0;
  // tr() puts the count in place of %n and picks the plural form; arg() then fills %1 with the
  // size. The count therefore goes to tr() and not to arg().
  return ReviewWords::tr("%1 selected · %n item(s)", nullptr, ticked).arg(byteText(bytes));
}

// A notice from the session outranks the stage's own sentence, so it stays readable in whichever
// stage it was set.
QString ReviewMoveBar::noteText() const {
  if (session_.notice()) return reviewNoticeText(*session_.notice());
  switch (session_.stage()) {
    case Stage::done:
      return tr("Put them back from Activity at any time. Emptying the Trash is what frees the space.");
    case Stage::planning:
      return tr("Checking each one before it may move…");
    case Stage::working:
      return tr("Each one is checked again as it moves. You can close this — it goes on.");
    default:
      break;
  }
  return tr("Everything goes to the Trash first. Put it back from Activity at any time.");
}

// Sets every part from the session's present state and remembers nothing between calls, so it can
// be called at any time and more than once.
void ReviewMoveBar::refresh() {
  status_->setText(statusText());
  note_->setText(noteText());
  const Stage stage = session_.stage();
  // A missing function and one that returns none come to the same thing: the control is hidden.
  const std::optional<BMTicked> selectAll = inputs_.selectAll ? inputs_.selectAll() : std::nullopt;
  selectAll_->setVisible(selectAll.has_value() && stage == Stage::browsing);
  if (selectAll) selectAll_->setTickState(*selectAll);
  // The vault's progress while it checks or moves: by bytes, else by items.
  const bool busy = stage == Stage::planning || stage == Stage::working;
  workBox_->setVisible(busy);
  const VaultReviewSession::MoveProgress& moved = session_.moveProgress();
  // Stays empty while planning. While working, 300 of 1200 bytes gives 0.25; if the total is 0
  // bytes, 2 of 5 items gives 0.4. With no items either, the divisor is raised to 1, so the result
  // is 0 and not a division by zero.
  std::optional<double> fraction;
  if (stage == Stage::working)
    fraction = moved.totalBytes > 0 ? static_cast<double>(moved.movedBytes) / static_cast<double>(moved.totalBytes)
                                    : static_cast<double>(moved.movedCount) /
                                          static_cast<double>(std::max<int64_t>(moved.totalCount, 1));
  work_->setFraction(fraction);
  const bool done = stage == Stage::done;
  // Move and Done take turns in the same place: one is hidden whenever the other shows.
  move_->setVisible(!done);
  done_->setVisible(done);
  move_->setText(moveTitle());
  // Enabled with something ticked and the stage still browsing, so a second click cannot start
  // another move while the first is being checked or carried out.
  move_->setEnabled(stage == Stage::browsing && !session_.selection().empty());
  // The title's length changes with the count, so the layout is told to ask for the button's size
  // again.
  move_->updateGeometry();
}

namespace {

constexpr int kListLimit = 8;  // from this many rows the list scrolls
// Room for about six and a half rows of 46, so a cut row hints that there is more below. Seven
// rows, the longest list shown without scrolling, take 322.
constexpr int kScrollHeight = 300;

// "/a/b.txt" gives "b.txt". A path without a slash comes back whole, and one that ends in a slash
// gives an empty string.
std::string lastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a". "/b" gives "/" by the special case, as cutting at position 0 would leave
// nothing. A path without a slash has no parent and gives an empty string.
std::string parentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The total row's ground and the list's hairline box.
class ConfirmListBox : public QWidget {
 public:
  explicit ConfirmListBox(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on its path. Moving the path in by half a pixel puts the line on
    // whole pixels inside the widget instead of cutting it at the edge.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15);
    painter.setPen(QPen(BMPalette::panelStroke().in(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
  }
};

// "Together" and the total under a rule.
class TotalRow : public QWidget {
 public:
  explicit TotalRow(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The ground goes first: painted after the rule, it would tint it.
    painter.fillRect(rect(), BMPalette::frost(0.04, 0.7).in(this));
    painter.fillRect(QRectF(0, 0, width(), 1), BMPalette::hairline().in(this));
  }
};

}  // namespace

ReviewConfirmList::ReviewConfirmList(std::string home, QWidget* parent) : QWidget(parent), home_(std::move(home)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Fixes the height at 46 per item, so 10 items make the list 460 high, and a scroll around it
// knows its full length. The explicit update() matters when the new items are as many as the old:
// the size stays the same and would cause no repaint.
void ReviewConfirmList::setItems(std::vector<VaultPlanItem> items) {
  items_ = std::move(items);
  setFixedHeight(static_cast<int>(items_.size()) * rowHeight);
  updateGeometry();
  update();
}

QSize ReviewConfirmList::sizeHint() const {
  // 472 is the card's width of 520 less its side margins of 24 each.
  return {472, static_cast<int>(items_.size()) * rowHeight};
}

void ReviewConfirmList::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Paints just the rows the exposed area touches. An area from y 100 to 299 gives rows 2 to 6.
  // With no items, last is -1 and the loop does not run.
  const int first = std::max(0, event->rect().top() / rowHeight);
  const int last = std::min(static_cast<int>(items_.size()) - 1, event->rect().bottom() / rowHeight);
  const QFont nameFont = BMType::system(12.5, QFont::DemiBold);
  const QFont folderFont = BMType::mono(11);
  const QFont sizeFont = BMType::system(12.5);
  const QColor ink = BMPalette::ink().in(this);
  const QColor tertiary = BMPalette::inkTertiary().in(this);
  const QColor secondary = BMPalette::inkSecondary().in(this);
  for (int i = first; i <= last; ++i) {
    const VaultPlanItem& item = items_[static_cast<size_t>(i)];
    const int top = i * rowHeight;
    // The divider belongs to the row below it, so the first row has none and no line doubles the
    // box's edge.
    if (i > 0) painter.fillRect(QRectF(0, top, width(), 1), BMPalette::hairlineFaint().in(this));
    const QString size = QString::fromStdString(formatByteCount(item.physicalBytes));
    const QFontMetricsF sizeMetrics(sizeFont);
    const double sizeWidth = sizeMetrics.horizontalAdvance(size);
    // 28 is the margin of 14 on either side and 10 the gap before the size. At a width of 470 and
    // a size 60 wide, name and folder get 372. In a very narrow list the result stops at 0 and
    // does not go negative.
    const double textWidth = std::max(0.0, width() - 28 - 10 - sizeWidth);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF folderMetrics(folderFont);
    // Elided in the middle, so both the start of the name and its extension stay readable.
    const QString name =
        nameMetrics.elidedText(QString::fromStdString(lastComponent(item.resolvedPath)), Qt::ElideMiddle, textWidth);
    const QString folder = folderMetrics.elidedText(
        QString::fromStdString(abbreviatedHomePath(parentOf(item.resolvedPath), home_)), Qt::ElideMiddle, textWidth);
    const double nameTop = top + 8;
    painter.setFont(nameFont);
    painter.setPen(ink);
    // drawText() with a point takes the baseline, so the font's ascent is added to the top of the
    // line. The folder below does the same.
    painter.drawText(QPointF(14, nameTop + nameMetrics.ascent()), name);
    painter.setFont(folderFont);
    painter.setPen(tertiary);
    painter.drawText(QPointF(14, nameTop + nameMetrics.height() + 2 + folderMetrics.ascent()), folder);
    painter.setFont(sizeFont);
    painter.setPen(secondary);
    // Right-aligned by its measured width. The baseline is half an ascent below the row's middle,
    // less 1: with an ascent of 12 it lies 28 below the row's top.
    painter.drawText(QPointF(width() - 14 - sizeWidth, top + rowHeight / 2.0 + sizeMetrics.ascent() / 2 - 1), size);
  }
}

ReviewConfirmOverlay::ReviewConfirmOverlay(VaultReviewSession& session, std::string home, QWidget* parent)
    : QWidget(parent), session_(session), backdrop_(new BMBackdrop(this)) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  // Lets the overlay itself hold the keyboard focus, which keyPressEvent() needs to see Escape.
  setFocusPolicy(Qt::StrongFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  auto* card = new QWidget(this);
  card->setFixedWidth(520);
  new BMShadowUnderlay(
      card, [card] { return continuousRoundedRect(card->rect(), 20); },
      [card] {
        return std::vector<BMShadow>{{BMPalette::shadowSoft().in(card), 30, {0, 16}}};
      });
  auto* ground = new BMSheetBackground(20, card);
  auto* groundLayout = new QVBoxLayout(card);
  groundLayout->setContentsMargins(0, 0, 0, 0);
  groundLayout->addWidget(ground);
  auto* column = new QVBoxLayout(ground);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(14);
  title_ = new BMText({}, BMType::system(15, QFont::Bold), BMPalette::ink(), ground);
  title_->setMaxLines(2);
  column->addWidget(title_);

  listBox_ = new ConfirmListBox(ground);
  auto* box = new QVBoxLayout(listBox_);
  box->setContentsMargins(1, 1, 1, 1);
  box->setSpacing(0);
  list_ = new ReviewConfirmList(std::move(home), listBox_);
  auto* scroll = new BMScroll(nullptr, listBox_);
  scroll_ = scroll;
  scroll->setFixedHeight(kScrollHeight);
  // The list starts directly in the box, with the scroll below it. refresh() moves the list into
  // the scroll once it is long enough.
  box->addWidget(list_);
  box->addWidget(scroll);
  auto* totalRow = new TotalRow(listBox_);
  auto* totalLayout = new QHBoxLayout(totalRow);
  totalLayout->setContentsMargins(14, 9, 14, 9);
  totalLayout->addWidget(
      new BMText(tr("Together"), BMType::system(12.5, QFont::DemiBold), BMPalette::inkSecondary(), totalRow));
  totalLayout->addStretch(1);
  total_ = new BMText({}, BMType::system(12.5, QFont::Bold), BMPalette::ink(), totalRow);
  total_->setMonospacedDigits(true);
  totalLayout->addWidget(total_);
  box->addWidget(totalRow);
  column->addWidget(listBox_);

  note_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary(), ground);
  note_->setMaxLines(4);
  note_->setLineSpacing(2);
  column->addWidget(note_);

  auto* reassurance = new QHBoxLayout;
  reassurance->setSpacing(10);
  auto* symbol =
      new BMSymbolView(QStringLiteral("arrow.uturn.backward"), 12, QFont::DemiBold, BMPalette::accent(), ground);
  reassurance->addWidget(symbol, 0, Qt::AlignTop);
  auto* sure = new BMText(tr("Each one is checked again right before it moves. They sit in your Trash until "
                             "you empty it — put them back from Activity at any time."),
                          BMType::system(12), BMPalette::inkSecondary(), ground);
  sure->setMaxLines(3);
  sure->setLineSpacing(3);
  reassurance->addWidget(sure, 1);
  column->addLayout(reassurance);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->setContentsMargins(0, 2, 0, 0);
  buttons->addStretch(1);
  auto* cancel = new BMButton(tr("Cancel"), BMButton::Style::neutral, ground);
  connect(cancel, &QAbstractButton::clicked, this, [this] { session_.cancelConfirm(); });
  move_ = new BMButton(QString(), BMButton::Style::filled, ground);
  connect(move_, &QAbstractButton::clicked, this, [this] { session_.confirmMove(); });
  buttons->addWidget(cancel);
  buttons->addWidget(move_);
  column->addLayout(buttons);
  outer->addWidget(card);
  // The overlay is the receiver, so Qt drops the connection when the overlay is deleted, though
  // the session lives on.
  connect(&session_, &VaultReviewSession::confirmationChanged, this, &ReviewConfirmOverlay::refresh);
  refresh();
}

QString ReviewConfirmOverlay::titleText() const {
  const auto count = static_cast<int>(session_.confirmation().items.size());
  return ReviewWords::tr("Move %n item(s) to your Trash?", nullptr, count);
}

QString ReviewConfirmOverlay::totalText() const {
  uint64_t total = 0;
  // Adds with a ceiling: a sum too large for 64 bits stays at the largest value instead of
  // wrapping round to a small one.
  for (const VaultPlanItem& item : session_.confirmation().items) total = saturatingAdd(total, item.physicalBytes);
  return byteText(total);
}

std::optional<QString> ReviewConfirmOverlay::noteText() const {
  return leftOutText(session_.confirmation());
}

void ReviewConfirmOverlay::refresh() {
  const std::vector<VaultPlanItem>& items = session_.confirmation().items;
  title_->setText(titleText());
  auto* scroll = static_cast<BMScroll*>(scroll_);
  const bool scrolls = items.size() >= static_cast<size_t>(kListLimit);
  // Done once: on later refreshes the scroll already holds the list. The box's layout gives the
  // list up first, so two parents do not both try to place it.
  if (scrolls && scroll->widget() != list_) {
    listBox_->layout()->removeWidget(list_);
    scroll->setWidget(list_);
    // Lets the list take the scroll's width; its height stays as setItems() fixed it.
    scroll->setWidgetResizable(true);
  }
  scroll->setVisible(scrolls);
  list_->setItems(items);
  total_->setText(totalText());
  const std::optional<QString> note = noteText();
  // Without a note the label is emptied and hidden, so it takes no room in the column.
  note_->setText(note.value_or(QString()));
  note_->setVisible(note.has_value());
  move_->setText(tr("Move %1 to the Trash").arg(items.size()));
  move_->updateGeometry();
}

void ReviewConfirmOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Returning here without the base class keeps the key accepted, so it does not travel on to
    // the sheet behind. Other keys go to the base class as usual.
    session_.cancelConfirm();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The card stands on the review behind it, blurred.
void ReviewConfirmOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  backdrop_->capture();
}

void ReviewConfirmOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before the first show there is no need to capture, as showEvent() does it then.
  if (isVisible()) backdrop_->captureSoon();
}

void ReviewConfirmOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const BMAdaptiveColor scrim{0x000000, 0.45, 0x1D1836, 0.22};
  // A widget paints before its children, so the scrim lies under the card.
  painter.fillRect(rect(), scrim.in(this));
}

}  // namespace bm
