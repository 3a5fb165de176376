/*
 * Paints three small progress marks: an arc that turns with time, a ring filled to a fraction, and
 * a stop square inside either of them. The drawing sits in static paint functions, which lets the
 * stop glyph reuse the other two. Those that take a time return whether the picture changes with
 * it, and the widget's paintEvent then asks the shared frame clock for another frame. Animation
 * therefore runs from paint to paint and ends when a paint asks for no more.
 */
#include "kit/BMSpinner.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/BMFrameClock.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/KitGeometry.h"

namespace bm {

namespace {

// The circle inscribed in the box, pulled in by half the line so the stroke
// stays inside the widget.
QRectF ringRect(const QRectF& box, double lineWidth) {
  // In a box of 18 with a line of 2 the circle is 16 wide, from 1 to 17, and its stroke reaches
  // exactly 0 and 18.
  const double side = std::min(box.width(), box.height()) - lineWidth;
  return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

// An arc from `startDegrees` (clockwise from 3 o'clock) over `spanDegrees`.
void strokeArc(QPainter& painter, const QRectF& circle, double startDegrees, double spanDegrees, const QColor& color,
               double lineWidth, Qt::PenCapStyle cap) {
  QPen pen(color, lineWidth, Qt::SolidLine, cap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Qt angles run counter-clockwise in 1/16 degrees.
  painter.drawArc(circle, static_cast<int>(std::lround(-startDegrees * 16)),
                  static_cast<int>(std::lround(-spanDegrees * 16)));
}

}  // namespace

BMSpinner::BMSpinner(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(tr("Reading"));
}

bool BMSpinner::paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds) {
  const bool still = environment.reduceMotion || environment.snapshotMode;
  const double rotation = spinnerRotationDegrees(seconds, still);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF circle = ringRect(box, 2);
  const QColor track = appearanceAdaptiveColor(environment.scheme, 0xFFFFFF, 0.16, 0x1D1836, 0.144);
  strokeArc(painter, circle, 0, 360, track, 2, Qt::FlatCap);
  // The moving arc covers 0.28 of the circle, 100.8 degrees, drawn over the full track.
  strokeArc(painter, circle, rotation, 0.28 * 360, BMPalette::accent().in(environment), 2, Qt::RoundCap);
  painter.restore();
  return !still;
}

void BMSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (paint(painter, rect(), renderContext::of(this), BMFrameClock::shared().now()))
    BMFrameClock::shared().requestFrame(this);
}

// Target and shown value start equal, so the first fraction appears without an animation.
BMMiniRing::BMMiniRing(double fraction, QWidget* parent) : QWidget(parent), target_(fraction), shown_(fraction) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BMMiniRing::setFraction(double fraction) {
  if (fraction == target_) return;
  // Starting from the value on screen, not the old target, keeps the arc from jumping when a
  // change arrives during an animation.
  from_ = shown_;
  target_ = fraction;
  // A start of -1 means that no animation runs. Hidden widgets and snapshots take the new fraction
  // at once.
  start_ = isVisible() && !renderContext::of(this).snapshotMode ? BMFrameClock::shared().now() : -1;
  if (start_ < 0) shown_ = fraction;
  update();
}

void BMMiniRing::paint(QPainter& painter, const QRectF& box, double fraction, const BMEnvironment& environment) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The box is already pulled in by half the line of 2, hence the line width of 0 here; the circle
  // matches the spinner's.
  const QRectF circle = ringRect(box.adjusted(1, 1, -1, -1), 0);
  strokeArc(painter, circle, 0, 360, BMPalette::accent().opacity(0.16).in(environment), 2, Qt::FlatCap);
  // Angles run clockwise from 3 o'clock, so -90 starts the arc at the top.
  strokeArc(painter, circle, -90, miniRingArcFraction(fraction) * 360, BMPalette::accent().in(environment), 2,
            Qt::RoundCap);
  painter.restore();
}

void BMMiniRing::paintEvent(QPaintEvent*) {
  if (start_ >= 0) {
    const double elapsed = BMFrameClock::shared().now() - start_;
    const BMAnimation& animation = BMMotion::standard();
    // At the end the exact target is stored and no frame is requested. Before that, going from 0.2
    // to 0.6 at progress 0.5 shows 0.4.
    if (elapsed >= animation.totalDuration()) {
      shown_ = target_;
      start_ = -1;
    } else {
      shown_ = from_ + (target_ - from_) * animation.progress(elapsed);
      BMFrameClock::shared().requestFrame(this);
    }
  }
  QPainter painter(this);
  paint(painter, rect(), shown_, renderContext::of(this));
}

BMStopGlyph::BMStopGlyph(std::optional<double> fraction, QWidget* parent) : QWidget(parent), fraction_(fraction) {
  setFixedSize(18, 18);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BMStopGlyph::setFraction(std::optional<double> fraction) {
  fraction_ = fraction;
  update();
}

bool BMStopGlyph::paint(QPainter& painter, const QRectF& box, std::optional<double> fraction,
                        const BMEnvironment& environment, double seconds) {
  // The glyph is always 18 wide and centred, whatever the size of the box.
  const QRectF frame(box.center().x() - 9, box.center().y() - 9, 18, 18);
  // Only the spinner can ask for more frames. The ring is drawn straight at the given fraction, so
  // within this glyph a new fraction shows at once.
  bool moves = false;
  if (fraction)
    BMMiniRing::paint(painter, frame, *fraction, environment);
  else
    moves = BMSpinner::paint(painter, frame, environment, seconds);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(frame.center().x() - 3, frame.center().y() - 3, 6, 6), 1.5),
                   BMPalette::ink().opacity(0.78).in(environment));
  painter.restore();
  return moves;
}

void BMStopGlyph::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (paint(painter, rect(), fraction_, renderContext::of(this), BMFrameClock::shared().now()))
    BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
