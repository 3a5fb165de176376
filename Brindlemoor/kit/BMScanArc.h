#pragma once

#include <QWidget>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// The gradient arc that circles the Sweep's ring while it measures: 60° of
// the inscribed circle, 30 points wide, violet through sky blue to pink, one
// turn every 2.4 s; resting at 12 o'clock under reduce motion and in still
// renderings. Hidden from accessibility.
class BMScanArc : public QWidget {
  Q_OBJECT

 public:
  explicit BMScanArc(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {300, 300}; }

  // The arc's turn in degrees (clockwise from where it starts); −100 when still.
  static double rotationDegrees(double seconds, bool still);
  // True when it moves.
  static bool paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
