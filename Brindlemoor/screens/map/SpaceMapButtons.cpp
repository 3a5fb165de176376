/*
 * Draws the space map's two button styles and the surface of its side panels. For a button,
 * surfacePath gives the outline, already scaled for a press, to both the painting and the shadow
 * underlay. Pressing, releasing and enabling therefore have to refresh the shadow as well as the
 * button. A press on a primary button also gives scale_ a new target, and paintEvent then asks for
 * one frame after another until the value settles.
 */
#include "screens/map/SpaceMapButtons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/BMMotion.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMText.h"
#include "kit/BMType.h"

namespace bm {

SpaceMapButton::SpaceMapButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  // Outline and colours are passed as functions, so they can be read afresh when the state
  // changes. The fade repeats the 0.45 opacity of paintEvent: a disabled primary button's shadow
  // drops from 0.2 to 0.09.
  shadow_ = new BMShadowUnderlay(
      this, [this] { return surfacePath(); },
      [this]() -> std::vector<BMShadow> {
        const BMEnvironment environment = renderContext::of(this);
        const double fade = isEnabled() ? 1 : 0.45;
        if (style_ == Style::primary)
          return {{withOpacity(BMPalette::accent().in(environment), 0.2 * fade), 6, {0, 3}}};
        return {{withOpacity(BMPalette::panelShadow().in(environment), fade), 1, {0, 1}}};
      });
  connect(this, &QAbstractButton::pressed, this, &SpaceMapButton::pressedChanged);
  connect(this, &QAbstractButton::released, this, &SpaceMapButton::pressedChanged);
}

QFont SpaceMapButton::labelFont() const {
  return style_ == Style::primary ? BMType::system(14, QFont::Bold) : BMType::system(13, QFont::Medium);
}

QSize SpaceMapButton::sizeHint() const {
  const double height = style_ == Style::primary ? 38 : 32;
  // The 24 is more than the 16 that paintEvent keeps free. A 100-point label gives a width of 124
  // and room for 108, so it is neither shrunk nor cut at the hinted width.
  const double width = textLineWidth(text(), labelFont(), style_ == Style::primary) + 24;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(height)};
}

// Lets several buttons share a narrow row; paintEvent cuts a label that no longer fits.
QSize SpaceMapButton::minimumSizeHint() const {
  return {40, sizeHint().height()};
}

// Scales about the centre: at 0.98 a 200-wide button becomes 196 wide, with 2 points gone from
// each side.
QPainterPath SpaceMapButton::surfacePath() const {
  const QRectF box = QRectF(rect());
  const double scale = scale_.value();
  const QPointF centre = box.center();
  QRectF scaled(0, 0, box.width() * scale, box.height() * scale);
  scaled.moveCenter(centre);
  return continuousRoundedRect(scaled, radius());
}

// Tests the unscaled outline, so a button that shrinks under a press does not slip away from a
// pointer near its edge. The cut-off corners do not count as hits.
bool SpaceMapButton::hitButton(const QPoint& position) const {
  return continuousRoundedRect(QRectF(rect()), radius()).contains(QPointF(position));
}

void SpaceMapButton::pressedChanged() {
  // A secondary button shows a press through its border, which paintEvent takes from isDown(), so
  // the repaint below is enough for it.
  if (style_ == Style::primary) {
    const BMEnvironment environment = renderContext::of(this);
    scale_.setTarget(isDown() ? 0.98 : 1.0, BMMotion::spring(), !environment.reduceMotion);
  }
  update();
  if (shadow_) shadow_->refresh();
}

void SpaceMapButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    update();
    if (shadow_) shadow_->refresh();
  }
  QAbstractButton::changeEvent(event);
}

void SpaceMapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment environment = renderContext::of(this);
  painter.setOpacity(isEnabled() ? 1 : 0.45);
  const QPainterPath surface = surfacePath();
  const QRectF box = surface.boundingRect();
  QFont font = labelFont();
  QString label = text();
  const bool primary = style_ == Style::primary;
  const double room = std::max(0.0, box.width() - 16);
  if (primary) {
    const QColor accent = BMPalette::accent().in(environment);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, blendedTowardWhite(accent, 0.08));
    fill.setColorAt(1, accent);
    painter.fillPath(surface, fill);
    strokeInside(painter, box, radius(), rgbColor(0xFFFFFF, 0.14), 1);
    // A long label first shrinks to 0.8, then is cut.
    const double natural = textLineWidth(label, font, true);
    if (natural > room) {
      // With room for 108, a label of 120 is scaled by 0.9 and fits. One of 160 would need 0.675,
      // stops at 0.8 with a width near 128, and is elided below.
      font.setPointSizeF(font.pointSizeF() * std::max(0.8, room / natural));
    }
  } else {
    painter.fillPath(surface, BMPalette::panelFill().in(environment));
    const double o = isDown() ? 0.2 : 0.13;
    strokeInside(painter, box, radius(), appearanceAdaptiveColor(environment.scheme, 0xFFFFFF, o, 0x1D1836, 0.9 * o),
                 1);
  }
  if (textLineWidth(label, font, primary) > room) label = QFontMetricsF(font).elidedText(label, Qt::ElideRight, room);
  const QColor ink = primary ? BMPalette::onAccent().in(environment) : BMPalette::ink().in(environment);
  const double width = textLineWidth(label, font, primary);
  const double height = textLineHeight(font);
  drawTextLine(painter, QPointF(box.center().x() - width / 2, box.center().y() - height / 2), label, font, ink,
               primary);
  // Each paint draws one step of the spring, so without this request the animation would stall
  // after the first.
  if (scale_.isMoving()) BMFrameClock::shared().requestFrame(this);
}

SpaceMapPanel::SpaceMapPanel(QWidget* parent) : QWidget(parent) {
  setContentsMargins(18, 18, 18, 18);
  setProperty(BMShadowUnderlay::hostProperty, true);
}

// Static, so the same surface can be drawn into another widget's painter; save and restore keep
// the render hint from leaking into it.
void SpaceMapPanel::paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(rect, 20), BMPalette::frost(0.06, 0.8).in(environment));
  strokeInside(painter, rect, 20, BMPalette::edge().in(environment), 1);
  painter.restore();
}

void SpaceMapPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), renderContext::of(this));
}

}  // namespace bm
