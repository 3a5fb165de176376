/*
 * Runs animations off one shared timer that starts when something asks for a tick. A widget asks
 * for one frame at a time, gets an update on the next tick and has to ask again while it still
 * moves. BMAnimatedValue has no timer of its own and computes its value from the clock's time
 * whenever it is read.
 */
#include "kit/BMFrameClock.h"

#include <QDateTime>
#include <QWidget>
#include <algorithm>

#include "kit/KitGeometry.h"
#include "platform/Date.h"

namespace bm {

BMFrameClock& BMFrameClock::shared() {
  static BMFrameClock* clock = new BMFrameClock();
  return *clock;
}

BMFrameClock::BMFrameClock() {
  // 17 ms, not 16: 16 would tick 62.5 times a second.
  timer_.setInterval(17);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &BMFrameClock::tick);
}

double BMFrameClock::now() const {
  if (source_) return source_();
  return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kSecondsFrom1970To2001;
}

void BMFrameClock::setTimeSource(std::function<double()> source) {
  source_ = std::move(source);
}

void BMFrameClock::requestFrame(QWidget* widget) {
  if (std::find(waiting_.begin(), waiting_.end(), widget) == waiting_.end()) waiting_.emplace_back(widget);
  if (!timer_.isActive()) timer_.start();
}

void BMFrameClock::callOnNextTick(QObject* owner, std::function<void()> work) {
  for (auto& [waiting, call] : calls_)
    if (waiting == owner) {
      // Later work from the same owner replaces what was waiting, so only the last runs.
      call = std::move(work);
      return;
    }
  calls_.emplace_back(owner, std::move(work));
  if (!timer_.isActive()) timer_.start();
}

void BMFrameClock::tick() {
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> calls;
  // Swapped out first, so work queued by a callback waits for the next tick and does not alter the
  // list being walked.
  calls.swap(calls_);
  for (const auto& [owner, work] : calls)
    if (owner) work();
  std::vector<QPointer<QWidget>> due;
  due.swap(waiting_);
  for (const QPointer<QWidget>& widget : due)
    if (widget && widget->isVisible()) widget->update();
  // Stops only after a tick that had nothing to do. Widgets usually ask for their next frame while
  // painting, after this check, so stopping sooner would restart the timer for every frame.
  if (waiting_.empty() && calls_.empty() && due.empty() && calls.empty()) timer_.stop();
}

void BMAnimatedValue::setTarget(double target, const BMAnimation& animation, bool animated) {
  // The same target again leaves a running motion alone, unless the call is unanimated, which ends
  // it at once.
  if (target == to_ && (animated || !moving_)) return;
  if (!animated) {
    from_ = to_ = target;
    moving_ = false;
    return;
  }
  // Read before to_ changes, so a new target midway causes no jump: at 5 on the way from 0 to 10,
  // the next motion starts from 5.
  from_ = value();
  to_ = target;
  animation_ = animation;
  start_ = BMFrameClock::shared().now();
  moving_ = true;
}

double BMAnimatedValue::value() const {
  if (!moving_) return to_;
  const double elapsed = BMFrameClock::shared().now() - start_;
  if (elapsed >= animation_.totalDuration()) return to_;
  return from_ + (to_ - from_) * animation_.progress(elapsed);
}

bool BMAnimatedValue::isMoving() const {
  return moving_ && BMFrameClock::shared().now() - start_ < animation_.totalDuration();
}

}  // namespace bm
