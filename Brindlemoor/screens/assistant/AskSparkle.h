#pragma once

#include <QWidget>

#include "kit/BMColor.h"

class QPainter;

namespace bm {

// The Ask mark: a large four-pointed star and a small one towards the lower
// right, drawn from a 16-unit grid at any size. Hidden from accessibility.
class AskSparkle : public QWidget {
  Q_OBJECT

 public:
  AskSparkle(double size, BMAdaptiveColor color, QWidget* parent = nullptr);

  // Draws both stars in the square `side` × `side` at `topLeft`.
  static void paint(QPainter& painter, QPointF topLeft, double side, const QColor& color);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double size_;
  BMAdaptiveColor color_;
};

}  // namespace bm
