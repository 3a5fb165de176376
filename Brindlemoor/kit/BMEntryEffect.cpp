#include "kit/BMEntryEffect.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"

namespace bm {

BMEntryEffect::BMEntryEffect(double restingOpacity, QObject* parent)
    : QGraphicsEffect(parent), resting_(restingOpacity) {}

void BMEntryEffect::enter(double delaySeconds) {
  auto* widget = qobject_cast<QWidget*>(parent());
  const BMEnvironment environment = widget ? renderContext::of(widget) : BMEnvironment{};
  if (environment.reduceMotion || environment.snapshotMode) {
    start_ = -1;
  } else {
    start_ = BMFrameClock::shared().now() + std::max(0.0, delaySeconds);
  }
  update();
}

std::pair<double, double> BMEntryEffect::entryAt(double elapsed, const BMAnimation& animation) {
  if (elapsed < 0) return {0, 1};
  const double progress = animation.progress(elapsed);
  return {std::clamp(progress, 0.0, 1.0), 1 - progress};
}

void BMEntryEffect::draw(QPainter* painter) {
  double opacity = resting_;
  double rise = 0;
  if (start_ >= 0) {
    const BMAnimation& animation = BMMotion::spring();
    const double elapsed = BMFrameClock::shared().now() - start_;
    if (elapsed >= animation.totalDuration()) {
      start_ = -1;
    } else {
      const auto [share, left] = entryAt(elapsed, animation);
      opacity = resting_ * share;
      rise = left;
      if (auto* widget = qobject_cast<QWidget*>(parent())) BMFrameClock::shared().requestFrame(widget);
    }
  }
  if (opacity <= 0) return;
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
  painter->save();
  painter->setOpacity(painter->opacity() * opacity);
  painter->drawPixmap(offset + QPointF(0, rise * boundingRect().height()), pixmap);
  painter->restore();
}

}  // namespace bm
