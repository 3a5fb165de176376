#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "scan/SpaceMapGraph.h"
#include "screens/map/SpaceMapPalette.h"
#include "screens/map/SunburstCanvas.h"
#include "screens/map/SunburstGeometry.h"
#include "screens/map/SunburstRaster.h"
#include "support/HandMadeGraph.h"

namespace bm {
namespace {

using namespace sunburst;
using Kind = SpaceMapGraph::Kind;
using Node = SpaceMapGraph::Node;

QImage blank(int width, int height, QColor color = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

std::vector<QPointF> rectangle(double left, double top, double right, double bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// --- The raster ------------------------------------------------------------------

TEST(CoverageRaster, CoverageIsTheAreaOfEachPixelInside) {
  // White over transparent: a pixel's alpha is the share of it inside.
  QImage image = blank(10, 10);
  {
    CoverageRaster raster(image);
    raster.addPolygon(rectangle(1.25, 2.5, 5.75, 6.5));
    raster.fill(qRgba(255, 255, 255, 255), CoverageRaster::Blend::over);
  }
  struct Case {
    int x, y;
    int alpha;
  };
  for (const Case& c : std::vector<Case>{
           {3, 4, 255},  // inside
           {1, 4, 191},  // three quarters of the left column
           {5, 4, 191},  // three quarters of the right column
           {3, 2, 128},  // half of the top row
           {3, 6, 128},  // half of the bottom row
           {1, 2, 96},   // 0.75 × 0.5 at the corner
           {0, 4, 0},    // outside
           {6, 4, 0},
           {3, 7, 0},
       }) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_NEAR(qAlpha(image.pixel(c.x, c.y)), c.alpha, 1);
  }
}

TEST(CoverageRaster, SlantedEdgesAddUpToTheShapesArea) {
  for (const std::vector<QPointF>& polygon : std::vector<std::vector<QPointF>>{
           {{2.3, 1.1}, {17.6, 4.9}, {6.2, 18.4}},
           {{10, 0.5}, {19.5, 10}, {10, 19.5}, {0.5, 10}},
           {{3.3, 3.3}, {3.9, 16.2}, {4.4, 3.1}},  // a thin sliver
       }) {
    double area = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const QPointF& a = polygon[i];
      const QPointF& b = polygon[(i + 1) % polygon.size()];
      area += a.x() * b.y() - b.x() * a.y();
    }
    area = std::fabs(area) / 2;
    QImage image = blank(20, 20);
    {
      CoverageRaster raster(image);
      raster.addPolygon(polygon);
      raster.fill(qRgba(255, 255, 255, 255), CoverageRaster::Blend::over);
    }
    double covered = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) covered += qAlpha(image.pixel(x, y)) / 255.0;
    EXPECT_NEAR(covered, area, area * 0.01 + 0.5);
  }
}

TEST(CoverageRaster, AReversedInnerPolygonLeavesAHole) {
  QImage image = blank(12, 12);
  {
    CoverageRaster raster(image);
    raster.addPolygon(rectangle(1, 1, 11, 11));
    std::vector<QPointF> inner = rectangle(4, 4, 8, 8);
    std::reverse(inner.begin(), inner.end());
    raster.addPolygon(inner);
    raster.fill(qRgba(255, 255, 255, 255), CoverageRaster::Blend::over);
  }
  EXPECT_EQ(qAlpha(image.pixel(2, 2)), 255);
  EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
  EXPECT_EQ(qAlpha(image.pixel(9, 6)), 255);
}

TEST(CoverageRaster, ReplaceTakesTheColourAsItIs) {
  // A translucent colour replaces an opaque ground where the shape covers
  // a pixel whole, and mixes with it by coverage at the edge.
  QImage image = blank(8, 4, Qt::red);
  const QRgb half = qPremultiply(qRgba(0, 0, 255, 128));
  {
    CoverageRaster raster(image);
    raster.addPolygon(rectangle(2, 0, 5.5, 4));
    raster.fill(half, CoverageRaster::Blend::replace);
  }
  EXPECT_EQ(image.pixel(0, 1), QColor(Qt::red).rgba());
  EXPECT_EQ(qAlpha(image.pixel(3, 1)), 128);
  EXPECT_EQ(qRed(image.pixel(3, 1)), 0);
  const QRgb edge = image.pixel(5, 1);  // half covered
  EXPECT_NEAR(qAlpha(edge), (255 + 128) / 2, 2);
  EXPECT_NEAR(qRed(edge), 128, 2);
}

TEST(CoverageRaster, ShapesReachingOutsideTheImage) {
  QImage image = blank(6, 6);
  {
    CoverageRaster raster(image);
    raster.addPolygon(rectangle(-5, -5, 3, 3));
    raster.fill(qRgba(255, 255, 255, 255), CoverageRaster::Blend::over);
    raster.addPolygon(rectangle(4, 4, 40, 40));
    raster.fill(qRgba(255, 255, 255, 255), CoverageRaster::Blend::over);
  }
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = (x < 3 && y < 3) || (x >= 4 && y >= 4);
      EXPECT_EQ(qAlpha(image.pixel(x, y)), inside ? 255 : 0) << x << "," << y;
    }
}

TEST(CoverageRaster, AShapeLeftUnfilledLeavesNothingForTheNext) {
  // The cells are kept between rasters: one dropped half-way must not leak
  // into the next image.
  QImage first = blank(16, 16);
  {
    CoverageRaster raster(first);
    raster.addPolygon(rectangle(2, 2, 9, 9));
  }
  QImage second = blank(16, 16);
  {
    CoverageRaster raster(second);
    raster.addPolygon(rectangle(12, 12, 14, 14));
    raster.fill(qRgba(255, 255, 255, 255), CoverageRaster::Blend::over);
  }
  EXPECT_EQ(qAlpha(second.pixel(5, 5)), 0);
  EXPECT_EQ(qAlpha(second.pixel(13, 13)), 255);
}

// --- The rings ---------------------------------------------------------------------

// Levels of touching segments and of segments parted by a gap thinner than a
// pixel or wider, and the volume ring's free kind. (Qt strokes
// a segment thinner than its pen wider than the pen: the reference would
// differ there.)
//   level 1: a 0...0.45, b 0.45...0.7, free 0.7...1
//   level 2: a1 0...0.3, a3 0.3004...0.45, b1 0.5...0.6
//   level 3: a11 0...0.3 (all of a1)
//   level 4: a111 0...0.3
SpaceMapGraph rings() {
  SpaceMapGraph graph;
  auto add = [&](const std::string& key, int64_t parent, double x0, double x1, Kind kind, int64_t shade) {
    const int64_t index = addHandMadeNode(graph, key, parent, x0, x1);
    Node& node = graph.nodes[static_cast<size_t>(index)];
    node.path = "/home/u/" + key;
    node.kind = kind;
    node.shade = shade;
    return index;
  };
  const int64_t root = add("root", -1, 0, 1, Kind::volume, 0);
  const int64_t a = add("a", root, 0, 0.45, Kind::folder, 0);
  const int64_t b = add("b", root, 0.45, 0.7, Kind::folder, 1);
  add("free", root, 0.7, 1, Kind::free, 0);
  const int64_t a1 = add("a1", a, 0, 0.3, Kind::folder, 0);
  add("a3", a, 0.3004, 0.45, Kind::smaller, 2);
  add("b1", b, 0.5, 0.6, Kind::file, 0);
  const int64_t a11 = add("a11", a1, 0, 0.3, Kind::folder, 0);
  add("a111", a11, 0, 0.3, Kind::file, 0);
  return graph;
}

// The rings as Qt draws them: each sector filled, the hatches, then every
// outline stroked once as one path, the suggestions' amber and the free
// space's dashes.
QImage reference(const SpaceMapGraph& graph, const SpaceWindow& window, double diameter, double ratio,
                 const SunburstCanvas::SuggestedPaths& suggested, const BMEnvironment& environment) {
  const int side = static_cast<int>(std::ceil(diameter * ratio));
  QImage image = blank(side, side);
  image.setDevicePixelRatio(ratio);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const SpaceMapPalette& palette = SpaceMapPalette::standard();
  const double s = diameter / designDiameter;
  const QPointF centre(diameter / 2, diameter / 2);
  QPainterPath outlines;
  std::vector<QPainterPath> amber, dashed;
  for (size_t level = 0; level < graph.levels.size(); ++level) {
    const double v = static_cast<double>(level) - window.depth;
    const std::optional<RingBand> band = ringBand(v, diameter);
    if (!band) continue;
    const int ring = static_cast<int>(std::round(v));
    const int alpha = static_cast<int>(std::round(band->opacity * 20));
    for (int64_t index : graph.levels[level]) {
      const Node& node = graph.nodes[static_cast<size_t>(index)];
      const std::optional<SegmentAngles> angles = segmentAngles(node.x0, node.x1, window.x0, window.x1);
      if (!angles || (angles->end - angles->start) * band->outer < 0.33) continue;
      const QPainterPath segment = sectorPath(centre, band->inner, band->outer, *angles);
      if (node.kind == Kind::free) {
        dashed.push_back(segment);
        continue;
      }
      outlines.addPath(segment);
      const SpaceMapPalette::SegmentColor color = palette.segmentColor(node, ring);
      painter.fillPath(segment, color.rgb.color(color.opacity * alpha / 20.0));
      if (node.path && suggested.contains(*node.path)) amber.push_back(segment);
    }
  }
  for (const QPainterPath& segment : amber)
    SunburstCanvas::paintHatch(painter, segment, SpaceMapSuggestionColors::ground(),
                               SpaceMapSuggestionColors::stripes(), 3.5 * s, 7 * s);
  painter.setBrush(Qt::NoBrush);
  painter.strokePath(outlines, QPen(palette.separator.in(environment), 1.5 * s));
  for (const QPainterPath& segment : amber)
    painter.strokePath(segment, QPen(SpaceMapSuggestionColors::outline(), 1.5 * s));
  QPen dash(palette.freeOutline.in(environment), 1.2 * s, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  dash.setMiterLimit(10);
  dash.setDashPattern({3 * s / dash.widthF(), 4 * s / dash.widthF()});
  for (const QPainterPath& segment : dashed) painter.strokePath(segment, dash);
  return image;
}

TEST(SunburstCanvas, DrawsTheRingsAsQtWouldWithEachOutlineStrokedOnce) {
  const SpaceMapGraph graph = rings();
  const SpaceWindow whole;
  const SpaceWindow zoomed = windowOf(graph, 1);  // into "a"
  struct Case {
    const char* name;
    SpaceWindow window;
    double diameter;
    double ratio;
    BMScheme scheme;
    SunburstCanvas::SuggestedPaths suggested;
  };
  const std::vector<Case> cases = {
      {"whole, light", whole, 600, 1, BMScheme::light, {}},
      {"whole, dark, suggestion", whole, 600, 1, BMScheme::dark, {"/home/u/b"}},
      {"whole, twice the pixels", whole, 600, 2, BMScheme::light, {}},
      {"smaller map", whole, 420, 1, BMScheme::dark, {}},
      {"zoomed", zoomed, 600, 1, BMScheme::light, {}},
      {"half-way through a zoom", interpolate(whole, zoomed, 0.5), 600, 1, BMScheme::dark, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BMEnvironment environment;
    environment.scheme = c.scheme;
    SunburstCanvas::Counts counts;
    const QImage drawn =
        SunburstCanvas::render(graph, c.window, c.diameter, c.ratio, c.suggested, environment, &counts);
    const QImage expected = reference(graph, c.window, c.diameter, c.ratio, c.suggested, environment);
    ASSERT_EQ(drawn.size(), expected.size());
    EXPECT_EQ(drawn.devicePixelRatio(), c.ratio);
    EXPECT_GT(counts.segments, 0);
    // Edge pixels differ by a little (arcs flattened to chords here, to
    // curves by Qt) and by more at a few corners (Qt bevels each sector's
    // corners, also where two sectors meet); a wrong radius, angle, width
    // or colour differs along whole edges or areas.
    int64_t differing = 0, painted = 0;
    int worst = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      // Premultiplied: a faint pixel's colour does not count for more than its alpha.
      const auto* drawnRow = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
      const auto* expectedRow = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
      for (int x = 0; x < drawn.width(); ++x) {
        const QRgb a = drawnRow[x], b = expectedRow[x];
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        painted += qAlpha(b) > 0;
        differing += d > 32;
        worst = std::max(worst, d);
      }
    }
    EXPECT_GT(painted, 1000);
    EXPECT_LT(differing, painted / 300) << "worst " << worst;
    EXPECT_LE(worst, 128);
  }
}

// The volume ring's free space is only a dashed outline: it shows on the
// window's canvas in both schemes.
TEST(SunburstCanvas, FreeSpaceOutlineShowsOnTheCanvasInBothSchemes) {
  SpaceMapGraph graph;
  const int64_t root = addHandMadeNode(graph, "root", -1, 0, 1);
  graph.nodes[static_cast<size_t>(root)].kind = Kind::volume;
  const int64_t free = addHandMadeNode(graph, "free", root, 0, 1);
  graph.nodes[static_cast<size_t>(free)].kind = Kind::free;
  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    BMEnvironment environment;
    environment.scheme = scheme;
    const QColor canvas = BMPalette::canvas().in(environment);
    QImage shown(300, 300, QImage::Format_ARGB32_Premultiplied);
    shown.fill(canvas);
    {
      QPainter painter(&shown);
      painter.drawImage(0, 0, SunburstCanvas::render(graph, {}, 300, 1, {}, environment));
    }
    int64_t visible = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        visible += std::max({std::abs(c.red() - canvas.red()), std::abs(c.green() - canvas.green()),
                             std::abs(c.blue() - canvas.blue())}) > 24;
      }
    EXPECT_GT(visible, 60) << (scheme == BMScheme::light ? "light" : "dark");
  }
}

TEST(SunburstCanvas, PaintMatchesTheImageAtTheDevicesResolution) {
  const SpaceMapGraph graph = rings();
  const BMEnvironment environment;
  const QImage drawn = SunburstCanvas::render(graph, {}, 300, 2, {}, environment);
  QImage target = blank(600, 600);
  target.setDevicePixelRatio(2);
  {
    QPainter painter(&target);
    SunburstCanvas::paint(painter, graph, {}, 300, {}, environment);
  }
  EXPECT_EQ(target.convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn);
}

}  // namespace
}  // namespace bm
