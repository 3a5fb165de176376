/*
 * Paints a glow that keeps sweeping for as long as paint reports motion: paintEvent passes the
 * shared clock's time to paint, paint places the band with bandLeft, and a true result requests
 * the next frame.
 */
#include "kit/BMReadingShimmer.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"

namespace bm {

namespace {
constexpr double kPeriod = 1.8;
}  // namespace

BMReadingShimmer::BMReadingShimmer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QString());
}

double BMReadingShimmer::bandLeft(double width, double seconds) {
  double phase = std::isfinite(seconds) ? std::fmod(seconds, kPeriod) : 0;
  // fmod keeps the sign of its input, so a negative time is lifted back into the period.
  if (phase < 0) phase += kPeriod;
  // The band starts just outside the left edge and ends just outside the right, so the jump back
  // is unseen: at width 600, 0 s gives -400, 0.9 s gives 100, and the value nears 600 towards 1.8
  // s.
  return (width + bandWidth) * (phase / kPeriod) - bandWidth;
}

bool BMReadingShimmer::paint(QPainter& painter, const QRectF& box, const BMEnvironment& environment, double seconds) {
  const QColor violet = BMPalette::accent().in(environment);
  painter.save();
  painter.setClipRect(box, Qt::IntersectClip);
  if (environment.reduceMotion || environment.snapshotMode) {
    QColor wash = violet;
    wash.setAlphaF(violet.alphaF() * 0.06);
    painter.fillRect(box, wash);
    painter.restore();
    // False ends the frame requests, as the wash does not change with time.
    return false;
  }
  const double left = box.left() + bandLeft(box.width(), seconds);
  QLinearGradient band(left, 0, left + bandWidth, 0);
  QColor glow = violet;
  glow.setAlphaF(violet.alphaF() * 0.16);
  QColor clear = violet;
  clear.setAlphaF(0);
  band.setColorAt(0, clear);
  band.setColorAt(0.5, glow);
  band.setColorAt(1, clear);
  painter.fillRect(QRectF(left, box.top(), bandWidth, box.height()), band);
  painter.restore();
  return true;
}

void BMReadingShimmer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (paint(painter, rect(), renderContext::of(this), BMFrameClock::shared().now()))
    BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
