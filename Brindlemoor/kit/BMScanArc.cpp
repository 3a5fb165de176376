/*
 * Draws a rotating gradient arc. placeOver grows the widget past the target frame and paintEvent
 * shrinks back by the same amount, so the circle still fits the frame while the stroke's outer
 * half has room. paint takes its angle from rotationDegrees and returns whether the arc moves, on
 * which paintEvent requests the next frame.
 */
#include "kit/BMScanArc.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"

namespace bm {

namespace {
constexpr double kPeriod = 2.4;
constexpr double kLineWidth = 30;
static_assert(BMScanArc::kOverhang * 2 == kLineWidth);
}  // namespace

BMScanArc::BMScanArc(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QString());
}

void BMScanArc::placeOver(const QRect& frame) {
  setGeometry(frame.adjusted(-kOverhang, -kOverhang, kOverhang, kOverhang));
}

double BMScanArc::rotationDegrees(double seconds, bool still) {
  if (still || !std::isfinite(seconds)) return -100;
  double phase = std::fmod(seconds, kPeriod);
  if (phase < 0) phase += kPeriod;
  // Runs from -100 up to 260; 0.6 s is a quarter turn and gives -10. At -100 the arc, drawn from
  // 10° to 70°, spans -90° to -30°, which is 12 to 2 o'clock.
  return phase / kPeriod * 360 - 100;
}

bool BMScanArc::paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds) {
  const bool still = environment.reduceMotion || environment.snapshotMode;
  const double side = std::min(box.width(), box.height());
  // Even with nothing to draw, a moving arc reports true, so frames go on until the box has a
  // size.
  if (side <= 0) return !still;
  const QPointF centre = box.center();
  const QRectF circle(centre.x() - side / 2, centre.y() - side / 2, side, side);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(painter.opacity() * 0.95);
  // Shifting to the centre and back makes the turn pivot there; the gradient shares these
  // coordinates, so its colours turn with the arc.
  painter.translate(centre);
  painter.rotate(rotationDegrees(seconds, still));
  painter.translate(-centre);
  // Conic stops over 0°…80° clockwise; Qt's conical gradient runs
  // counter-clockwise, so the stops sit at the far end of its turn.
  QConicalGradient paint(centre, 0);
  const QColor violet = BMPalette::accent().in(environment);
  const QColor sky = BMPalette::info().in(environment);
  const QColor pink = BMPalette::assistant().in(environment);
  paint.setColorAt(0, violet);
  // 80° clockwise is position 1 - 80/360, about 0.78, and 40° is about 0.89, so the middle of the
  // arc is pure sky.
  paint.setColorAt(1 - 80.0 / 360, pink);
  paint.setColorAt(1 - 40.0 / 360, sky);
  paint.setColorAt(1, violet);
  QPen pen(QBrush(paint), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // From 10° to 70° clockwise of 3 o'clock (Qt counts counter-clockwise).
  painter.drawArc(circle, -10 * 16, -60 * 16);
  painter.restore();
  return !still;
}

void BMScanArc::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(kOverhang, kOverhang, -kOverhang, -kOverhang);
  if (paint(painter, frame, renderContext::of(this), BMFrameClock::shared().now()))
    BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
