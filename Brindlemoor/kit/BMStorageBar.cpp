#include "kit/BMStorageBar.h"

#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/KitGeometry.h"

namespace bm {

BMStorageBar::BMStorageBar(std::vector<BMStorageSegment> segments, double height, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), height_(height) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::ceil(height)));
}

void BMStorageBar::setSegments(std::vector<BMStorageSegment> segments) {
  segments_ = std::move(segments);
  update();
}

QSize BMStorageBar::sizeHint() const { return {240, static_cast<int>(std::ceil(height_))}; }
QSize BMStorageBar::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(height_))}; }

void BMStorageBar::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bar(0, (height() - height_) / 2, width(), height_);
  const QPainterPath outline = continuousRoundedRect(bar, height_ / 2);
  std::vector<uint64_t> bytes;
  for (const BMStorageSegment& segment : segments_) bytes.push_back(segment.bytes);
  const std::vector<double> widths = storageBarWidths(bytes, bar.width());
  painter.save();
  painter.setClipPath(outline);
  double x = bar.left();
  for (size_t i = 0; i < segments_.size(); ++i) {
    const QRectF part(x, bar.top(), widths[i], bar.height());
    if (segments_[i].hatched)
      paintHatch(painter, part, BMPalette::storagePurgeable().in(environment),
                 BMPalette::storagePurgeableWash().in(environment), 4);
    else
      painter.fillRect(part, segments_[i].color.in(environment));
    x += widths[i];
  }
  painter.restore();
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
