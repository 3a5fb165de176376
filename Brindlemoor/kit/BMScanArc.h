#pragma once

#include <QWidget>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// The gradient arc that circles the Sweep's ring while it measures: 60° of
// the inscribed circle, 30 points wide, violet through sky blue to pink, one
// turn every 2.4 s; resting at 12 o'clock under reduce motion and in still
// renderings. Hidden from accessibility. Half the stroke lies outside the
// circle, so the widget reaches `kOverhang` past the frame it is placed over
// on every side (a widget clips what it paints to its own rectangle).
class BMScanArc : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kOverhang = 15;

  explicit BMScanArc(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {300 + 2 * kOverhang, 300 + 2 * kOverhang}; }

  // Places the arc over `frame`, its circle inscribed in it.
  void placeOver(const QRect& frame);

  // The arc's turn in degrees (clockwise from where it starts); −100 when still.
  static double rotationDegrees(double seconds, bool still);
  // Draws the arc with its circle inscribed in `box`; true when it moves.
  static bool paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
