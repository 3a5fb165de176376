/*
 * Turns a path into a blurred alpha mask, caches it, and draws it tinted and offset as a shadow.
 * On a cache miss makeMask cuts long uniform stretches out of the shape, blurs the smaller rest
 * and records the cuts; paintShadows later stretches one mask line back over each cut.
 * blurredImage runs the same box blur over the channels of an image. BMShadowUnderlay paints such
 * shadows behind a target widget and re-places itself from the events it filters on the target and
 * its ancestors. The cache is one static object without a lock, so paintShadows must stay on one
 * thread.
 */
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
      // Results go to a side buffer because the sum still has to subtract the old values behind
      // the current position.
      line[static_cast<size_t>(i)] = sum * scale;
      const int add = i + radius + 1, drop = i - radius;
      if (add < length) sum += at(add);
      if (drop >= 0) sum -= at(drop);
    }
    for (int i = 0; i < length; ++i) at(i) = line[static_cast<size_t>(i)];
  }
}

int blurRadius(double sigma) {
  // Box width for three passes: sqrt(12 σ² / 3 + 1).
  return std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
}

int blurMargin(double sigma) {
  // Three deviations hold nearly all of a Gaussian; sigma 15 gives 45 + 2 = 47 pixels on each
  // side.
  return static_cast<int>(std::ceil(sigma * 3)) + 2;
}

QImage blurredMask(const QPainterPath& shape, double blur, QPoint& origin) {
  const double sigma = blur / 2;
  const int margin = blurMargin(sigma);
  // The mask is the shape's bounds grown by the margin, in whole pixels. Its top left corner goes
  // back through `origin`, in the path's coordinates, so the caller can place the mask against the
  // shape.
  const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-margin, -margin, margin, margin);
  origin = bounds.topLeft();
  QImage mask(bounds.size(), QImage::Format_Alpha8);
  mask.fill(0);
  {
    // The inner block ends this painter before the pixels are read or the image is returned.
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-bounds.topLeft());
    painter.fillPath(shape, Qt::black);
  }
  // A blur of 0.5 or less keeps the plain antialiased shape, since even the smallest box radius of
  // 1 would soften it more than asked.
  if (sigma <= 0.25) return mask;
  const int w = mask.width(), h = mask.height();
  std::vector<float> data(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const uchar* row = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) data[static_cast<size_t>(y) * w + x] = row[x] / 255.0f;
  }
  const int radius = blurRadius(sigma);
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

// A stretch of a long shape where every row (or column) is alike: it is
// blurred collapsed and its one pure mask line drawn stretched back, so a
// list-tall panel costs a mask of a few hundred lines.
struct Band {
  int line = 0;     // the stretched line (shape coordinates until masked)
  int removed = 0;  // whole pixels taken out after it
};

double along(const QPainterPath::Element& element, bool vertical) {
  return vertical ? element.y : element.x;
}

double across(const QPainterPath::Element& element, bool vertical) {
  return vertical ? element.x : element.y;
}

// Finds the longest stretch between vertex lines (rows when `vertical`)
// crossed only by straight lines along it, and collapses it in `shape`.
Band collapseBand(QPainterPath& shape, int reach, bool vertical) {
  // Control points of curves are elements too, so a gap between sorted stops is free of curve
  // points as well as corners.
  const int count = shape.elementCount();
  std::vector<double> stops;
  stops.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) stops.push_back(along(shape.elementAt(i), vertical));
  std::sort(stops.begin(), stops.end());
  double low = 0, high = 0;
  for (size_t i = 1; i < stops.size(); ++i)
    if (stops[i] - stops[i - 1] > high - low) low = stops[i - 1], high = stops[i];
  // Lines [first, last) hold no vertex; 2·reach + 1 of them keep one pure
  // blurred line in the middle.
  const int first = static_cast<int>(std::ceil(low)), last = static_cast<int>(std::floor(high));
  const int kept = 2 * reach + 1;
  const int removed = last - first - kept;
  // A short gap is not worth the extra drawing. The default Band, with removed at 0, is the mark
  // for "not collapsed" that slices and paintShadows test.
  if (removed < 16) return {};
  // No vertex lies inside the gap, so an edge that enters it must span all of it; testing the end
  // points is enough.
  auto straddles = [&](double a, double b) { return std::min(a, b) <= low && std::max(a, b) >= high; };
  int start = 0;
  for (int i = 0; i <= count; ++i) {
    if (i == count || shape.elementAt(i).isMoveTo()) {
      // A fill closes every subpath: its closing line must not slant across.
      if (i > start) {
        const auto from = shape.elementAt(i - 1), to = shape.elementAt(start);
        if (straddles(along(from, vertical), along(to, vertical)) && across(from, vertical) != across(to, vertical))
          return {};
      }
      start = i;
      continue;
    }
    const auto from = shape.elementAt(i - 1), to = shape.elementAt(i);
    if (!straddles(along(from, vertical), along(to, vertical))) continue;
    // A curve or a slanted line across the gap would make its lines differ from each other, and
    // one stretched line could not stand for them.
    if (!to.isLineTo() || across(from, vertical) != across(to, vertical)) return {};
  }
  // The shape changes only after all edges have passed, so each early return above leaves it
  // untouched. Elements at or beyond the far side of the gap then move back by the removed length.
  for (int i = 0; i < count; ++i) {
    const auto element = shape.elementAt(i);
    if (along(element, vertical) < high) continue;
    if (vertical)
      shape.setElementPositionAt(i, element.x, element.y - removed);
    else
      shape.setElementPositionAt(i, element.x - removed, element.y);
  }
  return {first + reach, removed};
}

QString shapeKey(const QPainterPath& shape, double blur) {
  // Positions are taken relative to the bounds, so a shape that only moved finds its mask again.
  // Two decimals absorb tiny differences in the coordinates.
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
  Band rows, columns;
  // The mask in the colour last asked for: a shadow drawn again (a frame of
  // an animation, a repaint) is not tinted again.
  QImage tinted;
  QRgb tint = 0;
};

QCache<QString, CachedMask>& maskCache() {
  static QCache<QString, CachedMask> cache(64 * 1024 * 1024);
  return cache;
}

CachedMask* makeMask(const QPainterPath& shape, double blur) {
  const double sigma = blur / 2;
  const int margin = blurMargin(sigma);
  // The pure line must lie out of reach of both gap ends, so this takes the larger of the margin
  // and the full spread of three box passes. For sigma 15 these are 47 and 3 · 15 = 45.
  const int reach = std::max(margin, sigma <= 0.25 ? 0 : 3 * blurRadius(sigma));
  QPainterPath local = shape.translated(-shape.boundingRect().topLeft());
  // The second call works on the shape the first has shortened; each moves points along its own
  // axis only, so the two cuts do not disturb each other.
  Band rows = collapseBand(local, reach, true);
  Band columns = collapseBand(local, reach, false);
  QPoint origin;
  QImage mask = blurredMask(local, blur, origin);
  rows.line -= origin.y();
  columns.line -= origin.x();
  // The caller owns the result until it hands it to the cache.
  return new CachedMask{mask, QPointF(origin), rows, columns, {}, 0};
}

// One axis of the nine-slice: source and target spans (mask coordinates).
struct Slice {
  int source, sourceLength, target, targetLength;
};

std::vector<Slice> slices(const Band& band, int length) {
  if (band.removed == 0) return {{0, length, 0, length}};
  return {{0, band.line, 0, band.line},
          {band.line, 1, band.line, band.removed + 1},
          {band.line + 1, length - band.line - 1, band.line + band.removed + 1, length - band.line - 1}};
}

}  // namespace

QImage blurredImage(const QImage& image, double blur) {
  // Premultiplied pixels let each channel be blurred on its own: transparent pixels weigh nothing,
  // so their colour cannot bleed into the edges.
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const double sigma = blur / 2;
  if (sigma <= 0.25 || result.isNull()) return result;
  const int w = result.width(), h = result.height(), radius = blurRadius(sigma);
  std::vector<float> data(static_cast<size_t>(w) * h);
  for (int channel = 0; channel < 4; ++channel) {
    const int shift = 8 * channel;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(result.constScanLine(y));
      for (int x = 0; x < w; ++x) data[static_cast<size_t>(y) * w + x] = static_cast<float>((row[x] >> shift) & 0xFF);
    }
    for (int pass = 0; pass < 3; ++pass) {
      boxBlurPass(data, w, h, radius, true);
      boxBlurPass(data, w, h, radius, false);
    }
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const auto value = static_cast<QRgb>(std::clamp(data[static_cast<size_t>(y) * w + x] + 0.5f, 0.0f, 255.0f));
        // Only the current channel's byte is replaced. The other three must stay as they are,
        // because later rounds still read them as their input.
        row[x] = (row[x] & ~(QRgb(0xFF) << shift)) | (value << shift);
      }
    }
  }
  return result;
}

void paintShadows(QPainter& painter, const QPainterPath& shape, const std::vector<BMShadow>& shadows) {
  const QRectF bounds = shape.boundingRect();
  if (bounds.isEmpty()) return;
  for (const BMShadow& shadow : shadows) {
    if (shadow.color.alpha() == 0) continue;
    const QString key = shapeKey(shape, shadow.blur);
    CachedMask* cached = maskCache().object(key);
    if (!cached) {
      cached = makeMask(shape, shadow.blur);
      const qsizetype cost = std::max<qsizetype>(1, 2 * cached->mask.sizeInBytes());
      // The cache owns the mask from here on. When the cost exceeds the whole limit, insert
      // deletes the object at once and returns false, so the old pointer must not be used; the
      // fresh lookup below follows the same rule.
      if (!maskCache().insert(key, cached, cost)) continue;
      cached = maskCache().object(key);
      if (!cached) continue;
    }
    const QImage& mask = cached->mask;
    // An entry holds one tint. Two shadows with the same shape and blur but different colours
    // share the entry and tint it anew at each change.
    if (cached->tinted.isNull() || cached->tint != shadow.color.rgba()) {
      cached->tinted = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
      cached->tinted.fill(shadow.color);
      QPainter tint(&cached->tinted);
      // DestinationIn keeps the filled colour in proportion to the mask's alpha, which gives
      // colour times coverage.
      tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      tint.drawImage(0, 0, mask);
      cached->tint = shadow.color.rgba();
    }
    const QImage& tinted = cached->tinted;
    const QPointF at = bounds.topLeft() + cached->origin + shadow.offset;
    if (cached->rows.removed == 0 && cached->columns.removed == 0) {
      painter.drawImage(at, tinted);
      continue;
    }
    // A null rectangle stands for "no clip", and then all pieces are drawn. With a clip, pieces
    // outside it are skipped, which saves work on tall panels that are partly scrolled away.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    for (const Slice& row : slices(cached->rows, mask.height()))
      for (const Slice& column : slices(cached->columns, mask.width())) {
        const QRectF target(at.x() + column.target, at.y() + row.target, column.targetLength, row.targetLength);
        if (target.isEmpty() || (!clip.isNull() && !clip.intersects(target))) continue;
        const QRectF source(column.source, row.source, column.sourceLength, row.sourceLength);
        // Pieces of equal size are drawn one to one; only the lines standing in for a removed
        // stretch are scaled.
        if (source.size() == target.size())
          painter.drawImage(target.topLeft(), tinted, source);
        else
          painter.drawImage(target, tinted, source);
      }
  }
}

BMShadowUnderlay::BMShadowUnderlay(QWidget* target, ShapeProvider shape, ShadowProvider shadows)
    : QWidget(nullptr), target_(target), shape_(std::move(shape)), shadows_(std::move(shadows)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // The underlay is no child of the target, so nothing else would remove it when the target is
  // destroyed while the host lives on.
  connect(target, &QObject::destroyed, this, &QObject::deleteLater);
  // Until it has a host, the target itself says when it gets one.
  target->installEventFilter(this);
  watched_.emplace_back(target);
  refresh();
}

QWidget* BMShadowUnderlay::findHost() const {
  if (!target_) return nullptr;
  // The search starts at the parent, so a target that is a shadow host itself still gets its
  // underlay in an ancestor. Without a parent the result is null, and refresh hides the underlay.
  QWidget* host = target_->parentWidget();
  while (host && !host->isWindow() && !host->property(hostProperty).toBool()) host = host->parentWidget();
  return host;
}

void BMShadowUnderlay::watchChain() {
  for (const QPointer<QWidget>& widget : watched_)
    if (widget) widget->removeEventFilter(this);
  watched_.clear();
  QWidget* host = parentWidget();
  // Ancestors between target and host are watched too: when one of them moves, the target shifts
  // within the host but gets no Move event of its own.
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
  // The blur's 1.5 is three deviations of half the radius. A blur of 30 with offset (0, 14)
  // reaches 45 + 2 + 14 = 61, used on all four sides.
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
    // setParent hides the widget, so the setVisible call further down is needed to bring it back.
    // The filters depend on the new parent and are renewed after it.
    setParent(host);
    watchChain();
  }
  // stackUnder works only between siblings, so this climbs to the target's ancestor that is a
  // direct child of the host. The loop ends because findHost picked the host from this same chain.
  QWidget* branch = target_;
  while (branch->parentWidget() != host) branch = branch->parentWidget();
  stackUnder(branch);
  const int margin = static_cast<int>(reach());
  // The target's top left corner as seen from the underlay; paintEvent shifts by it so that shapes
  // can be given in the target's coordinates.
  targetOffset_ = QPoint(margin, margin);
  const QPoint origin = target_->mapTo(host, QPoint(0, 0));
  setGeometry(QRect(origin - targetOffset_, target_->size() + QSize(2 * margin, 2 * margin)));
  // isVisibleTo asks whether the target would show if the host did, so the answer is right even
  // before the window opens.
  setVisible(target_->isVisibleTo(host) && margin > 0);
  update();
}

bool BMShadowUnderlay::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // A widget hidden before its window was first shown gets no Hide event,
    // only this one: its shadow must go all the same.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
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
