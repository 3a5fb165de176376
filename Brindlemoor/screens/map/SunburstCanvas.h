#pragma once

#include <QImage>
#include <string>
#include <unordered_set>

#include "kit/BMEnvironment.h"
#include "screens/map/SunburstGeometry.h"

class QPainter;
class QPainterPath;

namespace bm {

class SpaceMapGraph;

// The sunburst's drawing pass: every segment visible through the window in
// one pass, each filled in its colour bucket's colour with a separator along
// its outline, free space as a dashed outline, the assistant's suggestions
// hatched and outlined in amber. Draws no text. Works
// in the square of side `diameter` at the origin.
namespace SunburstCanvas {

using SuggestedPaths = std::unordered_set<std::string>;

// How many segments and fill colours a pass drew.
struct Counts {
  int segments = 0;
  int fills = 0;
};

// The rings in an image of side `diameter` × `ratio` device pixels (its
// device pixel ratio `ratio`), transparent around them.
QImage render(const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter, double ratio,
              const SuggestedPaths& suggested, const BMEnvironment& environment, Counts* counts = nullptr);

// The rings drawn at the painter's origin, at its device's resolution.
Counts paint(QPainter& painter, const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter,
             const SuggestedPaths& suggested, const BMEnvironment& environment);

// Stripes rising at 45° over a ground, clipped to `shape`: the suggestion
// hatch.
void paintHatch(QPainter& painter, const QPainterPath& shape, const QColor& ground, const QColor& stripes,
                double stripeWidth, double period);

}  // namespace SunburstCanvas

}  // namespace bm
