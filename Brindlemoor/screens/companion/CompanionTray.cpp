#include "screens/companion/CompanionTray.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "platform/qt/WindowCompositing.h"
#include "screens/companion/CompanionWords.h"

namespace bm {

QIcon companionTrayIcon(const QColor& ink) {
  QIcon icon;
  for (int side : {16, 22, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    // An open ring (a gap at the upper right) and two small squares in it.
    QPainterPath arc;
    const double gap = 51.95295746817391;
    // From the upper right, counter-clockwise over the top, round to three
    // o'clock.
    arc.arcMoveTo(QRectF(2.5, 2.5, 11, 11), gap);
    arc.arcTo(QRectF(2.5, 2.5, 11, 11), gap, 360 - gap);
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(12.3, 9.6, 2.2, 2.2), 0.5, 0.5);
    QColor faint = ink;
    faint.setAlphaF(ink.alphaF() * 0.7);
    p.setBrush(faint);
    p.drawRoundedRect(QRectF(12.7, 12.6, 1.5, 1.5), 0.4, 0.4);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QString companionTrayTooltip(const std::optional<QString>& freeText, bool showFree) {
  if (!freeText || !showFree) return CompanionWords::tr("Brindlemoor");
  return CompanionWords::tr("Brindlemoor, %1 free").arg(*freeText);
}

CompanionPopup::CompanionPopup(CompanionCenter& center, GrowthHistory& history, CompanionPopover::Actions actions,
                               QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  popover_ = new CompanionPopover(center, history, {}, std::move(actions));
  column->addWidget(popover_);
}

void CompanionPopup::showNear(const QRect& anchor) {
  translucent_ = desktopComposesWindows();
  adjustSize();
  const QPoint at = anchor.isEmpty() ? QCursor::pos() : anchor.center();
  QScreen* screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect room = screen ? screen->availableGeometry() : QRect(at, size());
  // Below a panel at the top, above one at the bottom.
  QPoint topLeft(at.x() - width() / 2, at.y() < room.center().y()
                                           ? (anchor.isEmpty() ? at.y() : anchor.bottom()) + 4
                                           : (anchor.isEmpty() ? at.y() : anchor.top()) - 4 - height());
  topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() - width())));
  topLeft.setY(std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() - height())));
  move(topLeft);
  show();
  raise();
  activateWindow();
  popover_->appeared();
}

void CompanionPopup::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (translucent_ && !environment.reduceTransparency) {
    // No blur behind windows here: a see-through panel keeps the rows legible
    // over any desktop, with the kit's glass over it.
    const QPainterPath shape = continuousRoundedRect(rect(), 20);
    p.fillPath(shape, withOpacity(BMPalette::panelSolid().in(environment), 0.86));
    BMGlassSurface::paint(p, shape, rect(), std::nullopt, false, environment);
    return;
  }
  QPainterPath shape;
  // Without a compositor what the window leaves clear shows black, so the
  // panel fills it to the corners.
  const double radius = translucent_ ? 20 : 0;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  if (!translucent_) p.fillRect(rect(), BMPalette::panelSolid().in(environment));
  p.fillPath(shape, BMPalette::panelSolid().in(environment));
  p.setPen(QPen(BMPalette::panelStroke().in(environment), 1));
  p.drawPath(shape);
}

}  // namespace bm
