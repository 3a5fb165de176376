/*
 * Draws the Ask mark as two filled polygons on a 16-unit grid. The static paint() does the drawing
 * with any painter, so the mark can also appear outside this widget; paintEvent only adds the
 * widget's size and its color for the current render context.
 */
#include "screens/assistant/AskSparkle.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <initializer_list>

#include "kit/BMEnvironment.h"

namespace bm {
namespace {

// Scales grid points and moves them to the origin: with side 32 the unit is 2, so {8, 1} lands 16
// right and 2 down.
QPainterPath polygon(QPointF origin, double unit, std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (QPointF point : points) {
    const QPointF at = origin + point * unit;
    if (first)
      path.moveTo(at);
    else
      path.lineTo(at);
    first = false;
  }
  path.closeSubpath();
  return path;
}

}  // namespace

AskSparkle::AskSparkle(double size, BMAdaptiveColor color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color) {
  // Rounds up so that a fractional size is not cut off: 13.5 gives 14 pixels.
  setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize AskSparkle::sizeHint() const {
  return {static_cast<int>(std::ceil(size_)), static_cast<int>(std::ceil(size_))};
}

void AskSparkle::paint(QPainter& painter, QPointF topLeft, double side, const QColor& color) {
  const double u = side / 16;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(
      polygon(topLeft, u, {{8, 1}, {9.6, 5.4}, {14, 7}, {9.6, 8.6}, {8, 13}, {6.4, 8.6}, {2, 7}, {6.4, 5.4}}));
  QColor faint = color;
  // Scales the color's own alpha, so a half-transparent color gives 0.35 here.
  faint.setAlphaF(color.alphaF() * 0.7);
  painter.setBrush(faint);
  painter.drawPath(polygon(
      topLeft, u,
      {{13, 10.5}, {13.6, 11.9}, {15, 12.5}, {13.6, 13.1}, {13, 14.5}, {12.4, 13.1}, {11, 12.5}, {12.4, 11.9}}));
  painter.restore();
}

void AskSparkle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, {0, 0}, width(), color_.in(renderContext::of(this)));
}

}  // namespace bm
