/*
 * Draws a translucent activity overlay whose position in its cycles comes from the shared frame
 * clock. The setters give targets to two animated values, one for the bar's fraction and one for
 * the fade, and paintEvent reads them. Painting keeps itself going by requesting the next frame
 * while something moves, and it also hides the widget after a fade-out.
 */
#include "kit/BMCardWorking.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMMotion.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMStageBar.h"

namespace bm {
namespace {

constexpr double kBarHeight = 3;
constexpr double kMinimumBar = 14;

double clampedFraction(double fraction) {
  // NaN needs its own test because it compares false with everything. The floor of 0.08 keeps a
  // bar in sight when work has barely begun.
  if (std::isnan(fraction) || fraction < 0.08) return 0.08;
  return std::min(fraction, 1.0);
}

}  // namespace

BMCardWorking::BMCardWorking(QWidget* parent) : QWidget(parent) {
  // The overlay lies over the card, so mouse events have to pass through it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BMCardWorking::setFraction(std::optional<double> fraction) {
  if (fraction == fraction_) return;
  const bool wasDeterminate = fraction_.has_value();
  fraction_ = fraction;
  if (fraction_) {
    const BMEnvironment environment = renderContext::of(this);
    // Only a step from one known fraction to another eases. Coming from indeterminate, the old
    // shown value means nothing, so the bar jumps to the new one.
    shown_.setTarget(clampedFraction(*fraction_), BMMotion::standard(),
                     wasDeterminate && !environment.snapshotMode && isVisible());
  }
  update();
}

void BMCardWorking::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  const BMEnvironment environment = renderContext::of(this);
  const QWidget* card = parentWidget();
  // When starting, this widget may still be hidden, so the card's visibility decides. When
  // stopping, the widget itself must be visible too, or there is nothing to fade.
  const bool animated =
      card && card->isVisible() && (running || isVisible()) && !environment.reduceMotion && !environment.snapshotMode;
  opacity_.setTarget(running ? 1 : 0, BMMotion::quick(), animated);
  // An animated stop leaves the widget visible, as paintEvent has to run to the end of the fade
  // before it hides it.
  if (running)
    show();
  else if (!animated)
    hide();
  update();
}

BMCardWorking::Bar BMCardWorking::bar(double width, std::optional<double> fraction, double barPhase) {
  // For a width of 200 the indeterminate bar is 70 wide and travels from x = 0 towards 130, where
  // its right edge meets the card's.
  if (!fraction) return {0.65 * width * barPhase, std::max(0.35 * width, kMinimumBar)};
  return {0, std::max(width * clampedFraction(*fraction), kMinimumBar)};
}

double BMCardWorking::sweepPhase(double seconds) {
  return std::fmod(seconds, 2.2) / 2.2;
}

double BMCardWorking::barPhase(double seconds) {
  return std::fmod(seconds, 2.4) / 2.4;
}

void BMCardWorking::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  const bool still = environment.reduceMotion || environment.snapshotMode;
  const double now = BMFrameClock::shared().now();
  const double width = this->width();
  const double height = this->height();
  const double opacity = opacity_.value();
  if (!running_ && !opacity_.isMoving()) {
    // Faded out: hide after this paint, outside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Checked again because setRunning(true) may have come between the paint and this queued
          // call.
          if (!running_ && !opacity_.isMoving()) hide();
        },
        Qt::QueuedConnection);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(opacity);
  if (radius_ > 0) painter.setClipPath(continuousRoundedRect(QRectF(rect()), radius_));
  const QColor accent = BMPalette::accent().in(environment);

  if (!still) {
    const double band = 0.45 * width;
    // The band starts wholly left of the card and ends wholly right of it, so its jump back is not
    // seen. At a width of 200, x runs from -90 to 200.
    const double x = 1.45 * width * sweepPhase(now) - band;
    QLinearGradient sweep(x, 0, x + band, 0);
    QColor clear = accent;
    clear.setAlphaF(0);
    QColor glow = accent;
    glow.setAlphaF(0.07);
    sweep.setColorAt(0, clear);
    sweep.setColorAt(0.5, glow);
    sweep.setColorAt(1, clear);
    painter.fillRect(QRectF(x, 0, band, height), sweep);
  }

  QColor track = accent;
  track.setAlphaF(0.1);
  painter.fillRect(QRectF(0, height - kBarHeight, width, kBarHeight), track);

  const double phase = still ? 0 : barPhase(now);
  Bar shown = bar(width, fraction_, phase);
  // bar() measures the target fraction; the eased value replaces that width so the bar glides,
  // under the same minimum.
  if (fraction_) shown.width = std::max(width * shown_.value(), kMinimumBar);
  painter.save();
  painter.setClipRect(QRectF(shown.x, height - kBarHeight, shown.width, kBarHeight), Qt::IntersectClip);
  BMFlowFill::paint(painter, QRectF(shown.x, height - kBarHeight, shown.width, kBarHeight), phase);
  painter.restore();

  // When held still, frames are requested only until the fraction and the fade have settled.
  if (!still || shown_.isMoving() || opacity_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
