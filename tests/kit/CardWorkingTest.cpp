#include <gtest/gtest.h>

#include "kit/BMCardWorking.h"

namespace bm {
namespace {

using Bar = BMCardWorking::Bar;

TEST(CardWorking, BarWidthFollowsTheFractionWithinItsBounds) {
  struct Case {
    double width;
    std::optional<double> fraction;
    double phase;
    Bar bar;
  };
  const std::vector<Case> cases = {
      {300, 0.0, 0, {0, 24}},                                                // below 0.08 counts as 0.08
      {100, 0.0, 0, {0, 14}},                                                // never narrower than 14
      {300, 0.5, 0, {0, 150}},                                               //
      {300, 1.7, 0, {0, 300}},                                               // the full width at most
      {300, NAN, 0, {0, 24}},                                                // not a number counts as 0.08
      {30, std::nullopt, 0, {0, 14}}, {400, std::nullopt, 0.5, {130, 140}},  // indeterminate: a third travels across
  };
  for (const Case& c : cases) EXPECT_EQ(BMCardWorking::bar(c.width, c.fraction, c.phase), c.bar) << c.width;
}

TEST(CardWorking, SweepAndBarRunOnTheirOwnCycles) {
  EXPECT_DOUBLE_EQ(BMCardWorking::sweepPhase(1.1), 0.5);
  EXPECT_DOUBLE_EQ(BMCardWorking::sweepPhase(2.2 + 1.1), 0.5);
  EXPECT_DOUBLE_EQ(BMCardWorking::barPhase(1.2), 0.5);
  EXPECT_NEAR(BMCardWorking::barPhase(2.4 * 3 + 0.6), 0.25, 1e-9);
}

}  // namespace
}  // namespace bm
