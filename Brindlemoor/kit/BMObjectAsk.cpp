/*
 * Paints a glowing orb with two sparkles in layers, back to front: glow, body, tide, sparkles. All
 * lengths derive from the shorter side of the box, so the proportions hold at any size. Only the
 * glow follows the environment; the orb's colours are resolved for fixed schemes and look the same
 * in dark and light.
 */
#include "kit/BMObjectAsk.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>

#include "kit/BMPalette.h"

namespace bm {

namespace {

// A four-pointed star of half-width `r` around `centre`, its waist at 20 %.
QPainterPath star(QPointF centre, double r) {
  // The waist points lie at w on both axes; a larger share of r would make the star blunter.
  const double w = r * 0.2;
  QPainterPath path;
  path.moveTo(centre.x(), centre.y() - r);
  path.lineTo(centre.x() + w, centre.y() - w);
  path.lineTo(centre.x() + r, centre.y());
  path.lineTo(centre.x() + w, centre.y() + w);
  path.lineTo(centre.x(), centre.y() + r);
  path.lineTo(centre.x() - w, centre.y() + w);
  path.lineTo(centre.x() - r, centre.y());
  path.lineTo(centre.x() - w, centre.y() - w);
  path.closeSubpath();
  return path;
}

}  // namespace

void BMObjectAsk::paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment) {
  const double side = std::min(box.width(), box.height());
  const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  const QPointF centre = square.center();
  // Leaves a rim for the glow: with a side of 100 the orb reaches 42 from the centre and the glow
  // 50.
  const double r = side * 0.42;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);

  // The glow around it.
  QRadialGradient glow(centre, side / 2);
  QColor pink = BMPalette::assistant().in(environment);
  pink.setAlphaF(0.28);
  // The orb covers the glow out to 0.84 of its radius, so only the last part of the fade shows,
  // starting at about 0.11 alpha.
  glow.setColorAt(0.6, pink);
  pink.setAlphaF(0);
  glow.setColorAt(1, pink);
  painter.setBrush(glow);
  painter.drawEllipse(square);

  // The orb: lilac to violet, lit from the upper left.
  QRadialGradient body(centre + QPointF(-r * 0.35, -r * 0.4), r * 1.5);
  body.setColorAt(0, BMPalette::highlight().resolve(BMScheme::dark));
  body.setColorAt(0.35, BMPalette::lilac().resolve(BMScheme::light));
  body.setColorAt(0.75, BMPalette::accent().resolve(BMScheme::dark));
  body.setColorAt(1, BMPalette::storageHome().resolve(BMScheme::light));
  painter.setBrush(body);
  painter.drawEllipse(centre, r, r);

  // A pink tide along its lower edge.
  QRadialGradient tide(centre + QPointF(r * 0.3, r * 0.75), r * 0.9);
  QColor rose = BMPalette::rose().resolve(BMScheme::dark);
  rose.setAlphaF(0.75);
  tide.setColorAt(0, rose);
  rose.setAlphaF(0);
  tide.setColorAt(1, rose);
  painter.setBrush(tide);
  // Filling the orb's own circle again keeps the tide from spilling over the edge, though its
  // gradient reaches beyond it.
  painter.drawEllipse(centre, r, r);

  // The sparkle on its face.
  painter.setBrush(QColor(255, 255, 255, 235));
  painter.drawPath(star(centre + QPointF(-r * 0.08, -r * 0.06), r * 0.42));
  painter.setBrush(QColor(255, 255, 255, 170));
  painter.drawPath(star(centre + QPointF(r * 0.42, r * 0.36), r * 0.16));
  painter.restore();
}

}  // namespace bm
