/*
 * Renders the host's visible siblings into one picture, shrinks and blurs it, then paints the
 * matching part beneath a surface. capture() fills the image that paint() reads, and a null image
 * means there is nothing to paint. Scheme changes and captureSoon() go through one deferred
 * request, which captures and then repaints the host.
 */
#include "kit/BMBackdrop.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "kit/BMEnvironment.h"
#include "kit/BMShadow.h"

namespace bm {

namespace {

// Blurred that deeply, a quarter of the pixels shows the same; the blur then
// costs a sixteenth.
constexpr double kScale = 0.25;

}  // namespace

// Being the host's direct child ties its lifetime to the host and is how of() finds it.
BMBackdrop::BMBackdrop(QWidget* host)
    : QObject(host), host_(host), captureLater_(this, [this] {
        capture();
        if (host_) host_->update();
      }) {
  // The window behind changes its colours with the scheme.
  connect(&BMSystemAppearance::shared(), &BMSystemAppearance::changed, this, [this] {
    if (isCaptured()) captureSoon();
  });
}

void BMBackdrop::capture() {
  captureLater_.cancel();
  // Dropped before the early returns below, so a capture that bails out leaves no stale picture
  // for paint().
  blurred_ = QImage();
  if (!host_ || !host_->parentWidget()) return;
  const BMEnvironment environment = renderContext::of(host_);
  if (environment.snapshotMode || environment.reduceTransparency) return;
  QWidget* area = host_->parentWidget();
  if (area->size().isEmpty()) return;
  QImage window(area->size(), QImage::Format_ARGB32_Premultiplied);
  window.fill(Qt::transparent);
  {
    QPainter painter(&window);
    // The area's own ground, then what lies in it, bottom first, leaving out
    // the host (the surface itself, its scrim and shadow).
    area->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    for (QObject* child : area->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (!widget || widget == host_ || widget->isWindow() || !widget->isVisible()) continue;
      widget->render(&painter, widget->pos(), QRegion(), QWidget::DrawChildren);
    }
  }
  // At least one pixel each way: an area 1 wide would otherwise round from 0.25 to 0. The blur
  // shrinks with the picture, from 30 to 7.5.
  const QSize small(std::max(1, qRound(area->width() * kScale)), std::max(1, qRound(area->height() * kScale)));
  blurred_ = blurredImage(window.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), kBlur * kScale);
}

void BMBackdrop::captureSoon() {
  captureLater_.request();
}

void BMBackdrop::clear() {
  captureLater_.cancel();
  blurred_ = QImage();
}

bool BMBackdrop::paint(QPainter& painter, const QWidget* surface, const QPainterPath& shape) const {
  if (blurred_.isNull() || !host_ || !host_->parentWidget()) return false;
  const QWidget* area = host_->parentWidget();
  // mapTo() needs the area to be an ancestor of the surface.
  if (surface != area && !area->isAncestorOf(surface)) return false;
  const QPointF origin = surface->mapTo(area, QPoint(0, 0));
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(shape, Qt::IntersectClip);
  // Enlarged back and shifted so the picture lines up with the window: for a surface at (40, 20)
  // in an 800 by 600 area, the 200 by 150 image is drawn at (-40, -20), 800 by 600.
  painter.drawImage(QRectF(-origin, QSizeF(blurred_.size()) / kScale), blurred_);
  painter.restore();
  return true;
}

const BMBackdrop* BMBackdrop::of(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    if (auto* backdrop = at->findChild<BMBackdrop*>(QString(), Qt::FindDirectChildrenOnly)) return backdrop;
    if (at->isWindow()) break;
  }
  return nullptr;
}

}  // namespace bm
