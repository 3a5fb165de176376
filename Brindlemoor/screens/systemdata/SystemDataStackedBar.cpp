/*
 * Paints a breakdown as a proportional bar and runs its one-time unfolding. SystemDataWords picks
 * the segments and works out their widths at paint time, so a resize needs no extra step. The
 * first show event stores a clock time, and painting derives the scale of a segment from it.
 * Frames are requested only while some segment is short of full width.
 */
#include "screens/systemdata/SystemDataStackedBar.h"

#include <QPainter>
#include <cmath>

#include "kit/BMFrameClock.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/Easing.h"
#include "screens/systemdata/SystemDataColors.h"
#include "screens/systemdata/SystemDataWords.h"

namespace bm {
namespace {

constexpr CubicBezier kGrowCurve{0.2, 0.9, 0.3, 1.0};
constexpr double kGrowSeconds = 0.9;
constexpr double kStagger = 0.1;
constexpr double kFolded = 0.001;

}  // namespace

SystemDataStackedBar::SystemDataStackedBar(SystemDataBreakdown breakdown, double height, QWidget* parent)
    : QWidget(parent), segments_(SystemDataWords::barSegments(breakdown)), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::ceil(height)));
  setAccessibleName(SystemDataWords::barAccessibilityLabel(segments_));
}

void SystemDataStackedBar::setBreakdown(SystemDataBreakdown breakdown) {
  segments_ = SystemDataWords::barSegments(breakdown);
  // Once the bar has been on screen, new data skips the unfolding; a breakdown set before the
  // first show still unfolds.
  settled_ = grownAt_.has_value();
  setAccessibleName(SystemDataWords::barAccessibilityLabel(segments_));
  update();
}

QSize SystemDataStackedBar::sizeHint() const {
  return {240, static_cast<int>(std::ceil(height_))};
}

QSize SystemDataStackedBar::minimumSizeHint() const {
  return {0, static_cast<int>(std::ceil(height_))};
}

void SystemDataStackedBar::showEvent(QShowEvent* event) {
  // Only the first show starts the clock, so hiding and showing the bar again doesn't replay the
  // growth.
  if (!grownAt_) grownAt_ = BMFrameClock::shared().now();
  QWidget::showEvent(event);
}

double SystemDataStackedBar::segmentScale(size_t index, const BMEnvironment& environment) const {
  if (settled_ || environment.reduceMotion || environment.snapshotMode) return 1;
  if (!grownAt_) return kFolded;
  // Segment 2 starts 0.2 s after the first show and reaches full width at 1.1 s.
  const double elapsed = BMFrameClock::shared().now() - *grownAt_ - kStagger * static_cast<double>(index);
  if (elapsed <= 0) return kFolded;
  if (elapsed >= kGrowSeconds) return 1;
  return kFolded + (1 - kFolded) * kGrowCurve(elapsed / kGrowSeconds);
}

void SystemDataStackedBar::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar(0, (height() - height_) / 2, width(), height_);
  // The clip rounds the outer ends and cuts off what minimum-width slivers push past the right
  // edge.
  painter.setClipPath(continuousRoundedRect(bar, height_ / 2));
  const std::vector<double> widths = SystemDataWords::segmentWidths(segments_, bar.width());
  bool moving = false;
  double x = bar.left();
  for (size_t i = 0; i < segments_.size(); ++i) {
    const double scale = segmentScale(i, environment);
    moving = moving || scale < 1;
    const QRectF segment(x, bar.top(), widths[i] * scale, bar.height());
    if (isHatched(segments_[i].kind))
      paintHatch(painter, segment, BMPalette::hatchStripes().in(environment), BMPalette::hatchGround().in(environment),
                 3);
    else
      painter.fillRect(segment, systemDataTint(segments_[i].kind)->in(environment));
    // Advances by the full width, not the scaled one, so a segment grows in place from its own
    // left edge.
    x += widths[i] + 2;
  }
  if (moving) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
