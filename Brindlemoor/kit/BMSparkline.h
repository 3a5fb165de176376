#pragma once

#include <QPointF>
#include <QWidget>
#include <vector>

#include "disk/GrowthMath.h"
#include "kit/BMColor.h"

namespace bm {

// A tiny line chart of dated values, larger values higher, with an optional
// dot on the last point. One accessible element; its user gives the label.
class BMSparkline : public QWidget {
  Q_OBJECT

 public:
  BMSparkline(std::vector<GrowthMath::Point> points, bool endDot, BMAdaptiveColor color, QWidget* parent = nullptr);
  void setPoints(std::vector<GrowthMath::Point> points);
  const std::vector<GrowthMath::Point>& points() const { return points_; }

  // Where the points are drawn in a canvas of width × height: inside a margin
  // of 3.5 with the end dot, else 2; one point is a flat line at mid height.
  static std::vector<QPointF> plotPoints(const std::vector<GrowthMath::Point>& points, double width, double height,
                                         bool endDot);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<GrowthMath::Point> points_;
  bool endDot_;
  BMAdaptiveColor color_;
};

}  // namespace bm
