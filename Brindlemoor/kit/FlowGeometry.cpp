/*
 * Wraps children into lines by one rule in two passes: flowMeasure finds the size, flowPlace the
 * corners. They break lines at the same children when given the same spacings and when maxX − minX
 * equals the measured width.
 */
#include "kit/FlowGeometry.h"

#include <algorithm>

namespace bm {

FlowSize flowMeasure(const std::vector<FlowSize>& children, double spacing, double lineSpacing, double availableWidth) {
  double x = 0, y = 0, lineHeight = 0, widest = 0;
  for (const FlowSize& child : children) {
    if (x > 0 && x + child.width > availableWidth) {
      widest = std::max(widest, x - spacing);
      y += lineHeight + lineSpacing;
      x = 0;
      lineHeight = 0;
    }
    x += child.width + spacing;
    lineHeight = std::max(lineHeight, child.height);
  }
  if (children.empty()) return {0, 0};
  return {std::min(availableWidth, std::max(widest, x - spacing)), y + lineHeight};
}

std::vector<FlowPoint> flowPlace(const std::vector<FlowSize>& children, double spacing, double lineSpacing, double minX,
                                 double minY, double maxX) {
  std::vector<FlowPoint> places;
  places.reserve(children.size());
  double x = minX, y = minY, lineHeight = 0;
  for (const FlowSize& child : children) {
    if (x > minX && x + child.width > maxX) {
      y += lineHeight + lineSpacing;
      x = minX;
      lineHeight = 0;
    }
    places.push_back({x, y});
    x += child.width + spacing;
    lineHeight = std::max(lineHeight, child.height);
  }
  return places;
}

}  // namespace bm
