#pragma once

#include <string>
#include <unordered_set>

#include "kit/BMEnvironment.h"
#include "screens/map/SunburstGeometry.h"

class QPainter;
class QPainterPath;

namespace bm {

class SpaceMapGraph;

// The sunburst's drawing pass: every segment visible through the window in
// one pass, segments of one colour bucket merged into one path and filled
// once, purgeable space hatched, free space as a dashed outline, the
// assistant's suggestions hatched and outlined in amber, and one stroke for
// every separator. Draws no text. Works in the square of side `diameter` at
// the painter's origin.
namespace SunburstCanvas {

using SuggestedPaths = std::unordered_set<std::string>;

// How many segments and fill colours a pass drew.
struct Counts {
  int segments = 0;
  int fills = 0;
};

Counts paint(QPainter& painter, const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter,
             const SuggestedPaths& suggested, const BMEnvironment& environment);

// Stripes rising at 45° over a ground, clipped to `shape`: the purgeable and
// the suggestion hatches.
void paintHatch(QPainter& painter, const QPainterPath& shape, const QColor& ground, const QColor& stripes,
                double stripeWidth, double period);

}  // namespace SunburstCanvas

}  // namespace bm
