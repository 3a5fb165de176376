/*
 * Checks the plain arithmetic behind the kit's drawings: bar widths, stripe positions, ring arcs,
 * flow layout, easing curves and the timed illustrations. No widget is made; each test passes
 * sizes or a time in seconds and compares the numbers that come back. The edge cases matter most,
 * such as empty input, zero totals and parts smaller than a gap, because there a division or a
 * loop could go wrong.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/Easing.h"
#include "kit/FlowGeometry.h"
#include "kit/IllustrationMotion.h"
#include "kit/KitGeometry.h"

namespace bm {
namespace {

// An empty or all-zero list totals 1, not 0, so dividing by the total stays defined. For 300, 0
// and 100 the total is 400: 300 / 400 of 200 is 150, and 100 / 400 of 200 is 50.
TEST(StorageBar, WidthsFollowTheShareOfTheTotal) {
  EXPECT_EQ(storageTotal({}), 1);
  EXPECT_EQ(storageTotal({0, 0}), 1);
  const auto widths = storageBarWidths({300, 0, 100}, 200);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_DOUBLE_EQ(widths[0], 150);
  EXPECT_DOUBLE_EQ(widths[1], 0);
  EXPECT_DOUBLE_EQ(widths[2], 50);
  EXPECT_DOUBLE_EQ(storageBarWidths({1, 999}, 100)[0], 0.1);  // no minimum, no rounding
  for (double w : storageBarWidths({0, 0}, 100)) EXPECT_EQ(w, 0);
}

TEST(Hatch, StripesStartEveryTwoStripesFromMinusTheHeight) {
  // Stripes step by twice their width, 8 here, from -10. They have to reach width plus height,
  // 110, because a slanted stripe drifts sideways by the height: the last start is 102, and the
  // next would be 110.
  const auto starts = hatchStripeStarts(100, 10, 4);
  ASSERT_FALSE(starts.empty());
  EXPECT_DOUBLE_EQ(starts[0], -10);
  EXPECT_DOUBLE_EQ(starts[1], -2);
  EXPECT_DOUBLE_EQ(starts[2], 6);
  EXPECT_LT(starts.back(), 110);
  EXPECT_GE(starts.back() + 8, 110);
  // A width of zero or less gives no step forward, so an empty list is returned instead of looping
  // without end.
  EXPECT_TRUE(hatchStripeStarts(100, 10, 0).empty());
  EXPECT_TRUE(hatchStripeStarts(100, 10, -3).empty());
}

// The step is 4 × √2, about 5.657, which gives -8, -2.34, 3.31 and 8.97. A fifth start would be
// 14.63, past the width of 12.
TEST(Hatch, SwatchStartsEveryFourRootTwo) {
  const auto starts = swatchStripeStarts(12, 8);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_DOUBLE_EQ(starts[0], -8);
  EXPECT_NEAR(starts[1], -2.34, 0.01);
  EXPECT_NEAR(starts[2], 3.31, 0.01);
  EXPECT_NEAR(starts[3], 8.97, 0.01);
}

// The line is 26 wide and drawn around its middle, so the radius is (200 - 26) / 2 = 87 and the
// outer edge just reaches the shorter side.
TEST(CapacityRing, CircleTouchesTheShorterSide) {
  const RingCircle circle = capacityRingCircle(300, 200, 26);
  EXPECT_DOUBLE_EQ(circle.radius, 87);
  EXPECT_DOUBLE_EQ(circle.centerX, 150);
  EXPECT_DOUBLE_EQ(circle.centerY, 100);
}

// Positions are fractions of a full turn. Each arc gives up half the gap, 0.003, at both ends, so
// the first of two equal parts runs from 0.003 to 0.497.
TEST(CapacityRing, ArcsLeaveHalfGapsExceptForTinyParts) {
  auto arcs = capacityRingArcs({50, 50}, 0.006);
  ASSERT_EQ(arcs.size(), 2u);
  EXPECT_NEAR(arcs[0].start, 0.003, 1e-12);
  EXPECT_NEAR(arcs[0].end, 0.497, 1e-12);
  EXPECT_NEAR(arcs[1].start, 0.503, 1e-12);
  EXPECT_NEAR(arcs[1].end, 0.997, 1e-12);
  // The second part is 0.001 of the ring, smaller than the gap of 0.006. Trimmed like the others
  // it would end before it starts, so it keeps its full span from 0.999 to 1.
  arcs = capacityRingArcs({999, 1}, 0.006);
  EXPECT_NEAR(arcs[0].start, 0.003, 1e-12);
  EXPECT_NEAR(arcs[0].end, 0.996, 1e-12);
  EXPECT_NEAR(arcs[1].start, 0.999, 1e-12);
  EXPECT_NEAR(arcs[1].end, 1.0, 1e-12);
  // A zero total gives arcs with no length, one for each part, rather than a division by zero.
  for (const RingArc& arc : capacityRingArcs({0, 0, 0}, 0.006)) EXPECT_EQ(arc.start, arc.end);
  EXPECT_TRUE(capacityRingArcs({}, 0.006).empty());
}

// The bar is 5 high, so a narrower fill could not keep its rounded ends. A fraction of 0.01 would
// be 3 wide and is raised to 5; 0.5 gives the plain 150.
TEST(WorkBar, FillNeverThinnerThanTheBar) {
  EXPECT_DOUBLE_EQ(workBarFillWidth(0, 300, 5), 5);
  EXPECT_DOUBLE_EQ(workBarFillWidth(0.01, 300, 5), 5);
  EXPECT_DOUBLE_EQ(workBarFillWidth(0.5, 300, 5), 150);
  EXPECT_DOUBLE_EQ(workBarFillWidth(1, 300, 5), 300);
}

// The stripe is 28 percent of the bar and travels from just outside the left edge to the right
// edge, 128 in all. At 0.8 of 1.6 seconds it is halfway: -28 + 64 = 36.
TEST(WorkBar, StripeCrossesOncePerOnePointSixSeconds) {
  StripeSpan span = workBarStripe(0, 100);
  EXPECT_NEAR(span.x, -28, 1e-9);
  EXPECT_NEAR(span.width, 28, 1e-9);
  span = workBarStripe(0.8, 100);
  EXPECT_NEAR(span.x, 36, 1e-9);
  span = workBarStripe(1.6 * 1000 + 0.8, 100);  // same phase much later
  EXPECT_NEAR(span.x, 36, 1e-6);
  EXPECT_EQ(wholePercent(0.427), 42);
  // Percentages are cut, not rounded, so 100 appears only when the work is complete.
  EXPECT_EQ(wholePercent(0.999), 99);
  EXPECT_EQ(wholePercent(1), 100);
}

// A small arc stays visible at zero progress, and values below it are raised to the same floor;
// the orb also stops at a full turn. The spinner makes half a turn in 0.45 seconds and stays at 0
// when its flag is true.
TEST(Rings, ArcFloorsAndCaps) {
  EXPECT_DOUBLE_EQ(orbArcFraction(0), 0.02);
  EXPECT_DOUBLE_EQ(orbArcFraction(-1), 0.02);
  EXPECT_DOUBLE_EQ(orbArcFraction(0.5), 0.5);
  EXPECT_DOUBLE_EQ(orbArcFraction(3), 1);
  EXPECT_DOUBLE_EQ(miniRingArcFraction(0), 0.04);
  EXPECT_DOUBLE_EQ(miniRingArcFraction(0.3), 0.3);
  EXPECT_DOUBLE_EQ(spinnerRotationDegrees(0.45, false), 180);
  EXPECT_DOUBLE_EQ(spinnerRotationDegrees(0.45, true), 0);
}

TEST(Flow, MeasuresAndPlacesLikeTheExamples) {
  const std::vector<FlowSize> three = {{40, 10}, {40, 20}, {40, 10}};
  // Two children take 40 + 8 + 40 = 88. A third would need 136, more than 100, so it wraps. The
  // first line is as high as its tallest child, so the total is 20 + 6 + 10 = 36.
  EXPECT_EQ(flowMeasure(three, 8, 6, 100), (FlowSize{88, 36}));
  const auto places = flowPlace(three, 8, 6, 0, 0, 100);
  EXPECT_EQ(places[0], (FlowPoint{0, 0}));
  EXPECT_EQ(places[1], (FlowPoint{48, 0}));
  EXPECT_EQ(places[2], (FlowPoint{0, 26}));
  EXPECT_EQ(flowMeasure({}, 8, 6, 100), (FlowSize{0, 0}));
  // Without a width limit nothing wraps. With a width of 0 each child gets its own line: 10 + 6 +
  // 20 + 6 + 10 = 52.
  EXPECT_EQ(flowMeasure(three, 8, 6), (FlowSize{136, 20}));
  EXPECT_EQ(flowMeasure(three, 8, 6, 0), (FlowSize{0, 52}));
  // Exactly at the edge stays; one more point wraps.
  EXPECT_EQ(flowMeasure({{50, 10}, {42, 10}}, 8, 6, 100).height, 10);
  EXPECT_EQ(flowMeasure({{50, 10}, {43, 10}}, 8, 6, 100).height, 26);
  // A first child wider than the line stays on it; the width is clamped.
  EXPECT_EQ(flowMeasure({{150, 10}, {20, 10}}, 8, 6, 100), (FlowSize{100, 26}));
  // Placing starts from the given origin, 5 and 7, and the second child sits at 7 + 10 + 6 = 23.
  const auto wide = flowPlace({{150, 10}, {20, 10}}, 8, 6, 5, 7, 105);
  EXPECT_EQ(wide[0], (FlowPoint{5, 7}));
  EXPECT_EQ(wide[1], (FlowPoint{5, 23}));
}

TEST(Easing, CurvesStartAndEndWhereTheyShould) {
  EXPECT_DOUBLE_EQ(easeOutCurve(0), 0);
  EXPECT_DOUBLE_EQ(easeOutCurve(1), 1);
  EXPECT_GT(easeOutCurve(0.5), 0.5);                                 // ease-out is ahead at half time
  EXPECT_NEAR(CubicBezier(0.25, 0.25, 0.75, 0.75)(0.3), 0.3, 1e-6);  // the straight line
  // CSS "ease" at half time is about 0.8024.
  EXPECT_NEAR(CubicBezier(0.25, 0.1, 0.25, 1.0)(0.5), 0.8024, 1e-3);
  const Spring spring{0.45, 0.82};
  EXPECT_EQ(spring.value(0), 0);
  EXPECT_NEAR(spring.value(5), 1.0, 1e-6);
  double peak = 0;
  // Sampled every hundredth of a second, since the peak falls between start and rest. A damping of
  // 0.82 overshoots by about 1 percent, inside the limits below.
  for (double t = 0; t < 1; t += 0.01) peak = std::max(peak, spring.value(t));
  EXPECT_GT(peak, 1.0);  // underdamped: a small overshoot
  EXPECT_LT(peak, 1.03);
  EXPECT_GT(spring.settlingDuration(), 0.3);
  EXPECT_LT(spring.settlingDuration(), 1.5);
  // Damping of exactly 1 and above 1 cannot use the oscillating formula, whose square root would
  // be zero or undefined, so both are checked to settle at 1 as well.
  EXPECT_NEAR((Spring{0.5, 1.0}.value(3)), 1.0, 1e-6);
  EXPECT_NEAR((Spring{0.5, 1.5}.value(5)), 1.0, 1e-6);
}

// The still picture must show the lens at rest: level, fully focused and exactly on its stop, not
// caught between two.
TEST(Illustration, LensRestsOnStopTwoAtTheStillTime) {
  const LensPose pose = heroLensPose(kHeroStillTime);
  EXPECT_NEAR(pose.x, 1010, 1e-9);
  EXPECT_NEAR(pose.y, 434, 1e-9);
  EXPECT_NEAR(pose.tiltDegrees, 0, 1e-12);
  EXPECT_NEAR(pose.focus, 1, 1e-12);
  EXPECT_EQ(pose.stop, 2);
}

TEST(Illustration, LensRisesAndTiltsAtMidTravel) {
  // Leg 0 travels from stop 4 (640, 372) to stop 0 (772, 330); e = 0.5 at u = 0.95.
  const LensPose middle = heroLensPose(0.95);
  // Halfway between the stops is x = (640 + 772) / 2 = 706 and y = (372 + 330) / 2 = 351. The lens
  // also rises by 36 on the way, and y grows downward, so the rise is subtracted.
  EXPECT_NEAR(middle.x, 706, 1e-9);
  EXPECT_NEAR(middle.y, 351 - 36, 1e-9);
  EXPECT_NEAR(middle.tiltDegrees, 1.523, 1e-3);
  EXPECT_EQ(middle.focus, 0);
  const LensPose start = heroLensPose(17 * 3);  // the start of a leg
  EXPECT_NEAR(start.x, 640, 1e-9);
  EXPECT_NEAR(start.tiltDegrees, 0, 1e-12);
}

TEST(Illustration, CubesFollowTheTable) {
  struct Row {
    double side, x, phase;
  };
  // Each phase is the cube's index times 0.618 with the whole part dropped: cube 2 gives 1.236, so
  // 0.236. This spreads the cubes over the fall at time 0.
  const Row table[] = {{10.0, 0.420, 0.000}, {19.9, 0.557, 0.618}, {13.8, 0.533, 0.236},
                       {23.7, 0.510, 0.854}, {17.6, 0.487, 0.472}, {11.4, 0.463, 0.090},
                       {21.3, 0.440, 0.708}, {15.2, 0.577, 0.326}, {25.1, 0.553, 0.944}};
  for (int i = 0; i < 9; ++i) {
    const CubeState cube = fallingCube(i, 0, 300, 480);
    EXPECT_NEAR(cube.side, table[i].side, 0.05) << i;
    EXPECT_NEAR(cube.centerX / 300, table[i].x, 0.0005) << i;
    EXPECT_NEAR(cube.phase, table[i].phase, 0.0005) << i;
    // Even cubes turn one way and odd cubes the other. An angle of exactly 0 has no direction and
    // is let through.
    EXPECT_EQ(cube.angleDegrees == 0 || (i % 2 == 0) == (cube.angleDegrees > 0), true) << i;
  }
  // Cube 0 has phase 0, so it starts unseen and a full side above the top edge. One fall lasts 2.6
  // seconds, so 0.26 is a tenth of it.
  const CubeState first = fallingCube(0, 0, 300, 480);
  EXPECT_EQ(first.opacity, 0);
  EXPECT_DOUBLE_EQ(first.centerY, -first.side);
  EXPECT_DOUBLE_EQ(fallingCube(0, 0.26, 300, 480).opacity, 1);  // p = 0.1
  EXPECT_NEAR(fallingCube(0, 0.86 * 2.6, 300, 480).opacity, 1, 1e-9);
}

// The fall ends: each cube finishes the fall it is in and falls once more,
// then every cube has landed and the view rests.
TEST(Illustration, TheFallEndsOnceEveryCubeLanded) {
  const double rest = fallRestsAfter(9);
  // Cube 0 has a whole fall to finish and then one more, the longest wait. Cube 5 is next, at
  // phase 0.090: it lands after 1.91 × 2.6, about 4.97 seconds.
  EXPECT_NEAR(rest, 2 * 2.6, 1e-9);  // cube 0 starts at the top
  for (int i = 0; i < 9; ++i) {
    EXPECT_FALSE(cubeHasLanded(i, 0)) << i;
    EXPECT_TRUE(cubeHasLanded(i, rest)) << i;
  }
  int falling = 0;
  for (int i = 0; i < 9; ++i) falling += !cubeHasLanded(i, rest - 0.01);
  // So just before the rest time cube 0 alone is still falling.
  EXPECT_EQ(falling, 1);
}

}  // namespace
}  // namespace bm
