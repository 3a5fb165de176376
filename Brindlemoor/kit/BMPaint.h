#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace bm {

// A rounded rectangle with continuous corners: each corner eases in over 1.5
// times its radius instead of meeting the edge with a kink. A radius of half
// the shorter side or more gives a capsule.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);

// Strokes the shape's outline inside `rect` (inset by half the line width, so
// nothing spills out of the frame).
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double lineWidth = 1);

// The diagonal stripes of a hatched part: ground `b`, stripes `a` of width
// `stripe` rising at 45° and repeating every 2 × stripe from x = −h. A stripe
// of zero or less fills the ground only.
void paintHatch(QPainter& painter, const QRectF& rect, const QColor& a, const QColor& b, double stripe);

}  // namespace bm
