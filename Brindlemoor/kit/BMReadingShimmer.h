#pragma once

#include <QWidget>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// A soft band, 400 points wide, that slides across a row once every 1.8 s
// while its group is read; a flat violet wash under reduce motion and in
// still renderings. Fills the row; hidden from accessibility.
class BMReadingShimmer : public QWidget {
  Q_OBJECT

 public:
  static constexpr double bandWidth = 400;

  explicit BMReadingShimmer(QWidget* parent = nullptr);

  // The band's left edge in a view `width` wide.
  static double bandLeft(double width, double seconds);
  // True when it moves.
  static bool paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
