/*
 * Paints a named SVG from the compiled-in map resources into a fixed square that lets mouse events
 * through. The resource path is worked out from the name at each paint, so a new name needs just a
 * repaint.
 */
#include "screens/map/SpaceMapArtwork.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

// Stays outside the namespace because Q_INIT_RESOURCE declares a global function and cannot be
// used inside one.
static void initialiseMapResources() {
  Q_INIT_RESOURCE(map);
}

namespace bm {

namespace {

QString resourcePath(const QString& name) {
  static const bool initialised = [] {
    initialiseMapResources();
    return true;
  }();
  (void)initialised;
  return QStringLiteral(":/map/") + name + QStringLiteral(".svg");
}

}  // namespace

SpaceMapArtwork::SpaceMapArtwork(const QString& name, double side, QWidget* parent)
    : QWidget(parent), name_(name), side_(side) {
  setFixedSize(sizeHint());
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SpaceMapArtwork::exists(const QString& name) {
  return QFile::exists(resourcePath(name));
}

void SpaceMapArtwork::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  update();
}

QSize SpaceMapArtwork::sizeHint() const {
  const int side = static_cast<int>(std::ceil(side_));
  return {side, side};
}

void SpaceMapArtwork::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QSvgRenderer renderer(resourcePath(name_));
  // A name with no matching resource leaves the square blank.
  if (!renderer.isValid()) return;
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  renderer.render(&painter, QRectF(rect()));
}

}  // namespace bm
