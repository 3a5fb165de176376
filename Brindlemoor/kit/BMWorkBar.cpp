/*
 * Paints a progress bar that either fills to a known fraction or shows a stripe. fraction_ holds
 * the latest value and picks the mode, while shown_ holds the value being drawn and may still be
 * moving towards it. Painting drives the motion: each frame asks the shared clock for another
 * while one is needed.
 */
#include "kit/BMWorkBar.h"

#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/KitGeometry.h"

namespace bm {

BMWorkBar::BMWorkBar(std::optional<double> fraction, BMAdaptiveColor tint, double height, QWidget* parent)
    : QWidget(parent), fraction_(fraction), shown_(fraction.value_or(0)), tint_(tint), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::ceil(height)));
  setAccessibleName(accessibilityLabel(fraction));
}

void BMWorkBar::setFraction(std::optional<double> fraction) {
  // Moves smoothly only from one known fraction to another; after a spell without a fraction the
  // bar jumps, since shown_ still holds an old value.
  const bool animated = fraction && fraction_ && isVisible() && !renderContext::of(this).snapshotMode;
  fraction_ = fraction;
  if (fraction) shown_.setTarget(*fraction, BMMotion::standard(), animated);
  setAccessibleName(accessibilityLabel(fraction));
  update();
}

QSize BMWorkBar::sizeHint() const {
  return {200, static_cast<int>(std::ceil(height_))};
}
QSize BMWorkBar::minimumSizeHint() const {
  return {0, static_cast<int>(std::ceil(height_))};
}

QString BMWorkBar::accessibilityLabel(std::optional<double> fraction) {
  if (!fraction) return tr("Working");
  return tr("%1 percent").arg(wholePercent(*fraction));
}

void BMWorkBar::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  // The widget's height is rounded up, so the bar is centred in it: 4.5 in 5 leaves 0.25 above.
  const QRectF bar(0, (height() - height_) / 2, w, height_);
  const QPainterPath track = capsule(bar);
  painter.fillPath(track, BMPalette::lineNineTenths(0.1).in(environment));
  const QColor tint = tint_.in(environment);
  if (fraction_) {
    const double fill = workBarFillWidth(shown_.value(), w, height_);
    painter.fillPath(capsule(QRectF(bar.left(), bar.top(), std::min(fill, w), height_)), tint);
    if (shown_.isMoving()) BMFrameClock::shared().requestFrame(this);
    return;
  }
  if (environment.reduceMotion) {
    painter.fillPath(capsule(QRectF(bar.left(), bar.top(), 0.3 * w, height_)), withOpacity(tint, 0.5));
    return;
  }
  const StripeSpan stripe = workBarStripe(BMFrameClock::shared().now(), w);
  // Keeps the stripe inside the track's round ends while it enters and leaves.
  painter.setClipPath(track);
  painter.fillPath(capsule(QRectF(bar.left() + stripe.x, bar.top(), stripe.width, height_)), tint);
  // A snapshot gets a single frame and asks for no more.
  if (!environment.snapshotMode) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
