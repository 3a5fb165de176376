#pragma once

#include <QPainterPath>
#include <QWidget>

#include "kit/BMEnvironment.h"

class QPainter;

namespace bm {

// Stands in for the rings while there is no map: the five ring bands empty,
// faintly filled and outlined, with a soft accent sweep that turns once
// every 2.8 seconds (still under reduce motion and in still renderings).
class SunburstSkeleton : public QWidget {
  Q_OBJECT

 public:
  explicit SunburstSkeleton(double diameter = 600, QWidget* parent = nullptr);
  void setDiameter(double diameter);
  double diameter() const { return diameter_; }

  // The five rings as one even-odd path, centred in the square of side d.
  static QPainterPath ringPath(double diameter);
  // The sweep's turn in degrees (clockwise) `seconds` after it appeared.
  static double turnDegrees(double seconds, const BMEnvironment& environment);
  static void paint(QPainter& painter, double diameter, double turn, const BMEnvironment& environment);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  double diameter_;
  double shownAt_ = 0;
  bool turns_ = false;
};

}  // namespace bm
