#pragma once

#include <limits>
#include <vector>

namespace bm {

// The flow layout's two passes, over the children's ideal sizes: children run
// left to right and a new line starts when the next child would pass the
// right edge (a child that starts a line stays on it, however wide).
struct FlowSize {
  double width = 0, height = 0;
  bool operator==(const FlowSize&) const = default;
};
struct FlowPoint {
  double x = 0, y = 0;
  bool operator==(const FlowPoint&) const = default;
};

// The size the flow needs within `availableWidth` (infinity: no limit).
FlowSize flowMeasure(const std::vector<FlowSize>& children, double spacing, double lineSpacing,
                     double availableWidth = std::numeric_limits<double>::infinity());

// The top-left corner of every child within the bounds (minX, minY, maxX).
std::vector<FlowPoint> flowPlace(const std::vector<FlowSize>& children, double spacing, double lineSpacing, double minX,
                                 double minY, double maxX);

}  // namespace bm
