#include "screens/reviews/ReviewMoveBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSurfaces.h"
#include "kit/BMType.h"
#include "reviews/qt/VaultReviewSession.h"

namespace bm {

using Stage = VaultReviewSession::Stage;

ReviewMoveBar::ReviewMoveBar(VaultReviewSession& session, Inputs inputs, QWidget* parent)
    : ReviewBarFrame(parent), session_(session), inputs_(std::move(inputs)) {
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  status_ = new BMText({}, BMType::system(14, QFont::DemiBold), BMPalette::ink(), this);
  status_->setMaxLines(1);
  status_->setMonospacedDigits(true);
  note_ = new BMText({}, BMType::caption(), BMPalette::inkSecondary(), this);
  note_->setMaxLines(2);
  column->addWidget(status_);
  column->addWidget(note_);
  contents()->addLayout(column, 1);
  contents()->addSpacing(8);
  selectAll_ = new BMSelectAllButton(BMTicked::none, "Select all", 13, true, [this](bool select) {
    if (inputs_.onSelectAll) inputs_.onSelectAll(select);
  });
  contents()->addWidget(selectAll_);
  move_ = new BMButton(QString(), BMButton::Style::filled, this);
  connect(move_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onMove) inputs_.onMove();
  });
  contents()->addWidget(move_);
  done_ = new BMButton("Done", BMButton::Style::neutral, this);
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onDone) inputs_.onDone();
  });
  contents()->addWidget(done_);
  refresh();
}

QString ReviewMoveBar::moveTitle() const {
  switch (session_.stage()) {
    case Stage::planning:
      return QStringLiteral("Checking…");
    case Stage::working:
      return QStringLiteral("Moving…");
    default:
      break;
  }
  const size_t ticked = session_.selection().size();
  if (ticked == 0) return QStringLiteral("Move to the Trash");
  return QStringLiteral("Move %1 to the Trash").arg(ticked);
}

QString ReviewMoveBar::statusText() const {
  const VaultReviewSession::MoveProgress& moved = session_.moveProgress();
  if (session_.stage() == Stage::working)
    return QStringLiteral("Moved %1 of %2 · %3 of %4")
        .arg(moved.movedCount)
        .arg(moved.totalCount)
        .arg(byteText(moved.movedBytes), byteText(moved.totalBytes));
  if (session_.stage() == Stage::done)
    return QStringLiteral("%1 moved to the Trash · %2").arg(moved.movedCount).arg(byteText(moved.movedBytes));
  const auto ticked = static_cast<int64_t>(session_.selection().size());
  if (ticked == 0) return QStringLiteral("Nothing selected");
  const uint64_t bytes = inputs_.selectedBytes ? inputs_.selectedBytes() : 0;
  return QStringLiteral("%1 selected · %2 %3").arg(byteText(bytes)).arg(ticked).arg(plural(ticked, "item", "items"));
}

QString ReviewMoveBar::noteText() const {
  if (session_.notice()) return *session_.notice();
  switch (session_.stage()) {
    case Stage::done:
      return QStringLiteral("Put them back from Activity at any time. Emptying the Trash is what frees the space.");
    case Stage::planning:
      return QStringLiteral("Checking each one before it may move…");
    case Stage::working:
      return QStringLiteral("Each one is checked again as it moves. You can close this — it goes on.");
    default:
      break;
  }
  return QStringLiteral("Everything goes to the Trash first. Put it back from Activity at any time.");
}

void ReviewMoveBar::refresh() {
  status_->setText(statusText());
  note_->setText(noteText());
  const Stage stage = session_.stage();
  const std::optional<BMTicked> selectAll = inputs_.selectAll ? inputs_.selectAll() : std::nullopt;
  selectAll_->setVisible(selectAll.has_value() && stage == Stage::browsing);
  if (selectAll) selectAll_->setTickState(*selectAll);
  const bool done = stage == Stage::done;
  move_->setVisible(!done);
  done_->setVisible(done);
  move_->setText(moveTitle());
  move_->setEnabled(stage == Stage::browsing && !session_.selection().empty());
  move_->updateGeometry();
}

ReviewConfirmOverlay::ReviewConfirmOverlay(VaultReviewSession& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  setProperty(BMShadowUnderlay::hostProperty, true);
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  auto* card = new QWidget(this);
  card->setFixedWidth(440);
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
  column->setSpacing(12);
  title_ = new BMText({}, BMType::sheetTitle(), BMPalette::ink(), ground);
  title_->setMaxLines(2);
  leftOut_ = new BMText({}, BMType::footnote(), BMPalette::inkSecondary(), ground);
  leftOut_->setMaxLines(3);
  column->addWidget(title_);
  column->addWidget(new BMText("Each one goes to the Trash and is checked again just before it moves.",
                               BMType::footnote(), BMPalette::inkSecondary(), ground));
  column->addWidget(leftOut_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  auto* cancel = new BMButton("Cancel", BMButton::Style::neutral, ground);
  connect(cancel, &QAbstractButton::clicked, this, [this] { session_.cancelConfirm(); });
  move_ = new BMButton(QString(), BMButton::Style::filled, ground);
  connect(move_, &QAbstractButton::clicked, this, [this] { session_.confirmMove(); });
  buttons->addWidget(cancel);
  buttons->addWidget(move_);
  column->addLayout(buttons);
  outer->addWidget(card);
  refresh();
}

void ReviewConfirmOverlay::refresh() {
  const int64_t count = session_.confirmation().itemCount;
  title_->setText(QStringLiteral("Move %1 %2 to your Trash?").arg(count).arg(plural(count, "item", "items")));
  const int64_t leftOut = session_.confirmation().leftOut;
  leftOut_->setText(leftOut == 0 ? QString()
                                 : QStringLiteral("%1 ticked %2 refused or changed since the review, so %3 left out.")
                                       .arg(leftOut)
                                       .arg(plural(leftOut, "item was", "items were"))
                                       .arg(plural(leftOut, "it is", "they are")));
  leftOut_->setVisible(leftOut > 0);
  move_->setText(QStringLiteral("Move %1 to the Trash").arg(count));
  move_->updateGeometry();
}

void ReviewConfirmOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::shadowDeep().in(this));
}

}  // namespace bm
