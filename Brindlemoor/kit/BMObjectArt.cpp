/*
 * Draws named SVG pictures from the compiled-in resources, centred and in proportion. Each paint
 * looks up a renderer by name, which is parsed on first use and then reused by all views. The
 * cache has no lock, so painting must stay on one thread.
 */
#include "kit/BMObjectArt.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initArtResources() {
  Q_INIT_RESOURCE(art);
}

namespace bm {
namespace {

QString resourcePath(const QString& name) {
  return ":/art/" + name + ".svg";
}

// One parsed picture per name, kept for the life of the process (two small
// files).
QSvgRenderer* renderer(const QString& name) {
  // Registers the resources once, before the first lookup; the comma expression only gives the
  // static a value to hold.
  static const bool ready = (initArtResources(), true);
  (void)ready;
  static QHash<QString, std::shared_ptr<QSvgRenderer>> loaded;
  auto found = loaded.find(name);
  if (found == loaded.end()) {
    // A missing file is stored as null, so its name is not searched for again.
    auto made = QFile::exists(resourcePath(name)) ? std::make_shared<QSvgRenderer>(resourcePath(name)) : nullptr;
    found = loaded.insert(name, made);
  }
  return found.value() && found.value()->isValid() ? found.value().get() : nullptr;
}

}  // namespace

void BMObjectArt::paint(QPainter& painter, const QRectF& box, const QString& name) {
  QSvgRenderer* svg = renderer(name);
  if (!svg) return;
  // A 200 × 100 picture in a 64 × 64 box becomes 64 × 32, with 16 free above and below.
  const QSizeF size = QSizeF(svg->defaultSize()).scaled(box.size(), Qt::KeepAspectRatio);
  const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                      size.height());
  svg->render(&painter, target);
}

BMObjectArtView::BMObjectArtView(QString name, int side, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), side_(side) {
  setFixedSize(side, side);
  setAccessibleName({});
  setFocusPolicy(Qt::NoFocus);
}

void BMObjectArtView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  BMObjectArt::paint(painter, rect(), name_);
}

}  // namespace bm
