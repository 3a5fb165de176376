#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPainterPath>
#include <QPointF>
#include <functional>
#include <vector>

class QPainter;

namespace bm {

// One soft shadow: a colour, a blur radius (points; a Gaussian of standard
// deviation radius / 2) and an offset.
struct BMShadow {
  QColor color;
  double blur = 0;
  QPointF offset;
};

// Paints the shadows of a shape, in order, under whatever is drawn next. The
// blurred masks are cached by shape and radius.
void paintShadows(QPainter& painter, const QPainterPath& shape, const std::vector<BMShadow>& shadows);

// Lets a widget's surface cast several soft shadows beyond its own frame
// without changing its layout size: the effect draws the shadows of the
// widget's surface shape, then the widget itself.
class BMShadowEffect : public QGraphicsEffect {
  Q_OBJECT

 public:
  using ShapeProvider = std::function<QPainterPath()>;
  using ShadowProvider = std::function<std::vector<BMShadow>()>;

  BMShadowEffect(ShapeProvider shape, ShadowProvider shadows, QObject* parent = nullptr);

  QRectF boundingRectFor(const QRectF& sourceRect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  ShapeProvider shape_;
  ShadowProvider shadows_;
};

}  // namespace bm
