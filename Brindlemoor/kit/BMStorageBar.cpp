/*
 * Draws a quantity of bytes as a capsule of coloured parts, and a plain striped fill as a widget
 * of its own. Pieces from the model become segments with adaptive colours, which are resolved
 * against the widget's environment at each paint. The bar then works in three steps: the widths
 * come from the byte counts, the parts are painted into a separate image, and that image is
 * clipped to the capsule and edged with a hairline.
 */
#include "kit/BMStorageBar.h"

#include <QImage>
#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/KitGeometry.h"

namespace bm {

namespace {

// System and reserved space share one colour. The free role leaves the switch and gets the colour
// of the final return, which also serves a value outside the enumeration.
const BMAdaptiveColor& pieceColor(StoragePieceRole role) {
  switch (role) {
    case StoragePieceRole::home:
      return BMPalette::storageHome();
    case StoragePieceRole::apps:
      return BMPalette::storageApps();
    case StoragePieceRole::system:
    case StoragePieceRole::reserved:
      return BMPalette::storageSystem();
    case StoragePieceRole::free:
      break;
  }
  return BMPalette::storageFree();
}

}  // namespace

std::vector<BMStorageSegment> bmStorageSegments(const std::vector<StorageBarPiece>& pieces) {
  std::vector<BMStorageSegment> segments;
  for (const StorageBarPiece& piece : pieces) {
    BMStorageSegment segment;  // a fresh id on every call
    segment.label = QString::fromStdString(piece.label);
    segment.bytes = piece.bytes;
    segment.color = pieceColor(piece.role);
    segment.hatched = piece.hatched;
    segment.outlined = piece.outlined;
    segments.push_back(std::move(segment));
  }
  return segments;
}

BMStorageBar::BMStorageBar(std::vector<BMStorageSegment> segments, double height, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A widget's height is a whole number, so a fractional one is rounded up: 7.5 gives 8, and
  // paintEvent() centres the 7.5-point bar with 0.25 above and below.
  setFixedHeight(static_cast<int>(std::ceil(height)));
}

void BMStorageBar::setSegments(std::vector<BMStorageSegment> segments) {
  segments_ = std::move(segments);
  update();
}

QSize BMStorageBar::sizeHint() const {
  return {240, static_cast<int>(std::ceil(height_))};
}
QSize BMStorageBar::minimumSizeHint() const {
  return {0, static_cast<int>(std::ceil(height_))};
}

void BMStorageBar::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar(0, (height() - height_) / 2, width(), height_);
  const QPainterPath outline = continuousRoundedRect(bar, height_ / 2);
  std::vector<uint64_t> bytes;
  for (const BMStorageSegment& segment : segments_) bytes.push_back(segment.bytes);
  // The loop below reads widths[i] for segment i, so the result must hold one width per byte
  // count, in the same order.
  const std::vector<double> widths = storageBarWidths(bytes, bar.width());
  // The parts go into a layer of their own, each running on to the bar's end
  // and replaced (source operator) by the parts after it: the antialiased
  // pixel two parts share then mixes their two colours, translucent ones
  // too, and the ground behind the bar never shows through as a seam.
  const qreal ratio = devicePixelRatioF();
  // The image is sized in device pixels and told its ratio, so drawing stays in points yet sharp:
  // at a ratio of 2, a widget of 240 × 8 gets 480 × 16 pixels.
  QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  // A widget without area gives a null image, on which a painter cannot begin.
  if (!layer.isNull()) {
    QPainter parts(&layer);
    parts.setRenderHint(QPainter::Antialiasing);
    parts.setCompositionMode(QPainter::CompositionMode_Source);
    double x = bar.left();
    for (size_t i = 0; i < segments_.size(); ++i) {
      // Widths of 50, 0 and 150 paint the first part from 0 to 200, skip the second and replace 50
      // to 200 with the third. The skip keeps the colour of an empty part out of the edge pixel
      // its neighbours share.
      if (widths[i] <= 0) continue;
      const QRectF part(x, bar.top(), bar.right() - x, bar.height());
      if (segments_[i].hatched)
        paintHatch(parts, part, BMPalette::hatchStripes().in(environment), BMPalette::hatchGround().in(environment), 4);
      else
        parts.fillRect(part, segments_[i].color.in(environment));
      x += widths[i];
    }
  }
  painter.save();
  painter.setClipPath(outline);
  painter.drawImage(QPointF(0, 0), layer);
  painter.restore();
  // Drawn after restore(), so the capsule's clip no longer applies to the hairline.
  strokeInside(painter, bar, height_ / 2, BMPalette::hairline().in(environment), 1);
}

BMHatch::BMHatch(BMAdaptiveColor a, BMAdaptiveColor b, double stripe, QWidget* parent)
    : QWidget(parent), a_(a), b_(b), stripe_(stripe) {}

void BMHatch::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  paintHatch(painter, rect(), a_.in(environment), b_.in(environment), stripe_);
}

}  // namespace bm
