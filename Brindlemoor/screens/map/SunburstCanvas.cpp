/*
 * Draws the sunburst's rings into an image for one window onto the graph. A pass walks the levels
 * the window can show and turns nodes into sectors: free space and suggestions are kept as Qt
 * paths, and nodes with a fill go to a coverage raster. The raster lays down separators first and
 * fills second, then a QPainter adds hatches and outlines on top. render() returns a fresh image,
 * whereas paint() reuses one per thread and copies it to the painter. The raster works in device
 * pixels and the painter in logical units, so lengths must be scaled between them.
 */
#include "screens/map/SunburstCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "scan/SpaceMapGraph.h"
#include "screens/map/SpaceMapPalette.h"
#include "screens/map/SunburstRaster.h"

namespace bm::SunburstCanvas {
namespace {

using Kind = SpaceMapGraph::Kind;
using Node = SpaceMapGraph::Node;

// Segments of one family, ring, shade, smaller flag and alpha share a fill
// colour, worked out once a pass.
constexpr int families = 7, rings = 7, shades = 3, alphas = 21;
// 7 × 7 × 3 × 2 × 21 makes 6174 buckets, few enough for the int16_t slots in renderInto().
constexpr int bucketSpace = families * rings * shades * 2 * alphas;

// Packs the five properties into one number, as digits of mixed bases. Family 2, ring 3, shade 1,
// not smaller, alpha 20 gives ((2 × 7 + 3) × 3 + 1) × 2 = 104, then 104 × 21 + 20 = 2204. The
// clamps keep odd input inside the slot table, where it shares the bucket of the nearest valid
// value.
int bucketKey(const Node& node, int ring, int alpha) {
  const int family = std::clamp(static_cast<int>(node.family), 0, families - 1);
  const int shade = static_cast<int>(std::clamp<int64_t>(node.shade, 0, shades - 1));
  const int smaller = node.kind == Kind::smaller ? 1 : 0;
  return (((family * rings + std::clamp(ring, 0, rings - 1)) * shades + shade) * 2 + smaller) * alphas +
         std::clamp(alpha, 0, alphas - 1);
}

// A segment in device pixels: radii and angles about the centre.
struct Sector {
  double inner;
  double outer;
  double start;
  double end;
};

constexpr double pi = std::numbers::pi;

QPointF polar(QPointF centre, double radius, double angle) {
  return {centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)};
}

// The small tolerance absorbs rounding in a run whose end was taken over from its last segment.
bool isFullCircle(const Sector& sector) {
  return sector.end - sector.start >= 2 * pi - 1e-9;
}

// The sector with a stroke of half-width `h` along its outline: bevelled
// corners, as the separator pen joins them.
void addOutset(sunburst::CoverageRaster& raster, std::vector<QPointF>& points, QPointF centre, const Sector& sector,
               double h) {
  // The point list is scratch memory lent by the caller to save allocations, so it is emptied
  // before each use.
  points.clear();
  const double inner = std::max(0.0, sector.inner - h);
  if (isFullCircle(sector)) {
    sunburst::appendArc(points, centre, sector.outer + h, 0, 2 * pi);
    raster.addPolygon(points);
    points.clear();
    // The inner circle is traced backwards, so its winding cancels the outer one's and the hole
    // stays empty.
    sunburst::appendArc(points, centre, inner, 2 * pi, 0);
    raster.addPolygon(points);
    return;
  }
  // Moves a point at right angles to its radius, towards growing angles when `by` is positive. The
  // end edge therefore moves by h and the start edge by -h, both away from the sector.
  auto shifted = [&](double radius, double angle, double by) {
    return polar(centre, radius, angle) + by * QPointF(-std::sin(angle), std::cos(angle));
  };
  sunburst::appendArc(points, centre, sector.outer + h, sector.start, sector.end);
  // The arc stops on the unshifted radius, so the straight step from there to this point cuts the
  // corner and makes the bevel.
  points.push_back(shifted(sector.outer, sector.end, h));
  points.push_back(shifted(sector.inner, sector.end, h));
  sunburst::appendArc(points, centre, inner, sector.end, sector.start);
  points.push_back(shifted(sector.inner, sector.start, -h));
  points.push_back(shifted(sector.outer, sector.start, -h));
  raster.addPolygon(points);
}

// What the sector's fill keeps inside that stroke; false when the stroke
// covers all of it.
bool addInset(sunburst::CoverageRaster& raster, std::vector<QPointF>& points, QPointF centre, const Sector& sector,
              double h) {
  points.clear();
  const double outer = sector.outer - h;
  double inner = sector.inner + h;
  // The second test also keeps h / outer below 1 for the arcsine further down.
  if (outer <= inner || outer <= h) return false;
  const double sweep = sector.end - sector.start;
  // Where the two shifted radial edges meet.
  std::optional<double> apex;
  // Both radial edges move inwards by h and cross on the bisector, h / sin(sweep / 2) from the
  // centre. With h 0.75 and a band from 78 to 124, the inset band runs from 78.75 to 123.25. A
  // sweep of 0.02 crosses near 75, so four corners remain; 0.015 crosses near 100, which leaves a
  // wedge with its tip there; 0.01 crosses near 150, and nothing is left.
  if (sweep < pi) {
    const double meet = h / std::sin(sweep / 2);
    if (meet >= outer) return false;
    if (meet > inner) apex = meet;
  }
  // An arc shortened by this angle ends exactly h away from the radial edge. The angle grows as
  // the radius shrinks, which keeps the separator equally wide along its whole length.
  const double outerInset = std::asin(h / outer);
  sunburst::appendArc(points, centre, outer, sector.start + outerInset, sector.end - outerInset);
  if (apex) {
    points.push_back(polar(centre, *apex, (sector.start + sector.end) / 2));
  } else {
    // The limit of 1 keeps rounding from pushing the arcsine out of its domain when the sector
    // reaches the centre and inner equals h.
    const double innerInset = std::asin(std::min(1.0, h / inner));
    sunburst::appendArc(points, centre, inner, sector.end - innerInset, sector.start + innerInset);
  }
  raster.addPolygon(points);
  return true;
}

QRgb premultiplied(const QColor& color) {
  return qPremultiply(color.rgba());
}

}  // namespace

void paintHatch(QPainter& painter, const QPainterPath& shape, const QColor& ground, const QColor& stripes,
                double stripeWidth, double period) {
  painter.save();
  // Intersecting keeps a clip the caller has already set.
  painter.setClipPath(shape, Qt::IntersectClip);
  const QRectF box = shape.boundingRect();
  painter.fillRect(box, ground);
  QPainterPath bars;
  const double h = box.height();
  // A bar moves right by h while it rises by h, which makes the 45°. Starting a full height left
  // of the box lets the first bars reach its upper left corner.
  for (double x = box.left() - h; x < box.right(); x += period) {
    bars.moveTo(x, box.bottom());
    bars.lineTo(x + h, box.top());
    bars.lineTo(x + h + stripeWidth, box.top());
    bars.lineTo(x + stripeWidth, box.bottom());
    bars.closeSubpath();
  }
  painter.fillPath(bars, stripes);
  painter.restore();
}

namespace {

// Draws into `image`, transparent and of the side the diameter and ratio give.
Counts renderInto(QImage& image, const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter,
                  double ratio, const SuggestedPaths& suggested, const BMEnvironment& environment) {
  Counts counts;
  // Six levels past the floor are enough because ringBand() refuses offsets near 0 and from about
  // 6 on. A window at depth 2 looks at levels 2 to 8 and draws 3 to 7; at depth 1.4 it looks at 1
  // to 7 and draws 2 to 7.
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(window.depth)));
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(graph.levels.size()) - 1,
                                         static_cast<int64_t>(std::floor(window.depth)) + 6);

  // Logical units for what Qt still draws, device pixels for the raster.
  const QPointF centre(diameter / 2, diameter / 2);
  const QPointF deviceCentre = centre * ratio;
  const SpaceMapPalette& palette = SpaceMapPalette::standard();
  const double s = diameter / sunburst::designDiameter;
  const double h = 0.75 * s * ratio;  // half the separator's width
  // Maps a bucket to its place in `fills`; -1 means that no segment has needed the colour yet.
  std::vector<int16_t> slot(bucketSpace, -1);
  std::vector<QRgb> fills;
  struct Filled {
    Sector sector;
    QRgb color;
  };
  std::vector<Filled> filled;
  std::vector<QPainterPath> suggestedSegments, freeSegments;

  for (int64_t level = first; level <= last; ++level) {
    const double v = static_cast<double>(level) - window.depth;
    const std::optional<sunburst::RingBand> band = sunburst::ringBand(v, diameter);
    if (!band) continue;
    const int ring = static_cast<int>(std::round(v));
    // Opacity is rounded to twentieths, and the colour is later made from the rounded value. An
    // opacity of 0.37 becomes step 7, drawn as 0.35, so segments of a bucket agree whichever comes
    // first.
    const int alpha = static_cast<int>(std::round(band->opacity * 20));
    const std::vector<int64_t>& indices = graph.levels[static_cast<size_t>(level)];
    auto nodeAt = [&](size_t i) -> const Node* {
      const int64_t index = indices[i];
      if (index < 0 || static_cast<size_t>(index) >= graph.nodes.size()) return nullptr;
      return &graph.nodes[static_cast<size_t>(index)];
    };
    // The first node that ends after the window starts.
    size_t lo = 0, hi = indices.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const Node* node = nodeAt(mid);
      if (node && window.x0 >= node->x1) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    for (size_t i = lo; i < indices.size(); ++i) {
      const Node* node = nodeAt(i);
      if (!node) continue;
      if (node->x0 >= window.x1) break;
      const std::optional<sunburst::SegmentAngles> angles =
          sunburst::segmentAngles(node->x0, node->x1, window.x0, window.x1);
      // Thinner than a third of a pixel: the neighbours' separators cover it.
      if (!angles || (angles->end - angles->start) * band->outer < 0.33) continue;
      // Free space is counted here as well, although it takes no fill colour.
      ++counts.segments;
      if (node->kind == Kind::free) {
        freeSegments.push_back(sunburst::sectorPath(centre, band->inner, band->outer, *angles));
        continue;
      }
      // A suggested segment also gets its ordinary fill below; the hatch is painted over it at the
      // end of the pass.
      if ((node->kind == Kind::folder || node->kind == Kind::file) && !suggested.empty() && node->path &&
          suggested.contains(*node->path))
        suggestedSegments.push_back(sunburst::sectorPath(centre, band->inner, band->outer, *angles));
      const int key = bucketKey(*node, ring, alpha);
      int16_t& at = slot[static_cast<size_t>(key)];
      if (at < 0) {
        at = static_cast<int16_t>(fills.size());
        const SpaceMapPalette::SegmentColor color = palette.segmentColor(*node, ring);
        fills.push_back(premultiplied(color.rgb.color(color.opacity * alpha / 20.0)));
      }
      filled.push_back(
          {{band->inner * ratio, band->outer * ratio, angles->start, angles->end}, fills[static_cast<size_t>(at)]});
    }
  }
  counts.fills = static_cast<int>(fills.size());

  {
    // The opaque separator lies along every outline. Each run of touching
    // segments of a ring is laid down with its stroke in the separator's
    // colour, then each segment's fill replaces what the stroke leaves inside:
    // every edge is covered once, and Qt's fill and stroke of each sector
    // took several times longer.
    sunburst::CoverageRaster raster(image);
    std::vector<QPointF> points;
    const QRgb separator = premultiplied(palette.separator.in(environment));
    // Segments lie in level order and by angle within a level, so touching neighbours are adjacent
    // in the list. A free or skipped segment leaves a gap in the angles and ends the run. The
    // radii can be compared exactly because segments of one ring take them from the same band.
    for (size_t i = 0; i < filled.size();) {
      Sector run = filled[i].sector;
      size_t next = i + 1;
      for (; next < filled.size(); ++next) {
        const Sector& sector = filled[next].sector;
        if (sector.inner != run.inner || sector.outer != run.outer || std::fabs(sector.start - run.end) > 1e-9) break;
        run.end = sector.end;
      }
      addOutset(raster, points, deviceCentre, run, h);
      raster.fill(separator, sunburst::CoverageRaster::Blend::over);
      i = next;
    }
    // Fills wait until the separators of the whole image are down, so no later stroke can cover
    // them. Replacing matters in a fading ring, where blending would let the separator's colour
    // show through the translucent fill.
    for (const Filled& segment : filled)
      if (addInset(raster, points, deviceCentre, segment.sector, h))
        raster.fill(segment.color, sunburst::CoverageRaster::Blend::replace);
  }

  if (!suggestedSegments.empty() || !freeSegments.empty()) {
    // The image carries its device pixel ratio, so this painter takes logical units and the widths
    // below leave out `ratio`.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The hatches are finished before any outline is drawn, so a hatch cannot cover the outline of
    // a neighbouring suggestion.
    for (const QPainterPath& segment : suggestedSegments)
      paintHatch(painter, segment, SpaceMapSuggestionColors::ground(), SpaceMapSuggestionColors::stripes(), 3.5 * s,
                 7 * s);
    painter.setBrush(Qt::NoBrush);
    const QPen separator(palette.separator.in(environment), 1.5 * s);
    if (!suggestedSegments.empty()) {
      const QPen amber(SpaceMapSuggestionColors::outline(), 1.5 * s);
      for (const QPainterPath& segment : suggestedSegments) {
        painter.strokePath(segment, separator);
        painter.strokePath(segment, amber);
      }
    }
    if (!freeSegments.empty()) {
      QPen dashed(palette.freeOutline.in(environment), 1.2 * s, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
      dashed.setMiterLimit(10);
      // Qt's dash pattern is in units of the pen width.
      dashed.setDashPattern({3 * s / dashed.widthF(), 4 * s / dashed.widthF()});
      for (const QPainterPath& segment : freeSegments) painter.strokePath(segment, dashed);
    }
  }
  return counts;
}

QImage blankImage(double diameter, double ratio) {
  // Rounding up leaves room for the last partial pixel: 333.4 at a ratio of 1.5 is 500.1 and takes
  // 501. A side of zero or less gives a null image, which callers have to check.
  const int side = static_cast<int>(std::ceil(diameter * ratio));
  if (side <= 0) return {};
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

QImage render(const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter, double ratio,
              const SuggestedPaths& suggested, const BMEnvironment& environment, Counts* counted) {
  QImage image = blankImage(diameter, ratio);
  if (image.isNull()) return image;
  const Counts counts = renderInto(image, graph, window, diameter, ratio, suggested, environment);
  if (counted) *counted = counts;
  return image;
}

Counts paint(QPainter& painter, const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter,
             const SuggestedPaths& suggested, const BMEnvironment& environment) {
  Counts counts;
  if (graph.levels.empty() || diameter <= 0) return counts;
  // Drawn at the device's resolution, so the image maps one to one.
  const QTransform& device = painter.deviceTransform();
  // This is the length of one logical unit along x on the device, so it holds for a rotated
  // painter too. Painters that shrink still get a ratio of 1.
  const double ratio = std::max(1.0, std::hypot(device.m11(), device.m12()));
  // Frames of a zoom come one after another: one image serves them all.
  thread_local QImage frame;
  const int side = static_cast<int>(std::ceil(diameter * ratio));
  // The first call finds a null frame of width 0 and allocates. Later calls with the same side and
  // ratio just clear it, which they must, since renderInto() draws onto what is there.
  if (frame.width() != side || frame.devicePixelRatio() != ratio) {
    frame = blankImage(diameter, ratio);
    // A failed allocation draws nothing and returns zero counts.
    if (frame.isNull()) return counts;
  } else {
    frame.fill(Qt::transparent);
  }
  counts = renderInto(frame, graph, window, diameter, ratio, suggested, environment);
  painter.drawImage(QPointF(0, 0), frame);
  return counts;
}

}  // namespace bm::SunburstCanvas
