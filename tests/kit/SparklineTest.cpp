/*
 * Checks where a list of dated values lands in a 70 by 26 plot, from an empty list to mixed
 * values.
 */
#include <gtest/gtest.h>

#include "kit/BMSparkline.h"

namespace bm {
namespace {

GrowthMath::Point at(double seconds, double value) {
  return {Date{seconds}, value};
}

TEST(BMSparkline, PlotPoints) {
  struct Case {
    const char* name;
    std::vector<GrowthMath::Point> points;
    bool endDot;
    std::vector<QPointF> plotted;
  };
  // Without the dot the margin is 2, so 5 in a range of 0 to 10 lands at 13, halfway between 24
  // and 2; with it, two points keep 3.5 from the edges.
  const std::vector<Case> cases = {
      {"none", {}, true, {}},
      {"one point: a flat line across the middle", {at(5, 9)}, true, {{2, 13}, {68, 13}}},
      {"equal values: flat inside the margin", {at(0, 4), at(10, 4), at(20, 4)}, false, {{2, 13}, {35, 13}, {68, 13}}},
      {"one second apart: at both ends", {at(0, 1), at(1, 3)}, true, {{3.5, 22.5}, {66.5, 3.5}}},
      {"larger values higher", {at(0, 10), at(100, 0), at(200, 5)}, false, {{2, 2}, {35, 24}, {68, 13}}},
  };
  for (const Case& c : cases) EXPECT_EQ(BMSparkline::plotPoints(c.points, 70, 26, c.endDot), c.plotted) << c.name;
}

}  // namespace
}  // namespace bm
