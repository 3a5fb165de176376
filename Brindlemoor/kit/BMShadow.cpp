#include "kit/BMShadow.h"

#include <QCache>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace bm {

namespace {

// Three box blurs approximate a Gaussian of deviation sigma.
void boxBlurPass(std::vector<float>& data, int width, int height, int radius, bool horizontal) {
  if (radius <= 0) return;
  std::vector<float> line(static_cast<size_t>(std::max(width, height)));
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return horizontal ? data[static_cast<size_t>(l) * width + i] : data[static_cast<size_t>(i) * width + l];
    };
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(i) : 0.0f;
    for (int i = 0; i < length; ++i) {
      line[static_cast<size_t>(i)] = sum * scale;
      const int add = i + radius + 1, drop = i - radius;
      if (add < length) sum += at(add);
      if (drop >= 0) sum -= at(drop);
    }
    for (int i = 0; i < length; ++i) at(i) = line[static_cast<size_t>(i)];
  }
}

QImage blurredMask(const QPainterPath& shape, double blur, QPoint& origin) {
  const double sigma = blur / 2;
  const int margin = static_cast<int>(std::ceil(sigma * 3)) + 2;
  const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
  origin = bounds.topLeft();
  QImage mask(bounds.size(), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-bounds.topLeft());
    painter.fillPath(shape, Qt::black);
  }
  if (sigma <= 0.25) return mask;
  const int w = mask.width(), h = mask.height();
  std::vector<float> data(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) data[static_cast<size_t>(y) * w + x] = row[x] / 255.0f;
  }
  // Box width for three passes: sqrt(12 σ² / 3 + 1).
  const int radius = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlurPass(data, w, h, radius, true);
    boxBlurPass(data, w, h, radius, false);
  }
  for (int y = 0; y < h; ++y) {
    uchar* row = mask.scanLine(y);
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<uchar>(std::clamp(data[static_cast<size_t>(y) * w + x] * 255.0f + 0.5f, 0.0f, 255.0f));
  }
  return mask;
}

QString shapeKey(const QPainterPath& shape, double blur) {
  const QRectF bounds = shape.boundingRect();
  QString key = QString::number(blur, 'f', 2);
  for (int i = 0; i < shape.elementCount(); ++i) {
    const QPainterPath::Element element = shape.elementAt(i);
    key += QString(";%1,%2").arg(element.x - bounds.left(), 0, 'f', 2).arg(element.y - bounds.top(), 0, 'f', 2);
  }
  return key;
}

struct CachedMask {
  QImage mask;
  QPointF origin;  // relative to the shape's bounding rect
};

QCache<QString, CachedMask>& maskCache() {
  static QCache<QString, CachedMask> cache(64 * 1024 * 1024);
  return cache;
}

}  // namespace

void paintShadows(QPainter& painter, const QPainterPath& shape, const std::vector<BMShadow>& shadows) {
  const QRectF bounds = shape.boundingRect();
  if (bounds.isEmpty()) return;
  for (const BMShadow& shadow : shadows) {
    if (shadow.color.alpha() == 0) continue;
    const QString key = shapeKey(shape, shadow.blur);
    CachedMask* cached = maskCache().object(key);
    if (!cached) {
      QPoint origin;
      const QPainterPath local = shape.translated(-bounds.topLeft());
      QImage mask = blurredMask(local, shadow.blur, origin);
      cached = new CachedMask{mask, QPointF(origin)};
      const qsizetype cost = std::max<qsizetype>(1, mask.sizeInBytes());
      if (!maskCache().insert(key, cached, cost)) continue;
      cached = maskCache().object(key);
      if (!cached) continue;
    }
    QImage tinted(cached->mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(shadow.color);
    {
      QPainter tint(&tinted);
      tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      tint.drawImage(0, 0, cached->mask);
    }
    painter.drawImage(bounds.topLeft() + cached->origin + shadow.offset, tinted);
  }
}

BMShadowUnderlay::BMShadowUnderlay(QWidget* target, ShapeProvider shape, ShadowProvider shadows)
    : QWidget(nullptr), target_(target), shape_(std::move(shape)), shadows_(std::move(shadows)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  connect(target, &QObject::destroyed, this, &QObject::deleteLater);
  // Until it has a host, the target itself says when it gets one.
  target->installEventFilter(this);
  watched_.emplace_back(target);
  refresh();
}

QWidget* BMShadowUnderlay::findHost() const {
  if (!target_) return nullptr;
  QWidget* host = target_->parentWidget();
  while (host && !host->isWindow() && !host->property(hostProperty).toBool()) host = host->parentWidget();
  return host;
}

void BMShadowUnderlay::watchChain() {
  for (const QPointer<QWidget>& widget : watched_)
    if (widget) widget->removeEventFilter(this);
  watched_.clear();
  QWidget* host = parentWidget();
  for (QWidget* at = target_; at && at != host; at = at->parentWidget()) {
    at->installEventFilter(this);
    watched_.emplace_back(at);
  }
}

void BMShadowUnderlay::setSurface(SurfacePainter painter, double overhang) {
  surface_ = std::move(painter);
  overhang_ = overhang;
  refresh();
}

double BMShadowUnderlay::reach() const {
  double furthest = overhang_ + (surface_ ? 1 : 0);
  for (const BMShadow& shadow : shadows_())
    furthest =
        std::max(furthest, shadow.blur * 1.5 + 2 + std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
  return std::ceil(furthest);
}

void BMShadowUnderlay::refresh() {
  if (!target_) return;
  QWidget* host = findHost();
  if (!host) {
    hide();
    return;
  }
  if (parentWidget() != host) {
    setParent(host);
    watchChain();
  }
  QWidget* branch = target_;
  while (branch->parentWidget() != host) branch = branch->parentWidget();
  stackUnder(branch);
  const int margin = static_cast<int>(reach());
  targetOffset_ = QPoint(margin, margin);
  const QPoint origin = target_->mapTo(host, QPoint(0, 0));
  setGeometry(QRect(origin - targetOffset_, target_->size() + QSize(2 * margin, 2 * margin)));
  setVisible(target_->isVisibleTo(host) && margin > 0);
  update();
}

bool BMShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      refresh();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void BMShadowUnderlay::paintEvent(QPaintEvent*) {
  if (!target_) return;
  QPainter painter(this);
  painter.translate(targetOffset_);
  paintShadows(painter, shape_(), shadows_());
  if (surface_) surface_(painter);
}

}  // namespace bm
