#pragma once

#include <QPainterPath>
#include <QPointF>
#include <cstdint>
#include <optional>

namespace bm {

class SpaceMapGraph;

// The sunburst's shared geometry: which part of the graph fills the circle,
// where each ring lies, the angles of a span, a segment's outline and the
// point-to-node lookup. Sizes are given at the design diameter of 600 and
// scaled by diameter / 600; angles are radians, 0 at three o'clock, growing
// clockwise on screen (y grows downwards), fraction 0 at twelve o'clock.
namespace sunburst {

inline constexpr double designDiameter = 600;
inline constexpr double holeRadius = 78;
inline constexpr int restingRings = 5;

// The visible span of the graph's full circle and the depth of the node at
// the centre (fractional only while a zoom animates).
struct SpaceWindow {
  double x0 = 0;
  double x1 = 1;
  double depth = 0;
  bool operator==(const SpaceWindow&) const = default;
};

struct RingBand {
  double inner = 0;
  double outer = 0;
  double opacity = 1;
  bool operator==(const RingBand&) const = default;
};

struct SegmentAngles {
  double start = 0;
  double end = 0;
  bool operator==(const SegmentAngles&) const = default;
};

// What a point of the map lies on.
struct SunburstHit {
  enum class Kind { none, center, node };
  Kind kind = Kind::none;
  int64_t index = -1;  // node only

  static SunburstHit none() { return {}; }
  static SunburstHit center() { return {Kind::center, -1}; }
  static SunburstHit node(int64_t index) { return {Kind::node, index}; }
  bool operator==(const SunburstHit&) const = default;
};

// The ring at position v (a node's depth less the window's) at diameter d:
// nothing for the centre and everything from the sixth ring out.
std::optional<RingBand> ringBand(double v, double diameter);

// The angles of span x0...x1 seen through window w0...w1; nothing when it
// lies outside the window or is vanishingly thin in it.
std::optional<SegmentAngles> segmentAngles(double x0, double x1, double w0, double w1);

// The annular sector between two radii and two angles about `centre`.
QPainterPath sectorPath(QPointF centre, double inner, double outer, const SegmentAngles& angles);

// A node's segment in the square of side `side` at the origin; empty when it
// is not on a visible ring or not inside the window.
QPainterPath segmentPath(double x0, double x1, int64_t depth, const SpaceWindow& window, double side);

// The window whose centre node is `index` (at rest); (0, 1, 0) for a bad index.
SpaceWindow windowOf(const SpaceMapGraph& graph, int64_t index);

// A window between two others (t from 0 to 1).
SpaceWindow interpolate(const SpaceWindow& from, const SpaceWindow& to, double t);

// Which node, the hole or nothing lies under the point (x, y) of the
// square of side `diameter`. Constant work plus one binary search over one
// level; allocates nothing.
SunburstHit hitTest(const SpaceMapGraph& graph, QPointF point, const SpaceWindow& window, double diameter);

// The middle of a node's visible segment (mid radius, mid angle); nothing
// when it is not visible through the window.
std::optional<QPointF> previewAnchor(const SpaceMapGraph& graph, int64_t index, const SpaceWindow& window,
                                     double diameter);

}  // namespace sunburst
}  // namespace bm
