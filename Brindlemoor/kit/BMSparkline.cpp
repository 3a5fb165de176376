/*
 * Draws dated values as a polyline scaled to the widget, time running across and value upward.
 * plotPoints turns values and a size into positions without touching any widget state; paintEvent
 * calls it afresh on each paint, so a resize needs no stored geometry.
 */
#include "kit/BMSparkline.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace bm {

BMSparkline::BMSparkline(std::vector<GrowthMath::Point> points, bool endDot, BMAdaptiveColor color, QWidget* parent)
    : QWidget(parent), points_(std::move(points)), endDot_(endDot), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
}

void BMSparkline::setPoints(std::vector<GrowthMath::Point> points) {
  if (points == points_) return;
  points_ = std::move(points);
  update();
}

std::vector<QPointF> BMSparkline::plotPoints(const std::vector<GrowthMath::Point>& points, double width, double height,
                                             bool endDot) {
  if (points.empty()) return {};
  if (points.size() == 1) return {{2, height / 2}, {width - 2, height / 2}};
  const auto [lo, hi] =
      std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
  const double low = lo->value, range = hi->value - low;
  // Points must come in date order: the span is taken from the first to the last, and the line
  // joins them as given.
  const double span = points.back().date.secondsSince(points.front().date);
  const double margin = endDot ? 3.5 : 2;
  std::vector<QPointF> plotted;
  plotted.reserve(points.size());
  for (const GrowthMath::Point& point : points) {
    const double t = point.date.secondsSince(points.front().date);
    // The floor of one second avoids a division by zero when all dates are equal; the points then
    // share the left margin.
    const double x = margin + t / std::max(1.0, span) * (width - 2 * margin);
    // With height 20, margin 3.5 and values from 10 to 30, the value 20 lands at 3.5 + 0.5 · 13 =
    // 10. A range under 1 is divided by 1, so tiny changes stay small instead of filling the
    // height.
    const double y =
        range == 0 ? height / 2 : margin + (1 - (point.value - low) / std::max(1.0, range)) * (height - 2 * margin);
    plotted.push_back({x, y});
  }
  return plotted;
}

void BMSparkline::paintEvent(QPaintEvent*) {
  const std::vector<QPointF> plotted = plotPoints(points_, width(), height(), endDot_);
  if (plotted.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = color_.in(this);
  QPainterPath line(plotted.front());
  for (size_t i = 1; i < plotted.size(); ++i) line.lineTo(plotted[i]);
  QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  pen.setMiterLimit(10);
  painter.strokePath(line, pen);
  if (endDot_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The dot's radius of 3 fits inside the 3.5 margin, so it is not cut off at the edge.
    painter.drawEllipse(QRectF(plotted.back() - QPointF(3, 3), QSizeF(6, 6)));
  }
}

}  // namespace bm
