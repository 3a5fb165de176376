#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "scan/SpaceMapGraph.h"
#include "screens/map/SunburstGeometry.h"
#include "support/HandMadeGraph.h"

namespace bm {
namespace {

using namespace sunburst;
using Node = SpaceMapGraph::Node;
constexpr double pi = std::numbers::pi;

// A graph with hand-made spans: levels list nodes in order of x0.
//   level 0: root 0...1
//   level 1: a 0...0.5, b 0.5...0.75 (0.75...1 unfilled)
//   level 2: a1 0...0.25, b1 0.5...0.6
//   level 3: a11 0...0.1
SpaceMapGraph handMade() {
  SpaceMapGraph graph;
  auto add = [&](const std::string& key, int64_t parent, double x0, double x1) {
    return addHandMadeNode(graph, key, parent, x0, x1);
  };
  const int64_t root = add("root", -1, 0, 1);
  const int64_t a = add("a", root, 0, 0.5);
  const int64_t b = add("b", root, 0.5, 0.75);
  const int64_t a1 = add("a1", a, 0, 0.25);
  add("b1", b, 0.5, 0.6);
  add("a11", a1, 0, 0.1);
  return graph;
}

// A chain six levels deep, each node covering the whole circle.
SpaceMapGraph chain(int depth) {
  SpaceMapGraph graph;
  for (int d = 0; d <= depth; ++d) {
    Node node;
    node.key = "n" + std::to_string(d);
    node.parent = d - 1;
    node.depth = d;
    node.x0 = 0;
    node.x1 = 1;
    graph.levels.push_back({graph.append(node)});
  }
  return graph;
}

std::string describe(const SpaceMapGraph& graph, const SunburstHit& hit) {
  switch (hit.kind) {
    case SunburstHit::Kind::none:
      return "none";
    case SunburstHit::Kind::center:
      return "center";
    case SunburstHit::Kind::node:
      return graph.nodes[static_cast<size_t>(hit.index)].key;
  }
  return "?";
}

// A point at distance r from the centre of a 600-point map, at fraction f of
// the circle (0 at twelve o'clock, clockwise).
QPointF polar(double r, double f, double d = 600) {
  const double theta = 2 * pi * f - pi / 2;
  return {d / 2 + r * d / 600 * std::cos(theta), d / 2 + r * d / 600 * std::sin(theta)};
}

TEST(SunburstGeometry, RingBands) {
  struct Case {
    double v, d;
    std::optional<RingBand> band;
  };
  const std::vector<Case> cases = {
      {1, 600, RingBand{78, 124, 1}},
      {5, 600, RingBand{260, 290, 1}},
      {0.5, 600, RingBand{78, 101, 0.5}},
      {5.5, 600, RingBand{277, 294, 0.5}},
      {1, 300, RingBand{39, 62, 1}},
      {2.25, 600, RingBand{140, 183, 1}},
      {0.001, 600, std::nullopt},
      {5.999, 600, std::nullopt},
      {0, 600, std::nullopt},
      {-1, 600, std::nullopt},
      {6, 600, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<RingBand> band = ringBand(c.v, c.d);
    ASSERT_EQ(band.has_value(), c.band.has_value()) << c.v;
    if (!band) continue;
    EXPECT_NEAR(band->inner, c.band->inner, 1e-9) << c.v;
    EXPECT_NEAR(band->outer, c.band->outer, 1e-9) << c.v;
    EXPECT_NEAR(band->opacity, c.band->opacity, 1e-9) << c.v;
  }
}

TEST(SunburstGeometry, SegmentAngles) {
  struct Case {
    double x0, x1, w0, w1;
    std::optional<SegmentAngles> angles;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, 1, SegmentAngles{-pi / 2, 3 * pi / 2}},
      {0.5, 0.75, 0.5, 1, SegmentAngles{-pi / 2, pi / 2}},
      {0.25, 0.5, 0, 1, SegmentAngles{0, pi / 2}},
      // Reaching beyond the window: cut at its edge.
      {0.4, 0.9, 0.5, 0.75, SegmentAngles{-pi / 2, 3 * pi / 2}},
      {0.4, 0.6, 0.5, 1, SegmentAngles{-pi / 2, 2 * pi * 0.2 - pi / 2}},
      // Wholly before or after the window, or a window of no width.
      {0, 0.2, 0.5, 1, std::nullopt},
      {0.8, 0.9, 0, 0.5, std::nullopt},
      {0, 1, 0.5, 0.5, std::nullopt},
      {0.3, 0.3 + 1e-12, 0, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<SegmentAngles> angles = segmentAngles(c.x0, c.x1, c.w0, c.w1);
    ASSERT_EQ(angles.has_value(), c.angles.has_value()) << c.x0 << "..." << c.x1;
    if (!angles) continue;
    EXPECT_NEAR(angles->start, c.angles->start, 1e-9);
    EXPECT_NEAR(angles->end, c.angles->end, 1e-9);
  }
}

TEST(SunburstGeometry, HitTestAtTheTop) {
  const SpaceMapGraph graph = handMade();
  const SpaceWindow top{0, 1, 0};
  struct Case {
    QPointF point;
    double diameter;
    SpaceWindow window;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{300, 200}, 600, top, "a"},       // r = 100 at twelve o'clock, fraction 0
      {{400, 300}, 600, top, "a"},       // three o'clock, fraction 0.25
      {{300, 400}, 600, top, "b"},       // six o'clock, fraction 0.5
      {{200, 300}, 600, top, "none"},    // nine o'clock: the unfilled end of the root
      {{300, 300}, 600, top, "center"},  // the centre
      {polar(77.9, 0.1), 600, top, "center"},
      {{300, 222}, 600, top, "a"},        // r = 78 exactly is ring 1, not the hole
      {polar(126, 0.1), 600, top, "a"},   // the gap after ring 1 belongs to it
      {polar(150, 0.1), 600, top, "a1"},  // ring 2
      {polar(150, 0.3), 600, top, "none"},
      {polar(200, 0.05), 600, top, "a11"},
      {polar(240, 0.05), 600, top, "none"},    // a fourth level that does not exist
      {polar(100, 0.55, 300), 300, top, "b"},  // diameter 300: ring 1 spans 39...62
      {polar(76, 0.55, 300), 300, top, "center"},
      // Zoomed into a (depth 1, its span 0...0.5): fraction 0.5 of the window is 0.25 of the graph.
      {polar(100, 0.4), 600, {0, 0.5, 1}, "a1"},
      {polar(100, 0.6), 600, {0, 0.5, 1}, "none"},
      {polar(150, 0.1), 600, {0, 0.5, 1}, "a11"},
      // Near the bottom of the graph only the rings that exist are hit.
      {polar(100, 0.1), 600, {0, 0.1, 2}, "a11"},
      {polar(150, 0.1), 600, {0, 0.1, 2}, "none"},
      {polar(100, 0.1), 600, {0, 0.1, 3}, "none"},
      // Mid-animation at depth 1.5 the rings count from level 2.
      {polar(100, 0.05), 600, {0, 0.5, 1.5}, "a11"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(graph, hitTest(graph, c.point, c.window, c.diameter)), c.expected)
        << c.point.x() << "," << c.point.y() << " d " << c.diameter << " depth " << c.window.depth;
}

TEST(SunburstGeometry, HitTestAtTheOuterEdge) {
  const SpaceMapGraph graph = chain(6);
  const SpaceWindow top{0, 1, 0};
  EXPECT_EQ(describe(graph, hitTest(graph, polar(292, 0.3), top, 600)), "n5");
  EXPECT_EQ(describe(graph, hitTest(graph, polar(292.01, 0.3), top, 600)), "none");
  EXPECT_EQ(describe(graph, hitTest(graph, polar(259.9, 0.3), top, 600)), "n4");
  // Never deeper than five below the centre.
  EXPECT_EQ(describe(graph, hitTest(graph, polar(297, 0.3), top, 600)), "none");
  EXPECT_EQ(describe(graph, hitTest(graph, polar(270, 0.3), {0, 1, 1}, 600)), "n6");
}

TEST(SunburstGeometry, HitTestNeverReadsOutsideTheGraph) {
  SpaceMapGraph graph = handMade();
  graph.levels[1].push_back(99);  // a level that names a node the graph lacks
  EXPECT_NO_FATAL_FAILURE(hitTest(graph, polar(100, 0.9), {0, 1, 0}, 600));
  SpaceMapGraph empty;
  EXPECT_EQ(hitTest(empty, {300, 300}, {0, 1, 0}, 600), SunburstHit::center());
  EXPECT_EQ(hitTest(empty, {300, 200}, {0, 1, 0}, 600), SunburstHit::none());
  EXPECT_EQ(hitTest(empty, {300, 200}, {0, 1, 0}, 0), SunburstHit::none());
}

TEST(SunburstGeometry, SegmentPathFollowsTheWindow) {
  const SpaceWindow top{0, 1, 0};
  // Ring 1 at the top: a quarter from twelve to three o'clock, between radii 78 and 124.
  const QPainterPath quarter = segmentPath(0, 0.25, 1, top, 600);
  EXPECT_TRUE(quarter.contains(polar(100, 0.125)));
  EXPECT_FALSE(quarter.contains(polar(100, 0.3)));
  EXPECT_FALSE(quarter.contains(polar(70, 0.125)));
  EXPECT_FALSE(quarter.contains(polar(130, 0.125)));
  // The same node zoomed into (window 0...0.25 at depth 1) is the centre: not drawn.
  EXPECT_TRUE(segmentPath(0, 0.25, 1, {0, 0.25, 1}, 600).isEmpty());
  // Its child fills the whole first ring then.
  const QPainterPath ring = segmentPath(0, 0.25, 2, {0, 0.25, 1}, 600);
  EXPECT_TRUE(ring.contains(polar(100, 0.7)));
  EXPECT_TRUE(segmentPath(0.5, 0.75, 1, {0, 0.25, 0}, 600).isEmpty());
  EXPECT_TRUE(segmentPath(0, 1, 7, top, 600).isEmpty());
}

TEST(SunburstGeometry, PreviewAnchorIsTheMiddleOfTheVisibleSegment) {
  const SpaceMapGraph graph = handMade();
  const std::optional<QPointF> anchor = previewAnchor(graph, graph.byKey.at("a"), {0, 1, 0}, 600);
  ASSERT_TRUE(anchor);
  EXPECT_NEAR(anchor->x(), polar(101, 0.25).x(), 1e-9);
  EXPECT_NEAR(anchor->y(), polar(101, 0.25).y(), 1e-9);
  EXPECT_FALSE(previewAnchor(graph, 0, {0, 1, 0}, 600));                      // the centre node
  EXPECT_FALSE(previewAnchor(graph, 42, {0, 1, 0}, 600));                     // no such node
  EXPECT_FALSE(previewAnchor(graph, graph.byKey.at("b"), {0, 0.5, 1}, 600));  // outside the window
}

TEST(SunburstGeometry, WindowsOfNodesAndBetween) {
  const SpaceMapGraph graph = handMade();
  EXPECT_EQ(windowOf(graph, graph.byKey.at("b")), (SpaceWindow{0.5, 0.75, 1}));
  EXPECT_EQ(windowOf(graph, -1), (SpaceWindow{0, 1, 0}));
  EXPECT_EQ(windowOf(graph, 17), (SpaceWindow{0, 1, 0}));
  EXPECT_EQ(interpolate({0, 1, 0}, {0.5, 0.75, 1}, 0.5), (SpaceWindow{0.25, 0.875, 0.5}));
}

}  // namespace
}  // namespace bm
