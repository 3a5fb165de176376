/*
 * Shows System Data as a single large button with a headline and a short summary. The follower
 * calls refresh() on a change, which stores the breakdown, sets the headline and lets fitSummary()
 * choose the summary's length; a resize chooses it again from the stored breakdown. The panel and
 * labels are there only to be seen: the button takes the clicks and the focus, and an overlay
 * draws the focus ring.
 */
#include "screens/systemdata/SystemDataCard.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "disk/qt/SystemDataCenter.h"
#include "kit/BMCardTitle.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/systemdata/SystemDataFollower.h"
#include "screens/systemdata/SystemDataWording.h"
#include "screens/systemdata/SystemDataWords.h"

namespace bm {
namespace {

constexpr double kRadius = 14;
constexpr int kSummaryLines = 3;
// The column's insets at the sides.
constexpr int kInset = 16;

}  // namespace

SystemDataCard::SystemDataCard(SystemDataScanSource* scan, std::function<void()> onOpenStorage,
                               SystemDataCenter* center, QWidget* parent)
    : QAbstractButton(parent),
      follower_(new SystemDataFollower(
          center, scan, [this] { refresh(); }, this)),
      onOpenStorage_(std::move(onOpenStorage)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleDescription(SystemDataWording::tr("Shows what System Data is made of"));

  auto* panel = new BMPanel(kRadius);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(kInset, 14, kInset, 14);
  column->setSpacing(6);
  column->addWidget(new BMCardTitle(SystemDataWording::tr("System Data, explained")));
  headline_ = new BMText({}, BMType::system(20, QFont::DemiBold), BMPalette::ink());
  headline_->setMonospacedDigits(true);
  headline_->setMaxLines(1);
  headline_->setMinimumScaleFactor(0.75);
  column->addWidget(headline_);
  summary_ = new BMText({}, BMType::system(12), BMPalette::inkSecondary());
  summary_->setLineSpacing(2);
  summary_->setMaxLines(kSummaryLines);
  column->addWidget(summary_);
  column->addStretch(1);
  // Drawn by an overlay because the card paints nothing itself and the panel covers its whole
  // area.
  focusRing_ = new BMOverlay(this, [this](QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
    if (!hasFocus()) return;
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, rect, kRadius, BMPalette::accent().in(environment), 2);
  });
  // Runs after the children are made, since it reaches only those that exist by now. Presses then
  // land on the button itself rather than on the panel or a label.
  for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);

  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onOpenStorage_) onOpenStorage_();
  });
  // Last, because it writes to both labels.
  refresh();
}

QString SystemDataCard::headline() const {
  return headline_->text();
}

QString SystemDataCard::summary() const {
  return summary_->text();
}

void SystemDataCard::refresh() {
  // Stored before fitSummary() runs, which reads it from the member.
  breakdown_ = follower_->breakdown();
  headline_->setText(SystemDataWords::cardHeadline(breakdown_));
  fitSummary();
  updateGeometry();
}

// Tries three names, then two, one and none, measuring each text on a throwaway label, and keeps
// the first that fits. The text with no names is taken whatever its length, which also stops the
// unsigned counter before it would wrap below zero.
void SystemDataCard::fitSummary() {
  // A card 300 wide leaves 300 - 2 * 16 = 268 for the text. One narrower than its insets is
  // measured against 1.
  const int width = std::max(1, this->width() - 2 * kInset);
  BMText probe({}, summary_->textFont(), BMPalette::inkSecondary());
  // Must match the line spacing and font of the real label, so that both are laid out alike.
  probe.setLineSpacing(2);
  QString summary;
  for (size_t names = 3;; --names) {
    summary = SystemDataWords::cardSummary(breakdown_, names);
    probe.setText(summary);
    if (names == 0 || probe.visibleLines(width).size() <= kSummaryLines) break;
  }
  summary_->setText(summary);
  // Repeats both texts, so the headline has to be set before this runs, as refresh() does.
  setAccessibleName("System Data, explained. " + headline_->text() + ". " + summary);
}

QSize SystemDataCard::sizeHint() const {
  return {300, heightForWidth(300)};
}

QSize SystemDataCard::minimumSizeHint() const {
  return {200, heightForWidth(200)};
}

int SystemDataCard::heightForWidth(int width) const {
  return layout()->totalHeightForWidth(width);
}

// The number of names that fit depends on the width, so each resize chooses again.
void SystemDataCard::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  fitSummary();
}

void SystemDataCard::showEvent(QShowEvent* event) {
  QAbstractButton::showEvent(event);
  follower_->askForFreshMeasurement();
}

// The panel and the focus ring draw the card.
void SystemDataCard::paintEvent(QPaintEvent*) {}

// The ring belongs to another widget, which has to be told to repaint when the card's focus
// changes.
void SystemDataCard::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  focusRing_->update();
}

void SystemDataCard::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  focusRing_->update();
}

}  // namespace bm
