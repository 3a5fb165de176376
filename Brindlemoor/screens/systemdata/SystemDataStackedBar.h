#pragma once

#include <QWidget>
#include <optional>

#include "disk/SystemDataBreakdown.h"
#include "kit/BMEnvironment.h"

namespace bm {

// A capsule of coloured segments, one per named part and one for the
// unexplained rest, each as wide as its share (at least a 2-point sliver),
// 2 points apart. When it first comes on screen the segments unfold from the
// left one after another; still under reduce motion and in snapshot mode.
class SystemDataStackedBar : public QWidget {
  Q_OBJECT

 public:
  SystemDataStackedBar(SystemDataBreakdown breakdown, double height, QWidget* parent = nullptr);
  // A later breakdown shows at full width at once.
  void setBreakdown(SystemDataBreakdown breakdown);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The horizontal scale of segment `index` now (0.001 before it grows).
  double segmentScale(size_t index, const BMEnvironment& environment) const;

  std::vector<SystemDataPart> segments_;
  double height_;
  std::optional<double> grownAt_;  // when the bar first showed, clock seconds
  bool settled_ = false;
};

}  // namespace bm
