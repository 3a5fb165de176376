#pragma once

#include <QColor>

#include "kit/BMColor.h"
#include "scan/SpaceMapGraph.h"

namespace bm {

// The space map's colours, shared by the rings and the legend. The family
// colours are the dark values of the kit's storage colours in both schemes,
// so the rings look alike in light and dark; the separators and the free
// space's dashed outline follow the scheme.
struct SpaceMapPalette {
  struct RGB {
    double r = 0.5, g = 0.5, b = 0.5;  // 0...1
    QColor color(double alpha = 1) const { return QColor::fromRgbF(float(r), float(g), float(b), float(alpha)); }
    bool operator==(const RGB&) const = default;
  };
  struct SegmentColor {
    RGB rgb;
    double opacity = 1;  // applied by the caller
  };

  RGB home, apps, system, owner, grey;
  BMAdaptiveColor separator, freeOutline;

  static const SpaceMapPalette& standard();

  // A segment's colour on ring `ring` (a rounded ring position).
  SegmentColor segmentColor(const SpaceMapGraph::Node& node, int ring) const;
  // The base colour of a family.
  const RGB& familyColor(SpaceMapGraph::Family family) const;
};

// The assistant's suggestions: a lavender ground with peach stripes and an
// amber outline, the same in both schemes.
namespace SpaceMapSuggestionColors {
QColor ground();
QColor stripes();
QColor outline();
}  // namespace SpaceMapSuggestionColors

}  // namespace bm
