#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QWidget>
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

// `image` blurred as a shadow is (a Gaussian of deviation blur / 2 on every
// channel), the same size, its edges fading as if transparent lay beyond.
QImage blurredImage(const QImage& image, double blur);

// Lets a widget's surface cast soft shadows beyond its own frame without
// changing its layout size. The underlay is a sibling of the widget's branch
// in the nearest ancestor that paints its own ground (a widget whose property
// "bmShadowHost" is true, else the window), stacked just below that branch,
// and follows the widget as it moves, resizes, shows and hides.
class BMShadowUnderlay : public QWidget {
  Q_OBJECT

 public:
  using ShapeProvider = std::function<QPainterPath()>;  // in the target's coordinates
  using ShadowProvider = std::function<std::vector<BMShadow>()>;

  BMShadowUnderlay(QWidget* target, ShapeProvider shape, ShadowProvider shadows);

  // Re-places the underlay and repaints it (after the target changed look).
  void refresh();

  // A surface painted under the target that may reach `overhang` points past
  // its frame on every side (in the target's coordinates).
  using SurfacePainter = std::function<void(QPainter&)>;
  void setSurface(SurfacePainter painter, double overhang);

  static constexpr const char* hostProperty = "bmShadowHost";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* findHost() const;
  void watchChain();
  double reach() const;

  QPointer<QWidget> target_;
  ShapeProvider shape_;
  ShadowProvider shadows_;
  std::vector<QPointer<QWidget>> watched_;
  SurfacePainter surface_;
  double overhang_ = 0;
  QPoint targetOffset_;
};

}  // namespace bm
