/*
 * Builds rounded outlines and paints borders and hatching with them. The border goes through the
 * same outline function as filled shapes, so a stroke and a fill with equal radius follow the same
 * corner. Painting functions save and restore the painter, leaving the caller's pen, brush, hints
 * and clip as they were.
 */
#include "kit/BMPaint.h"

#include <QPainter>
#include <algorithm>

#include "kit/KitGeometry.h"

namespace bm {

QPainterPath capsule(const QRectF& rect) {
  QPainterPath path;
  const double radius = std::min(rect.width(), rect.height()) / 2;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  const double half = std::min(rect.width(), rect.height()) / 2;
  if (radius <= 0) {
    path.addRect(rect);
    return path;
  }
  // From here on the radius is below half the shorter side, so the corners below cannot overlap.
  if (radius >= half) return capsule(rect);
  // Each corner: one cubic from 1.5 r along one edge to 1.5 r along the
  // other, its handles 0.3 r from the corner; limited by half the side.
  const double reach = std::min(1.5 * radius, half);
  // For a 100 × 40 rectangle, radius 10 gives a reach of 15 and handles 3 from the corner. Radius
  // 16 would reach 24 but is held to 20, with handles at 4, so the short edges shrink to nothing
  // without crossing.
  const double handle = reach * 0.2;
  const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  path.moveTo(l + reach, t);
  path.lineTo(r - reach, t);
  path.cubicTo(r - handle, t, r, t + handle, r, t + reach);
  path.lineTo(r, b - reach);
  path.cubicTo(r, b - handle, r - handle, b, r - reach, b);
  path.lineTo(l + reach, b);
  path.cubicTo(l + handle, b, l, b - handle, l, b - reach);
  path.lineTo(l, t + reach);
  path.cubicTo(l, t + handle, l + handle, t, l + reach, t);
  path.closeSubpath();
  return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth) {
  if (color.alpha() == 0 || lineWidth <= 0) return;
  // A pen paints half its width on each side of the path. A line of 2 therefore runs 1 inside the
  // frame, and its radius drops by 1 to stay parallel to the outer corner.
  const double inset = lineWidth / 2;
  const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
  QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(continuousRoundedRect(inner, std::max(0.0, radius - inset)));
  painter.restore();
}

void paintHatch(QPainter& painter, const QRectF& rect, const QColor& a, const QColor& b, double stripe) {
  painter.save();
  // The bands overhang the rectangle at both ends, so they are clipped; intersecting keeps a clip
  // the caller has already set.
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.fillRect(rect, b);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(a);
  const double h = rect.height();
  // Each band leans right by the full height. With height 10 and stripe 4 the starts are −10, −2,
  // 6 and so on; the one at −10 meets the top edge at 0 to 4, filling the upper left corner.
  for (double x : hatchStripeStarts(rect.width(), h, stripe)) {
    QPainterPath band;
    band.moveTo(rect.left() + x, rect.top() + h);
    band.lineTo(rect.left() + x + h, rect.top());
    band.lineTo(rect.left() + x + h + stripe, rect.top());
    band.lineTo(rect.left() + x + stripe, rect.top() + h);
    band.closeSubpath();
    painter.drawPath(band);
  }
  painter.restore();
}

}  // namespace bm
