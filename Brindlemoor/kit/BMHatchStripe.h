#pragma once

#include <QWidget>
#include <vector>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// A still, diagonally striped fill for one segment of a bar: violet at 0.35
// under solid violet lines 3 points wide, rising at 45°, 6 points apart.
class BMHatchStripe : public QWidget {
  Q_OBJECT

 public:
  explicit BMHatchStripe(QWidget* parent = nullptr);

  // Where each line starts on the bottom edge: −height, then every 6 points
  // while left of `width`.
  static std::vector<double> lineStarts(double width, double height);
  static void paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
