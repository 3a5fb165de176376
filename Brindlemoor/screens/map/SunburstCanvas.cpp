#include "screens/map/SunburstCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "scan/SpaceMapGraph.h"
#include "screens/map/SpaceMapPalette.h"

namespace bm::SunburstCanvas {
namespace {

using Kind = SpaceMapGraph::Kind;
using Node = SpaceMapGraph::Node;

// Segments of one family, ring, shade, smaller flag and alpha share a fill
// colour.
constexpr int families = 7, rings = 7, shades = 3, alphas = 21;
constexpr int bucketSpace = families * rings * shades * 2 * alphas;

int bucketKey(const Node& node, int ring, int alpha) {
  const int family = std::clamp(static_cast<int>(node.family), 0, families - 1);
  const int shade = static_cast<int>(std::clamp<int64_t>(node.shade, 0, shades - 1));
  const int smaller = node.kind == Kind::smaller ? 1 : 0;
  return (((family * rings + std::clamp(ring, 0, rings - 1)) * shades + shade) * 2 + smaller) * alphas +
         std::clamp(alpha, 0, alphas - 1);
}

// Filled one by one: Qt's antialiased rasteriser takes several times longer
// over one path of many sectors than over the sectors apart.
struct Bucket {
  const Node* first;
  int ring;
  int alpha;
  std::vector<QPainterPath> segments;
};

}  // namespace

void paintHatch(QPainter& painter, const QPainterPath& shape, const QColor& ground, const QColor& stripes,
                double stripeWidth, double period) {
  painter.save();
  painter.setClipPath(shape, Qt::IntersectClip);
  const QRectF box = shape.boundingRect();
  painter.fillRect(box, ground);
  QPainterPath bars;
  const double h = box.height();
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

Counts paint(QPainter& painter, const SpaceMapGraph& graph, const sunburst::SpaceWindow& window, double diameter,
             const SuggestedPaths& suggested, const BMEnvironment& environment) {
  Counts counts;
  if (graph.levels.empty() || diameter <= 0) return counts;
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(window.depth)));
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(graph.levels.size()) - 1,
                                         static_cast<int64_t>(std::floor(window.depth)) + 6);
  if (last < first) return counts;

  const QPointF centre(diameter / 2, diameter / 2);
  std::vector<int16_t> slot(bucketSpace, -1);
  std::vector<Bucket> buckets;
  // Outlines are stroked one by one too, for the same reason; the separator
  // is opaque, so a shared edge drawn twice looks the same.
  std::vector<QPainterPath> purgeable, suggestedSegments, freeSegments, outlines;

  for (int64_t level = first; level <= last; ++level) {
    const double v = static_cast<double>(level) - window.depth;
    const std::optional<sunburst::RingBand> band = sunburst::ringBand(v, diameter);
    if (!band) continue;
    const int ring = static_cast<int>(std::round(v));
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
      if (!angles || (angles->end - angles->start) * band->outer < 0.33) continue;
      QPainterPath segment = sunburst::sectorPath(centre, band->inner, band->outer, *angles);
      ++counts.segments;
      if (node->kind == Kind::free) {
        freeSegments.push_back(std::move(segment));
        continue;
      }
      if (node->kind == Kind::purgeable) {
        outlines.push_back(segment);
        purgeable.push_back(std::move(segment));
        continue;
      }
      if ((node->kind == Kind::folder || node->kind == Kind::file) && !suggested.empty() && node->path &&
          suggested.contains(*node->path))
        suggestedSegments.push_back(segment);
      outlines.push_back(segment);
      const int key = bucketKey(*node, ring, alpha);
      int16_t& at = slot[static_cast<size_t>(key)];
      if (at < 0) {
        at = static_cast<int16_t>(buckets.size());
        buckets.push_back({node, ring, alpha, {}});
      }
      buckets[static_cast<size_t>(at)].segments.push_back(std::move(segment));
    }
  }

  const SpaceMapPalette& palette = SpaceMapPalette::standard();
  const double s = diameter / sunburst::designDiameter;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Bucket& bucket : buckets) {
    const SpaceMapPalette::SegmentColor color = palette.segmentColor(*bucket.first, bucket.ring);
    const QColor fill = color.rgb.color(color.opacity * bucket.alpha / 20.0);
    for (const QPainterPath& segment : bucket.segments) painter.fillPath(segment, fill);
    ++counts.fills;
  }
  for (const QPainterPath& segment : purgeable)
    paintHatch(painter, segment, withOpacity(palette.purgeableB.in(environment), 0.9),
               withOpacity(palette.purgeableA.in(environment), 0.9), 3 * s, 8 * s);
  for (const QPainterPath& segment : suggestedSegments)
    paintHatch(painter, segment, SpaceMapSuggestionColors::ground(), SpaceMapSuggestionColors::stripes(), 3.5 * s,
               7 * s);
  painter.setBrush(Qt::NoBrush);
  const QPen separator(palette.separator.in(environment), 1.5 * s);
  for (const QPainterPath& segment : outlines) painter.strokePath(segment, separator);
  if (!suggestedSegments.empty()) {
    const QPen amber(SpaceMapSuggestionColors::outline(), 1.5 * s);
    for (const QPainterPath& segment : suggestedSegments) painter.strokePath(segment, amber);
  }
  if (!freeSegments.empty()) {
    QPen dashed(QColor(255, 255, 255, 71), 1.2 * s, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    // Qt's dash pattern is in units of the pen width.
    dashed.setDashPattern({3 * s / dashed.widthF(), 4 * s / dashed.widthF()});
    for (const QPainterPath& segment : freeSegments) painter.strokePath(segment, dashed);
  }
  painter.restore();
  return counts;
}

}  // namespace bm::SunburstCanvas
