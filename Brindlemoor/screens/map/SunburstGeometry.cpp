/*
 * Converts between the graph's horizontal spans and depths and the rings on screen, in both
 * directions. A window names the visible span and the depth at the centre; a node's offset from
 * that depth gives its band, and its share of the span gives its angles. Drawing and anchors use
 * this forward path, while hitTest() undoes it to find the node under a point. Radii are stated
 * for the design diameter and scaled to the real one. Angles start at twelve o'clock and grow
 * clockwise, because y points down.
 */
#include "screens/map/SunburstGeometry.h"

#include <QRectF>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "scan/SpaceMapGraph.h"

namespace bm::sunburst {
namespace {

constexpr double pi = std::numbers::pi;

// Radii in design units, before scaling to the drawn diameter.
struct Band {
  double inner;
  double outer;
};

// Bands 1 to 5 are the rings at rest; 0 is the hole's edge and 6 the thin
// band a ring slides into as it fades out.
constexpr std::array<Band, 7> bands = {
    {{78, 78}, {78, 124}, {128, 172}, {176, 216}, {220, 256}, {260, 290}, {294, 298}}};

constexpr double degrees(double radians) {
  return radians * 180.0 / pi;
}

}  // namespace

// Blends two neighbouring bands, so rings slide smoothly during a zoom. An offset of 2.5 lies
// halfway between {128, 172} and {176, 216} and gives 152 to 194. At 0.5 the ring is still growing
// out of the hole, 78 to 101 at half opacity; at 5.5 it is half faded at the rim.
std::optional<RingBand> ringBand(double v, double diameter) {
  if (v <= 0.001 || v >= 5.999) return std::nullopt;
  // Stopping at 5 keeps the index of the next band inside the table.
  const int i = std::min(5, static_cast<int>(std::floor(v)));
  const double f = v - i;
  const double scale = diameter / designDiameter;
  const Band& here = bands[static_cast<size_t>(i)];
  const Band& next = bands[static_cast<size_t>(i) + 1];
  RingBand band;
  band.inner = (here.inner + (next.inner - here.inner) * f) * scale;
  band.outer = (here.outer + (next.outer - here.outer) * f) * scale;
  band.opacity = v < 1 ? v : (v > 5 ? 6 - v : 1);
  return band;
}

// Clips the segment to the window and spreads the window over the full circle. In a window from
// 0.2 to 0.6, a segment from 0.3 to 0.4 covers the shares 0.25 to 0.5, so it runs from three to
// six o'clock. An empty window or a segment outside it gives nothing.
std::optional<SegmentAngles> segmentAngles(double x0, double x1, double w0, double w1) {
  const double span = w1 - w0;
  if (span <= 1e-12) return std::nullopt;
  const double a = std::clamp((x0 - w0) / span, 0.0, 1.0);
  const double b = std::clamp((x1 - w0) / span, 0.0, 1.0);
  if (b - a <= 1e-9) return std::nullopt;
  return SegmentAngles{2 * pi * a - pi / 2, 2 * pi * b - pi / 2};
}

QPainterPath sectorPath(QPointF centre, double inner, double outer, const SegmentAngles& angles) {
  // Qt measures angles in degrees counter-clockwise on screen: negate.
  const double start = -degrees(angles.start);
  const double sweep = -degrees(angles.end - angles.start);
  const QRectF outerBox(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);
  const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
  QPainterPath path;
  path.arcMoveTo(outerBox, start);
  path.arcTo(outerBox, start, sweep);
  // Running the inner arc backwards lets arcTo() join the two arcs with a straight radial edge;
  // closing the path draws the other.
  path.arcTo(innerBox, start + sweep, -sweep);
  path.closeSubpath();
  return path;
}

QPainterPath segmentPath(double x0, double x1, int64_t depth, const SpaceWindow& window, double side) {
  const std::optional<RingBand> band = ringBand(static_cast<double>(depth) - window.depth, side);
  const std::optional<SegmentAngles> angles = segmentAngles(x0, x1, window.x0, window.x1);
  if (!band || !angles) return {};
  return sectorPath(QPointF(side / 2, side / 2), band->inner, band->outer, *angles);
}

// An index outside the graph yields the default window.
SpaceWindow windowOf(const SpaceMapGraph& graph, int64_t index) {
  if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size()) return {};
  const SpaceMapGraph::Node& node = graph.nodes[static_cast<size_t>(index)];
  return {node.x0, node.x1, static_cast<double>(node.depth)};
}

SpaceWindow interpolate(const SpaceWindow& from, const SpaceWindow& to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  // An easing that overshoots can pass a t above 1: going from depth 1 to 0, a t of 1.1 would give
  // -0.1, which the limit turns into 0.
  return {mix(from.x0, to.x0), mix(from.x1, to.x1), std::max(0.0, mix(from.depth, to.depth))};
}

// Works the drawing backwards: radius to ring, ring to level, angle to a place in the window, and
// that place to a node by binary search.
SunburstHit hitTest(const SpaceMapGraph& graph, QPointF point, const SpaceWindow& window, double diameter) {
  if (diameter <= 0) return SunburstHit::none();
  const double dx = point.x() - diameter / 2;
  const double dy = point.y() - diameter / 2;
  const double r = std::sqrt(dx * dx + dy * dy) / (diameter / designDiameter);
  if (r < holeRadius) return SunburstHit::center();
  // The gap outside a ring belongs to that ring.
  const int ring = r < 128 ? 1 : r < 176 ? 2 : r < 220 ? 3 : r < 260 ? 4 : 5;
  if (r > 292) return SunburstHit::none();
  // Rounding the depth treats a window between two levels as if it rested at the nearer one.
  const int64_t level = static_cast<int64_t>(std::round(window.depth)) + ring;
  if (level < 0 || level >= static_cast<int64_t>(graph.levels.size())) return SunburstHit::none();
  double theta = std::atan2(dy, dx) + pi / 2;
  // After the quarter turn, points in the upper left quadrant are negative; a full turn brings
  // them into the range from 0 to 2π.
  if (theta < 0) theta += 2 * pi;
  const std::vector<int64_t>& nodes = graph.levels[static_cast<size_t>(level)];
  if (nodes.empty()) return SunburstHit::none();
  const double t = window.x0 + (window.x1 - window.x0) * theta / (2 * pi);
  int64_t lo = 0, hi = static_cast<int64_t>(nodes.size()) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const int64_t index = nodes[static_cast<size_t>(mid)];
    if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size()) return SunburstHit::none();
    const SpaceMapGraph::Node& node = graph.nodes[static_cast<size_t>(index)];
    // A node owns its start but not its end, so a point on a shared edge belongs to the later
    // node. The search needs the level sorted by x0, and a point in a gap finds nothing.
    if (node.x0 > t) {
      hi = mid - 1;
    } else if (t >= node.x1) {
      lo = mid + 1;
    } else {
      return SunburstHit::node(index);
    }
  }
  return SunburstHit::none();
}

// Gives the middle of the visible part of the segment, since the angles are already clipped to the
// window. A node that is out of view has no anchor.
std::optional<QPointF> previewAnchor(const SpaceMapGraph& graph, int64_t index, const SpaceWindow& window,
                                     double diameter) {
  if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size()) return std::nullopt;
  const SpaceMapGraph::Node& node = graph.nodes[static_cast<size_t>(index)];
  const std::optional<RingBand> band = ringBand(static_cast<double>(node.depth) - window.depth, diameter);
  const std::optional<SegmentAngles> angles = segmentAngles(node.x0, node.x1, window.x0, window.x1);
  if (!band || !angles) return std::nullopt;
  const double r = (band->inner + band->outer) / 2;
  const double theta = (angles->start + angles->end) / 2;
  return QPointF(diameter / 2 + r * std::cos(theta), diameter / 2 + r * std::sin(theta));
}

}  // namespace bm::sunburst
