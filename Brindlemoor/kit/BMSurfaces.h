#pragma once

#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <optional>

#include "kit/BMColor.h"
#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// Paints in front of a widget's children (borders drawn over content),
// following the widget's size and staying on top of children added later.
class BMOverlay : public QWidget {
  Q_OBJECT

 public:
  using Painter = std::function<void(QPainter&, const QRectF&, const BMEnvironment&)>;
  BMOverlay(QWidget* target, Painter painter);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Painter painter_;
};

// The hairline border laid over a card: the hairline colour (faint or not)
// at 1.6 times its opacity under reduce transparency, 1 point wide, inside
// the frame.
namespace BMHairline {
void paint(QPainter& painter, const QRectF& rect, double radius, bool faint, const BMEnvironment& environment);
// Lays the border over `target` (in front of its content).
BMOverlay* apply(QWidget* target, double radius, bool faint);
}  // namespace BMHairline

// The ground of sheets and floating panels: a rounded rectangle of the
// regular material, a surface over the blurred window behind it (the
// backdrop of its sheet host); a solid surface in snapshot mode or where
// nothing was grabbed; the opaque canvas under reduce transparency. Never
// plain translucency over the page's text.
class BMSheetBackground : public QWidget {
  Q_OBJECT

 public:
  explicit BMSheetBackground(double radius, QWidget* parent = nullptr);
  // The ground of `surface`, over its host's backdrop when there is one.
  static void paint(QPainter& painter, const QWidget* surface, const QRectF& rect, double radius);
  // A ground with no backdrop under it.
  static void paint(QPainter& painter, const QRectF& rect, double radius, const BMEnvironment& environment);
  // The surface's opacity over a backdrop, and where there is none: opaque,
  // so no figure behind it ghosts through.
  static constexpr double kOverBackdrop = 1;
  static constexpr double kSolid = 1;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
};

// The kit's card surface around content: a filled rounded rectangle with a
// soft two-step shadow behind, a one-point border in front; the layout size
// is the content's.
class BMPanel : public QWidget {
  Q_OBJECT

 public:
  explicit BMPanel(double cornerRadius, std::optional<BMAdaptiveColor> tint = std::nullopt, QWidget* parent = nullptr);
  double cornerRadius() const { return radius_; }

  // The three layers, for painted components that want the same look.
  static void paintSurface(QPainter& painter, const QRectF& rect, double radius,
                           const std::optional<BMAdaptiveColor>& tint, const BMEnvironment& environment);
  static void paintBorder(QPainter& painter, const QRectF& rect, double radius, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
  std::optional<BMAdaptiveColor> tint_;
};

// The window's background: the canvas colour with a violet and a pink glow
// rising from above the top edge (the canvas alone under reduce transparency).
class BMAuroraBackground : public QWidget {
  Q_OBJECT

 public:
  explicit BMAuroraBackground(QWidget* parent = nullptr);
  static void paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Content on glass: a painted translucent surface with a light edge (no blur
// behind windows on Linux), tinted and answering the pointer when asked; an
// opaque panel with a hairline under reduce transparency.
class BMGlassSurface : public QWidget {
  Q_OBJECT

 public:
  enum class Shape { roundedRect, capsule };
  BMGlassSurface(Shape shape, double cornerRadius = 16, std::optional<BMAdaptiveColor> tint = std::nullopt,
                 bool interactive = false, QWidget* parent = nullptr);

  static void paint(QPainter& painter, const QPainterPath& shape, const QRectF& rect,
                    const std::optional<BMAdaptiveColor>& tint, bool hovered, const BMEnvironment& environment);
  QPainterPath shapePath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Shape shape_;
  double radius_;
  std::optional<BMAdaptiveColor> tint_;
  bool interactive_;
  bool hovered_ = false;
};

// A rounded glass panel (the companion's window ground); does not read
// reduce transparency.
class BMGlassPanel : public QWidget {
  Q_OBJECT

 public:
  explicit BMGlassPanel(double cornerRadius, QWidget* parent = nullptr);
  void setCornerRadius(double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_;
};

}  // namespace bm
