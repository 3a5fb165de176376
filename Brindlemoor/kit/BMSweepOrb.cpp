/*
 * Draws and drives a round button inside a progress ring, painted around the widget's centre. Two
 * animated values hold its motion: arc_ for the ring's fill and scale_ for the shrink while held.
 * setProgress and pressedChanged give them targets, and paintEvent reads their current values and
 * asks the frame clock for another frame while either one moves. The shadow underlay takes its
 * outline from faceShape, so it has to be updated along with the face.
 */
#include "kit/BMSweepOrb.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/KitGeometry.h"

namespace bm {

// arc_ starts at the fraction of the given progress, so the first drawing shows it without a
// sweep.
BMSweepOrb::BMSweepOrb(const QString& title, double diameter, std::optional<double> progress, QWidget* parent)
    : QAbstractButton(parent),
      diameter_(diameter),
      progress_(progress),
      arc_(progress ? orbArcFraction(*progress) : 0) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(sizeHint());
  shadow_ = new BMShadowUnderlay(
      this, [this] { return faceShape(); },
      [this] {
        const BMEnvironment environment = renderContext::of(this);
        // The same halving as the painter's opacity in paintEvent; change both together, or a
        // disabled orb and its shadow fade differently.
        const double fade = isEnabled() ? 1.0 : 0.5;
        const QColor accent = BMPalette::accent().in(environment);
        return std::vector<BMShadow>{{withOpacity(accent, 0.1 * fade), 1, {0, 1}},
                                     {withOpacity(accent, 0.16 * fade), 16, {0, 8}}};
      });
  connect(this, &QAbstractButton::pressed, this, &BMSweepOrb::pressedChanged);
  connect(this, &QAbstractButton::released, this, &BMSweepOrb::pressedChanged);
}

QSize BMSweepOrb::sizeHint() const {
  // The ring's line lies 5 outside the face and half its pen adds 1.5, so 8 on each side leaves
  // room. A diameter of 120 gives a side of 136, and the ring ends 66.5 from the centre.
  const int side = static_cast<int>(std::ceil(diameter_ + 16));
  return {side, side};
}

void BMSweepOrb::setProgress(std::optional<double> progress) {
  // Worked out before progress_ is overwritten: a ring that appears anew jumps to its value
  // instead of sweeping from the one arc_ last held.
  const bool animated = progress && progress_ && isVisible() && !renderContext::of(this).snapshotMode;
  progress_ = progress;
  if (progress) arc_.setTarget(orbArcFraction(*progress), BMMotion::standard(), animated);
  update();
}

QPainterPath BMSweepOrb::faceShape() const {
  const QPointF centre = QRectF(rect()).center();
  const double radius = diameter_ / 2 * scale();
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

bool BMSweepOrb::hitButton(const QPoint& position) const {
  const QPointF offset = QPointF(position) - QRectF(rect()).center();
  // Measured at the unscaled size, so the shrink while held does not pull the edge away from under
  // the pointer.
  return std::hypot(offset.x(), offset.y()) <= (diameter_ + 16) / 2;
}

void BMSweepOrb::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    update();
    shadow_->update();
  }
  QAbstractButton::changeEvent(event);
}

void BMSweepOrb::pressedChanged() {
  scale_.setTarget(isDown() ? 0.95 : 1.0, BMMotion::spring(), isVisible() && !renderContext::of(this).snapshotMode);
  update();
  shadow_->update();
}

void BMSweepOrb::paintEvent(QPaintEvent*) {
  const BMEnvironment environment = renderContext::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? 1.0 : 0.5);
  const QPointF centre = QRectF(rect()).center();
  painter.translate(centre);
  painter.scale(scale(), scale());
  if (scale_.isMoving() || arc_.isMoving()) {
    BMFrameClock::shared().requestFrame(this);
    // The shadow's outline depends on the scale too, so it has to follow the face frame by frame.
    shadow_->update();
  }
  const QColor accent = BMPalette::accent().in(environment);
  const double ringRadius = (diameter_ + 10) / 2;
  const QRectF ring(-ringRadius, -ringRadius, 2 * ringRadius, 2 * ringRadius);
  painter.setPen(QPen(withOpacity(accent, 0.12), 3, Qt::SolidLine, Qt::FlatCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(ring);
  if (progress_) {
    QPainterPath arc;
    arc.arcMoveTo(ring, 90);
    // Qt counts angles counter-clockwise from 3 o'clock: 90 is the top and the minus turns
    // clockwise, so a value of 0.25 ends at 3 o'clock.
    arc.arcTo(ring, 90, -arc_.value() * 360);
    painter.strokePath(arc, QPen(accent, 3, Qt::SolidLine, Qt::RoundCap));
  }

  const double r = diameter_ / 2;
  const QRectF face(-r, -r, diameter_, diameter_);
  QLinearGradient body(face.topLeft(), face.bottomLeft());
  body.setColorAt(0, BMPalette::highlight().in(environment));
  body.setColorAt(1, BMPalette::orbShade().in(environment));
  painter.setPen(Qt::NoPen);
  painter.setBrush(body);
  painter.drawEllipse(face);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(accent, 0.22), 1));
  // Half a unit inside, so that the 1-wide pen ends on the face's edge.
  painter.drawEllipse(face.adjusted(0.5, 0.5, -0.5, -0.5));
  // The sheen: a bright line along the upper half that fades by the middle.
  QLinearGradient sheen(face.topLeft(), QPointF(face.left(), 0));
  sheen.setColorAt(0, rgbColor(0xFFFFFF, 0.7));
  sheen.setColorAt(1, rgbColor(0xFFFFFF, 0));
  painter.setPen(QPen(QBrush(sheen), 1));
  painter.drawEllipse(face.adjusted(2, 2, -2, -2));

  const QFont font = BMType::system(diameter_ * 0.18, QFont::DemiBold);
  const double width = textLineWidth(text(), font);
  drawTextLine(painter, QPointF(-width / 2, -textLineHeight(font) / 2), text(), font, BMPalette::orbInk());
}

}  // namespace bm
