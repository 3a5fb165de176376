/*
 * Shows a measurement in progress as a centred title, a one-line message and a capsule-shaped
 * progress bar. New inputs pass through setInputs, which stores them, retargets the animated fill
 * and schedules a repaint. Painting then reads the fill's current value and keeps requesting
 * frames until it settles, so the bar can trail the stored progress.
 */
#include "screens/sweep/BMMeasuringView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/sweep/CachesPageTexts.h"

namespace bm {
namespace {

constexpr double kTrackHeight = 4;
constexpr double kMessageGap = 6;
constexpr double kBarGap = 22;
constexpr double kMinimumSpace = 20;

QFont titleFont() {
  return BMType::system(18, QFont::Bold);
}
QFont messageFont() {
  return BMType::system(12);
}

}  // namespace

BMMeasuringView::BMMeasuringView(const QString& title, const QString& message, double progress, QWidget* parent)
    : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setInputs(title, message, progress);
  // The false flag places the first fraction without animation.
  fill_.setTarget(cachesPage::measuringFraction(progress), BMMotion::standard(), false);
}

void BMMeasuringView::setInputs(const QString& title, const QString& message, double progress) {
  title_ = title;
  message_ = message;
  progress_ = progress;
  const BMEnvironment environment = renderContext::of(this);
  // The fill glides only on a visible widget, with neither reduced motion nor snapshot mode in
  // force.
  fill_.setTarget(cachesPage::measuringFraction(progress), BMMotion::standard(),
                  !environment.reduceMotion && !environment.snapshotMode && isVisible());
  // Uses the full message, so assistive technology gets the text even where the painted line is
  // elided.
  setAccessibleName(title_ + QStringLiteral(", ") + messageText());
  update();
}

QString BMMeasuringView::messageText() const {
  return cachesPage::measuringMessage(message_);
}

// Works from the stored progress, not the animation: a fraction of 0.25 on a track of 200 gives
// 50.
double BMMeasuringView::fillWidth(double track) const {
  return std::max(0.0, track * cachesPage::measuringFraction(progress_));
}

// Follows the animated value instead, clamped so the fill can never be wider than the track.
double BMMeasuringView::drawnFillWidth() const {
  return std::max(0.0, trackWidth * std::clamp(fill_.value(), 0.0, 1.0));
}

QSize BMMeasuringView::sizeHint() const {
  return minimumSizeHint();
}

QSize BMMeasuringView::minimumSizeHint() const {
  const double height = kMinimumSpace * 2 + textLineHeight(titleFont()) + kMessageGap + textLineHeight(messageFont()) +
                        kBarGap + kTrackHeight;
  // The extra 40 matches the margin paintEvent takes off before fitting the message.
  return {static_cast<int>(trackWidth) + 40, static_cast<int>(std::ceil(height))};
}

// Elides again only when the width or text changes. The returned reference points at the cached
// member, so a later call can change it.
const QString& BMMeasuringView::fittedMessage(int width) {
  const QString text = messageText();
  if (width != fittedWidth_ || text != fittedFrom_) {
    // One line: a detail that does not fit ends in an ellipsis.
    fitted_ = QFontMetricsF(messageFont()).elidedText(text, Qt::ElideRight, width);
    fittedFrom_ = text;
    fittedWidth_ = width;
  }
  return fitted_;
}

void BMMeasuringView::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double titleHeight = textLineHeight(titleFont());
  const double messageHeight = textLineHeight(messageFont());
  const double content = titleHeight + kMessageGap + messageHeight + kBarGap + kTrackHeight;
  // Centres the block but keeps at least 20 above it: content of 100 starts at 50 in a height of
  // 200, and at 20 in 120.
  double y = std::max(kMinimumSpace, (height() - content) / 2);

  const double titleWidth = textLineWidth(title_, titleFont());
  drawTextLine(painter, {(width() - titleWidth) / 2, y}, title_, titleFont(), BMPalette::ink().in(environment));
  y += titleHeight + kMessageGap;

  const QString& message = fittedMessage(std::max(0, width() - 40));
  const double messageWidth = textLineWidth(message, messageFont());
  drawTextLine(painter, {(width() - messageWidth) / 2, y}, message, messageFont(),
               BMPalette::inkSecondary().in(environment));
  y += messageHeight + kBarGap;

  const QRectF track((width() - trackWidth) / 2, y, trackWidth, kTrackHeight);
  QPainterPath capsule;
  capsule.addRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
  // The clip keeps a very short fill from poking past the capsule's rounded left end.
  painter.setClipPath(capsule);
  painter.fillPath(capsule, BMPalette::fillFaint().in(environment));
  const double fill = drawnFillWidth();
  if (fill > 0) {
    QPainterPath filled;
    filled.addRoundedRect(QRectF(track.left(), track.top(), fill, kTrackHeight), kTrackHeight / 2, kTrackHeight / 2);
    painter.fillPath(filled, BMPalette::accent().in(environment));
  }
  // Each frame asks for the next, so without this the animation would stall until some other
  // repaint.
  if (fill_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
