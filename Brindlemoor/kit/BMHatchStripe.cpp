/*
 * Paints a clipped hatch over a translucent ground; the static paint lets other drawing code use
 * it without a widget.
 */
#include "kit/BMHatchStripe.h"

#include <QPainter>

#include "kit/BMPalette.h"

namespace bm {

BMHatchStripe::BMHatchStripe(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

std::vector<double> BMHatchStripe::lineStarts(double width, double height) {
  std::vector<double> starts;
  // Written as a negation so that NaN also yields no lines.
  if (!(width + height > 0)) return starts;
  // Width 12 and height 10 give -10, -4, 2 and 8; starting at -height covers the top left corner.
  for (double x = -height; x < width; x += 6) starts.push_back(x);
  return starts;
}

void BMHatchStripe::paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment) {
  const QColor violet = BMPalette::accent().in(environment);
  QColor ground = violet;
  ground.setAlphaF(violet.alphaF() * 0.35);
  painter.save();
  // Lines start left of the box and run past its right edge, so the clip trims them.
  painter.setClipRect(box, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(box, ground);
  painter.setPen(QPen(violet, 3));
  const double h = box.height();
  for (double x : lineStarts(box.width(), h))
    painter.drawLine(QPointF(box.left() + x, box.top() + h), QPointF(box.left() + x + h, box.top()));
  painter.restore();
}

void BMHatchStripe::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), renderContext::of(this));
}

}  // namespace bm
