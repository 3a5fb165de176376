/*
 * Draws empty rings with a gradient sweeping over them. showEvent notes the start time and whether
 * motion is allowed; paintEvent turns the elapsed time into an angle, passes it to the static
 * paint and requests the next frame while the sweep turns. The static functions take all they need
 * as arguments and work without a widget.
 */
#include "screens/map/SunburstSkeleton.h"

#include <QConicalGradient>
#include <QPainter>
#include <array>
#include <cmath>

#include "kit/BMColor.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"

namespace bm {

namespace {

constexpr double turnSeconds = 2.8;

}  // namespace

SunburstSkeleton::SunburstSkeleton(double diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(sizeHint());
}

void SunburstSkeleton::setDiameter(double diameter) {
  if (diameter == diameter_) return;
  diameter_ = diameter;
  setFixedSize(sizeHint());
  update();
}

QSize SunburstSkeleton::sizeHint() const {
  const int side = static_cast<int>(std::ceil(diameter_));
  return {side, side};
}

QPainterPath SunburstSkeleton::ringPath(double diameter) {
  // Radii come in pairs, outer then inner, at the design diameter of 600. Under the even-odd rule
  // a point at radius 100 lies in nine circles and is filled; one at 126 lies in eight and stays
  // empty, which makes the gap between rings.
  static constexpr std::array<double, 10> radii = {124, 78, 172, 128, 216, 176, 256, 220, 290, 260};
  const double s = diameter / 600;
  const QPointF centre(diameter / 2, diameter / 2);
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  for (double r : radii) path.addEllipse(centre, r * s, r * s);
  return path;
}

double SunburstSkeleton::turnDegrees(double seconds, const BMEnvironment& environment) {
  if (environment.reduceMotion || environment.snapshotMode) return 0;
  // Time wraps at each full turn and negative time counts as zero: 3.5 seconds leaves 0.7 of 2.8,
  // or 90 degrees.
  return std::fmod(std::max(0.0, seconds), turnSeconds) / turnSeconds * 360;
}

void SunburstSkeleton::paint(QPainter& painter, double diameter, double turn, const BMEnvironment& environment) {
  const QPainterPath rings = ringPath(diameter);
  const QPointF centre(diameter / 2, diameter / 2);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(rings, appearanceAdaptiveColor(environment.scheme, 0xFFFFFF, 0.045, 0x1D1836, 0.0405));
  {
    // Qt's conical gradient runs counter-clockwise: the stops are mirrored so
    // the sweep runs clockwise from three o'clock.
    painter.save();
    // The painter turns about the centre, not the origin. The rings look the same at every angle,
    // so only the gradient appears to move.
    painter.translate(centre);
    painter.rotate(turn);
    painter.translate(-centre);
    QConicalGradient sweep(centre, 0);
    const QColor accent = BMPalette::accent().in(environment);
    const QColor sky = BMPalette::info().in(environment);
    // Both ends of the gradient are fully transparent, so no seam shows where they meet.
    sweep.setColorAt(1.0, withOpacity(accent, 0));
    sweep.setColorAt(2.0 / 3, withOpacity(accent, 0.05));
    sweep.setColorAt(1.0 / 3, withOpacity(sky, 0.32));
    sweep.setColorAt(0.0, withOpacity(accent, 0));
    painter.fillPath(rings, sweep);
    painter.restore();
  }
  QPen outline(appearanceAdaptiveColor(environment.scheme, 0xFFFFFF, 0.07, 0x1D1836, 0.063), 1, Qt::SolidLine,
               Qt::FlatCap, Qt::MiterJoin);
  outline.setMiterLimit(10);
  painter.strokePath(rings, outline);
  painter.restore();
}

void SunburstSkeleton::showEvent(QShowEvent* event) {
  shownAt_ = BMFrameClock::shared().now();
  // Reduce motion is read when the rings appear: the turn neither starts nor
  // stops while they show.
  const BMEnvironment environment = renderContext::of(this);
  turns_ = !environment.reduceMotion && !environment.snapshotMode;
  QWidget::showEvent(event);
}

void SunburstSkeleton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  BMEnvironment environment = renderContext::of(this);
  environment.reduceMotion = environment.reduceMotion || !turns_;
  const double turn = turnDegrees(BMFrameClock::shared().now() - shownAt_, environment);
  paint(painter, diameter_, turn, environment);
  // Each paint asks for the next one; without this the sweep would stand still.
  if (turns_ && !environment.snapshotMode) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
