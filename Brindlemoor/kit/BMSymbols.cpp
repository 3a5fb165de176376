/*
 * Turns a symbol name into a tinted image and paints it, alone or on a badge. paint asks image for
 * the glyph; on a cache miss, image has renderer load the SVG from the resources with the stroke
 * width set for the weight, then colours the result. Parsed SVGs and finished images sit in two
 * static caches without a lock, so calls have to stay on one thread. The widgets hold a name, a
 * size, a weight and colours, and hand them to these functions when painted.
 */
#include "kit/BMSymbols.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function and has to be used at
// global scope.
static void initSymbolResources() {
  Q_INIT_RESOURCE(symbols);
}

namespace bm {

namespace {

// The static's initialiser runs at the first call and not again. Functions that read the resources
// from outside call this before they look anything up.
void ensureResources() {
  static const bool done = [] {
    initSymbolResources();
    return true;
  }();
  (void)done;
}

// Stroke width in the 24-unit grid for a weight; small sizes get a little
// more so they stay legible, as a font's optical sizes do.
double strokeWidth(QFont::Weight weight, double pointSize) {
  double width = 1.9;
  if (weight >= QFont::Bold)
    width = 2.75;
  else if (weight >= QFont::DemiBold)
    width = 2.4;
  else if (weight >= QFont::Medium)
    width = 2.15;
  // DemiBold at 10 points gives 2.4 + 0.35 = 2.75, the width Bold has from 11 points up.
  if (pointSize < 11) width += 0.35;
  return width;
}

QByteArray svgSource(const QString& name) {
  QFile file(":/symbols/" + name + ".svg");
  // The empty result is how renderer learns that there is no such symbol.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The cache owns the renderer, so the pointer is for immediate use: a later insert may evict and
// delete it. A missing or invalid SVG gives null and is not remembered, so the next call tries
// again.
QSvgRenderer* renderer(const QString& name, double stroke) {
  static QCache<QString, QSvgRenderer> cache(200);
  const QString key = name + "@" + QString::number(stroke, 'f', 2);
  if (QSvgRenderer* found = cache.object(key)) return found;
  QByteArray source = svgSource(name);
  if (source.isEmpty()) return nullptr;
  // Replaces this exact attribute; a stroke given another width in the SVG keeps it.
  source.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(stroke, 'f', 2) + "\"");
  auto* made = new QSvgRenderer(source);
  if (!made->isValid()) {
    delete made;
    return nullptr;
  }
  cache.insert(key, made);
  return cache.object(key);
}

}  // namespace

namespace BMSymbols {

bool exists(const QString& name) {
  ensureResources();
  return QFile::exists(":/symbols/" + name + ".svg");
}

QStringList names() {
  ensureResources();
  QStringList list;
  for (const QString& file : QDir(":/symbols").entryList({"*.svg"}, QDir::Files, QDir::Name)) list << file.chopped(4);
  return list;
}

double side(double pointSize) {
  return pointSize * 1.2;
}

QImage image(const QString& name, double pointSize, QFont::Weight weight, const QColor& color,
             double devicePixelRatio) {
  ensureResources();
  static QCache<QString, QImage> cache(400);
  const QString key = QString("%1|%2|%3|%4|%5")
                          .arg(name)
                          .arg(pointSize)
                          .arg(static_cast<int>(weight))
                          .arg(color.rgba(), 0, 16)
                          .arg(devicePixelRatio);
  if (QImage* found = cache.object(key)) return *found;
  QSvgRenderer* svg = renderer(name, strokeWidth(weight, pointSize));
  if (!svg) return {};
  // Rounded up to whole pixels, and at least one: 15 points at a ratio of 2 give 18 * 2 = 36.
  const int pixels = std::max(1, static_cast<int>(std::ceil(side(pointSize) * devicePixelRatio)));
  QImage made(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  made.fill(Qt::transparent);
  {
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    svg->render(&painter, QRectF(0, 0, pixels, pixels));
    // SourceIn keeps the coverage just drawn and swaps in the colour, so the SVG's own colours do
    // not show.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(made.rect(), color);
  }
  // Set after the drawing, which works in raw pixels; set earlier, the painter would scale its
  // coordinates by the ratio.
  made.setDevicePixelRatio(devicePixelRatio);
  cache.insert(key, new QImage(made));
  return made;
}

void paint(QPainter& painter, const QRectF& box, const QString& name, double pointSize, QFont::Weight weight,
           const QColor& color) {
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage glyph = image(name, pointSize, weight, color, ratio);
  if (glyph.isNull()) return;
  const double s = side(pointSize);
  const QRectF target(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
  painter.save();
  // The image may be a little larger than its target because its side was rounded up: 11 points at
  // a ratio of 1 put 14 pixels into 13.2.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, glyph);
  painter.restore();
}

void paintBadge(QPainter& painter, const QPainterPath& shape, const QColor& fill, const QString& name, double pointSize,
                QFont::Weight weight, const QColor& color, double symbolScale, double symbolOpacity) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape, fill);
  const QRectF box = shape.boundingRect();
  // Scales about the box's centre. This comes after the fill, so the scale and the opacity touch
  // the symbol and not the badge's shape.
  painter.translate(box.center());
  painter.scale(symbolScale, symbolScale);
  painter.translate(-box.center());
  painter.setOpacity(painter.opacity() * symbolOpacity);
  paint(painter, box, name, pointSize, weight, color);
  painter.restore();
}

}  // namespace BMSymbols

BMSymbolView::BMSymbolView(QString name, double pointSize, QFont::Weight weight, BMAdaptiveColor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pointSize_(pointSize), weight_(weight), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BMSymbolView::setName(const QString& name) {
  if (name == name_) return;
  // The size hint depends on the point size alone, so a new name needs a repaint but no new
  // layout.
  name_ = name;
  update();
}

void BMSymbolView::setColor(const BMAdaptiveColor& color) {
  color_ = color;
  update();
}

QSize BMSymbolView::sizeHint() const {
  const int s = static_cast<int>(std::ceil(BMSymbols::side(pointSize_)));
  return {s, s};
}

void BMSymbolView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMSymbols::paint(painter, rect(), name_, pointSize_, weight_, color_.in(this));
}

BMSymbolBadge::BMSymbolBadge(double diameter, BMAdaptiveColor fill, QString name, double pointSize,
                             QFont::Weight weight, BMAdaptiveColor color, QWidget* parent)
    : QWidget(parent), fill_(fill), name_(std::move(name)), pointSize_(pointSize), weight_(weight), color_(color) {
  const int side = static_cast<int>(std::ceil(diameter));
  setFixedSize(side, side);
}

void BMSymbolBadge::setName(const QString& name) {
  name_ = name;
  update();
}

void BMSymbolBadge::setProgress(std::function<double()> progress) {
  progress_ = std::move(progress);
  update();
}

void BMSymbolBadge::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  // Without a function the badge counts as complete. Halfway, at 0.5, the symbol has scale 0.6 +
  // 0.4 * 0.5 = 0.8 and opacity 0.5.
  const double progress = progress_ ? progress_() : 1;
  QPainter painter(this);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  BMSymbols::paintBadge(painter, circle, fill_.in(environment), name_, pointSize_, weight_, color_.in(environment),
                        0.6 + 0.4 * progress, progress);
  if (progress < 1) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
