/*
 * Strokes storage segments as arcs over a full ring and draws the striped swatch that stands for
 * hatched arcs in a legend. A paint derives the circle from the widget's size, turns the byte
 * counts into turn fractions with capacityRingArcs, and strokes them in segment order. Hatched
 * arcs share a tile image kept for the life of the program, while the swatch draws its stripes
 * directly as lines.
 */
#include "kit/BMCapacityRing.h"

#include <QPainter>
#include <QPainterPath>
#include <mutex>

#include "base/ByteFormat.h"
#include "kit/BMPalette.h"
#include "kit/KitGeometry.h"

namespace bm {

namespace {

// The tile is drawn y-up like the original artwork: lines from (x, 20) to
// (x + 20, 0) in tile coordinates, which on screen run from upper left to
// lower right.
QImage makeStripeTile(BMScheme scheme) {
  QImage tile(20, 20, QImage::Format_ARGB32_Premultiplied);
  tile.fill(BMPalette::hatchGround().resolve(scheme));
  QPainter painter(&tile);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(0, 20);
  painter.scale(1, -1);
  QPen pen(BMPalette::hatchStripes().resolve(scheme), 5.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.setPen(pen);
  // The middle line crosses the tile from corner to corner. The other two touch the tile only at
  // its remaining corners, where part of the stroke's width falls inside and meets the stripes of
  // neighbouring tiles.
  for (double x : {-20.0, 0.0, 20.0}) painter.drawLine(QPointF(x, 20), QPointF(x + 20, 0));
  return tile;
}

QPainterPath arcPath(const RingCircle& circle, double start, double end) {
  QPainterPath path;
  const QRectF box(circle.centerX - circle.radius, circle.centerY - circle.radius, 2 * circle.radius,
                   2 * circle.radius);
  // Fraction 0 at 12 o'clock, growing clockwise; Qt's angles grow
  // counter-clockwise from 3 o'clock.
  path.arcMoveTo(box, 90 - start * 360);
  // The negative sweep makes the arc run clockwise. From 0.25 to 0.5 it starts at 90 - 90 = 0
  // degrees, 3 o'clock, and sweeps -90 degrees to 6 o'clock.
  path.arcTo(box, 90 - start * 360, -(end - start) * 360);
  return path;
}

}  // namespace

BMCapacityRing::BMCapacityRing(std::vector<BMStorageSegment> segments, double lineWidth, double gap, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), lineWidth_(lineWidth), gap_(gap) {
  setAccessibleName(accessibilityLabel(segments_));
}

void BMCapacityRing::setSegments(std::vector<BMStorageSegment> segments) {
  segments_ = std::move(segments);
  setAccessibleName(accessibilityLabel(segments_));
  update();
}

QString BMCapacityRing::accessibilityLabel(const std::vector<BMStorageSegment>& segments) {
  QStringList parts;
  for (const BMStorageSegment& segment : segments)
    parts << segment.label + " " + QString::fromStdString(formatByteCount(segment.bytes));
  return parts.join(", ");
}

const QImage& BMCapacityRing::stripeTile(BMScheme scheme) {
  // One flag per scheme, so a tile is made only when its scheme is first drawn. The statics keep
  // the returned references valid after the call.
  static std::once_flag darkOnce, lightOnce;
  static QImage dark, light;
  if (scheme == BMScheme::dark) {
    std::call_once(darkOnce, [] { dark = makeStripeTile(BMScheme::dark); });
    return dark;
  }
  std::call_once(lightOnce, [] { light = makeStripeTile(BMScheme::light); });
  return light;
}

void BMCapacityRing::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const RingCircle circle = capacityRingCircle(width(), height(), lineWidth_);
  if (circle.radius <= 0) return;
  auto stroke = [&](const QPainterPath& path, const QBrush& brush) {
    painter.strokePath(path, QPen(brush, lineWidth_, Qt::SolidLine, Qt::FlatCap));
  };
  // The track goes down first so that the arcs cover it.
  stroke(arcPath(circle, 0, 1), BMPalette::storageFree().in(environment));
  std::vector<uint64_t> bytes;
  for (const BMStorageSegment& segment : segments_) bytes.push_back(segment.bytes);
  const std::vector<RingArc> arcs = capacityRingArcs(bytes, gap_);
  // Arcs and segments are matched by index, so capacityRingArcs has to give one arc per segment in
  // the same order.
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (arcs[i].end <= arcs[i].start) continue;
    const QPainterPath path = arcPath(circle, arcs[i].start, arcs[i].end);
    // Outlined wins over hatched when both are set, and the segment's own colour is used only when
    // neither is.
    if (segments_[i].outlined) {
      stroke(path, BMPalette::hairline().in(environment));
    } else if (segments_[i].hatched) {
      QBrush tile(stripeTile(environment.scheme));
      // At half scale the 20-pixel tile repeats every 10 units and its 5.2 stripes come out 2.6
      // wide, leaving spare pixels for high-density screens.
      tile.setTransform(QTransform::fromScale(0.5, 0.5));
      stroke(path, tile);
    } else {
      stroke(path, segments_[i].color.in(environment));
    }
  }
}

BMHatchSwatch::BMHatchSwatch(QWidget* parent) : QWidget(parent) {}

void BMHatchSwatch::paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
  painter.save();
  // The stripes start and end beyond the sides of the rectangle, so they need the clip.
  // Intersecting keeps a clip the caller has already set.
  painter.setClipRect(rect, Qt::IntersectClip);
  painter.fillRect(rect, BMPalette::hatchGround().in(environment));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(BMPalette::hatchStripes().in(environment), 2, Qt::SolidLine, Qt::FlatCap));
  const double h = rect.height();
  // A line moves right by h while falling by h, which gives 45°. With h = 8, a start at x = -8
  // enters at the lower left corner.
  for (double x : swatchStripeStarts(rect.width(), h))
    painter.drawLine(rect.topLeft() + QPointF(x, 0), rect.topLeft() + QPointF(x + h, h));
  painter.restore();
}

void BMHatchSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, rect(), renderContext::of(this));
}

}  // namespace bm
