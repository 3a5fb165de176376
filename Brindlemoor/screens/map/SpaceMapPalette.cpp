/*
 * Works out a segment's fill from its family, ring and shade. standard() builds the one shared
 * palette on first use. segmentColor() starts from familyColor(), lightens it by a table entry and
 * returns the opacity separately.
 */
#include "screens/map/SpaceMapPalette.h"

#include <algorithm>
#include <array>

#include "kit/BMPalette.h"

namespace bm {
namespace {

using Family = SpaceMapGraph::Family;
using Kind = SpaceMapGraph::Kind;
using RGB = SpaceMapPalette::RGB;

// How far a segment is lightened towards white, by ring (1...4) and shade.
constexpr std::array<std::array<double, 3>, 4> ringLighten = {{
    {0, 0.08, 0.16},
    {0.12, 0.22, 0.33},
    {0.24, 0.35, 0.45},
    {0.37, 0.47, 0.57},
}};
constexpr std::array<double, 4> ringOpacity = {0.95, 0.85, 0.75, 0.62};

// Unpacks the dark value as 0xRRGGBB: bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue, each
// divided by 255 to reach 0...1.
RGB darkValue(const BMAdaptiveColor& color) {
  return {((color.dark >> 16) & 0xFF) / 255.0, ((color.dark >> 8) & 0xFF) / 255.0, (color.dark & 0xFF) / 255.0};
}

RGB towards(const RGB& c, const RGB& target, double t) {
  return {c.r + (target.r - c.r) * t, c.g + (target.g - c.g) * t, c.b + (target.b - c.b) * t};
}

RGB towardsWhite(const RGB& c, double t) {
  return towards(c, {1, 1, 1}, t);
}

}  // namespace

const SpaceMapPalette& SpaceMapPalette::standard() {
  static const SpaceMapPalette palette = [] {
    SpaceMapPalette p;
    p.home = darkValue(BMPalette::storageHome());
    p.apps = darkValue(BMPalette::storageApps());
    p.system = darkValue(BMPalette::storageSystem());
    // Derived from apps, so apps has to be set first.
    p.owner = towardsWhite(p.apps, 0.12);
    p.grey = {163 / 255.0, 175 / 255.0, 188 / 255.0};
    p.separator = BMPalette::canvas();
    // White dashes vanish on the light canvas: ink there.
    p.freeOutline = BMPalette::lineNineTenths(0.28);
    return p;
  }();
  return palette;
}

const RGB& SpaceMapPalette::familyColor(Family family) const {
  switch (family) {
    case Family::home:
      return home;
    case Family::apps:
      return apps;
    case Family::owner:
      return owner;
    case Family::system:
    case Family::free:
    case Family::unattributed:
      break;
  }
  return system;
}

SpaceMapPalette::SegmentColor SpaceMapPalette::segmentColor(const SpaceMapGraph::Node& node, int ring) const {
  // The clamp keeps the table index valid: ring 0 reads row 0 and ring 6 reads row 3.
  const size_t r = static_cast<size_t>(std::clamp(ring, 1, 4)) - 1;
  const RGB& base = familyColor(node.family);
  if (node.kind == Kind::smaller) {
    // On ring 3 this goes 82 percent of the way to grey, then 0.24 * 0.4 = 0.096 towards white.
    return {towardsWhite(towards(base, grey, 0.82), ringLighten[r][0] * 0.4), 0.28};
  }
  // System nodes on the innermost ring ignore their shade and keep the unlightened colour, since
  // that table entry is 0.
  const size_t shade =
      (node.family == Family::system && ring < 2) ? 0 : static_cast<size_t>(std::clamp<int64_t>(node.shade, 0, 2));
  return {towardsWhite(base, ringLighten[r][shade]), ringOpacity[r]};
}

namespace SpaceMapSuggestionColors {
QColor ground() {
  return QColor(154, 133, 247);
}
QColor stripes() {
  return QColor(255, 210, 176);
}
QColor outline() {
  return QColor(233, 134, 47);
}
}  // namespace SpaceMapSuggestionColors

}  // namespace bm
