/*
 * Draws each outline twice under the same three shadows, once as given and once with its long
 * sides split by extra vertices, and compares the two pictures pixel by pixel. The split outline
 * covers the same area, so its picture is the reference for the other. Both go through one
 * painting helper with the same canvas and clip, which leaves the vertices as the only difference.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

#include "kit/BMShadow.h"

namespace bm {
namespace {

// The same outline with a vertex in the middle of every long straight side:
// nothing alike is left to collapse, so it is blurred whole.
QPainterPath splitSides(const QPainterPath& shape) {
  QPainterPath split;
  QPointF at;
  for (int i = 0; i < shape.elementCount(); ++i) {
    const QPainterPath::Element element = shape.elementAt(i);
    const QPointF point(element.x, element.y);
    if (element.isMoveTo()) {
      split.moveTo(point);
    } else if (element.isLineTo()) {
      // Only sides longer than 40 get the extra vertex: the 120 by 1400 shape with radius 12 has
      // its 1376 long sides and its 96 wide ends cut in two, while the small case, with straight
      // sides of 28 and 18, stays as it is.
      if (QLineF(at, point).length() > 40) split.lineTo((at + point) / 2);
      split.lineTo(point);
    } else if (element.isCurveTo()) {
      // A cubic takes up three elements, this point and the two after it, so the index skips two
      // more and the next side is measured from the curve's end.
      const QPainterPath::Element c2 = shape.elementAt(i + 1), end = shape.elementAt(i + 2);
      split.cubicTo(point, QPointF(c2.x, c2.y), QPointF(end.x, end.y));
      at = QPointF(end.x, end.y);
      i += 2;
      continue;
    }
    at = point;
  }
  return split;
}

QImage shadowed(const QPainterPath& shape, QSize size, const QRect& clip) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  // Set before the translation, so the clip counts in canvas pixels; a default QRect is null and
  // leaves the whole canvas open.
  if (!clip.isNull()) painter.setClipRect(clip);
  painter.translate(30.25, 30.5);
  paintShadows(painter, shape,
               {{QColor(0, 0, 0, 40), 3, QPointF(0, 1)},
                {QColor(20, 30, 60, 90), 24, QPointF(0, 8)},
                {QColor(0, 0, 0, 255), 0, QPointF(-1, 0)}});
  return image;
}

struct ShapeCase {
  const char* name;
  QPainterPath shape;
  QSize canvas;
  QRect clip;
};

QPainterPath rounded(QRectF rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

TEST(Shadows, LongShapesDrawTheSamePixelsAsTheWholeBlur) {
  QPainterPath wedge;
  wedge.moveTo(0, 0);
  wedge.lineTo(120, 0);
  wedge.lineTo(60, 900);
  wedge.closeSubpath();
  QPainterPath twoPanels = rounded(QRectF(0.5, 0.5, 60, 700), 8);
  twoPanels.addRoundedRect(QRectF(100.5, 0.5, 60, 700), 8, 8);
  const std::vector<ShapeCase> cases = {
      {"tall", rounded(QRectF(0.5, 0.5, 120, 1400), 12), {220, 1520}, {}},
      {"tall, clipped", rounded(QRectF(0.5, 0.5, 120, 1400), 12), {220, 1520}, {0, 600, 220, 100}},
      {"wide", rounded(QRectF(0.25, 0.75, 1500, 70.5), 16), {1600, 180}, {}},
      {"tall and wide", rounded(QRectF(0, 0, 700.5, 650), 20), {800, 760}, {}},
      {"two tall panels", twoPanels, {260, 820}, {}},
      {"small", rounded(QRectF(0.5, 0.5, 40, 30), 6), {120, 120}, {}},
      {"no band", wedge, {220, 1020}, {}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage whole = shadowed(splitSides(c.shape), c.canvas, c.clip);
    const QImage drawn = shadowed(c.shape, c.canvas, c.clip);
    int worst = 0, shaded = 0;
    QPoint where;
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x) {
        const QRgb a = whole.pixel(x, y), b = drawn.pixel(x, y);
        // The largest of the four channel differences counts, so a shift in one colour alone is
        // caught.
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        if (d > worst) worst = d, where = QPoint(x, y);
        if (a != qRgb(255, 255, 255)) ++shaded;
      }
    EXPECT_LE(worst, 1) << "at " << where.x() << "," << where.y();
    // The shadows are really there, not two blank pictures.
    EXPECT_GT(shaded, whole.width() * 10);
  }
}

}  // namespace
}  // namespace bm
