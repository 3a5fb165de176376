/*
 * Paints the assistant's picture at a height worked out from the shared frame clock, with no timer
 * of its own. The first showing with motion allowed stores a start time and a pace, raise() turns
 * the time since then into an offset, and painting asks for the next frame to keep the motion
 * going. Without a start time the picture rests.
 */
#include "screens/assistant/AskOrb.h"

#include <QPainter>
#include <cmath>

#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMObjectAsk.h"
#include "kit/Easing.h"

namespace bm {
namespace {

constexpr double kRise = 6;

}  // namespace

AskOrb::AskOrb(bool thinking, double size, QWidget* parent) : QWidget(parent), thinking_(thinking), size_(size) {
  // Room above for the rise.
  setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size + kRise)));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize AskOrb::sizeHint() const {
  return {static_cast<int>(std::ceil(size_)), static_cast<int>(std::ceil(size_ + kRise))};
}

void AskOrb::setThinking(bool thinking) {
  if (thinking_ == thinking) return;
  thinking_ = thinking;
  update();
}

void AskOrb::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (floatingSince_) return;
  const BMEnvironment environment = renderContext::of(this);
  if (environment.reduceMotion || environment.snapshotMode) return;
  // The pace is fixed when it first comes on screen.
  floatingSince_ = BMFrameClock::shared().now();
  pace_ = thinking_ ? 1.2 : 2.0;
}

// Even passes rise and odd ones sink. At a pace of 2 s, 3 s make 1.5 passes: whole is 1, so it is
// sinking, and the curve gets 1 - 0.5 = 0.5.
double AskOrb::raise() const {
  if (!floatingSince_) return 0;
  const double cycles = std::max(0.0, BMFrameClock::shared().now() - *floatingSince_) / pace_;
  const double whole = std::floor(cycles);
  const double within = cycles - whole;
  const bool rising = static_cast<int64_t>(whole) % 2 == 0;
  return kRise * easeInOutCurve(rising ? within : 1 - within);
}

void AskOrb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(thinking_ ? 0.85 : 1);
  const double offset = raise();
  BMObjectAsk::paint(painter, QRectF(0, kRise - offset, size_, size_), renderContext::of(this));
  if (floatingSince_) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
