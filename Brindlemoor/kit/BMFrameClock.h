#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "kit/BMMotion.h"

class QWidget;

namespace bm {

// The one clock of every moving drawing. Time is seconds since the reference
// date (1 January 2001 UTC), so two views of one kind are in step. A view
// that moves asks for the next frame while it paints; the clock repaints it
// on its next tick and stops ticking when nobody asks. Tests and still
// renderings inject a time source.
class BMFrameClock : public QObject {
  Q_OBJECT

 public:
  static BMFrameClock& shared();

  double now() const;
  // Null: the wall clock.
  void setTimeSource(std::function<double()> source);

  // Repaints `widget` on the next tick (a little under 60 per second).
  void requestFrame(QWidget* widget);
  // Runs `work` at the start of the next tick, before its repaints, so a view
  // fed faster than it can paint applies its changes once a frame and in the
  // same repaint pass as its animations. One call per owner waits; a later
  // one replaces it. Dropped if the owner is gone.
  void callOnNextTick(QObject* owner, std::function<void()> work);

 private:
  BMFrameClock();
  void tick();

  std::function<double()> source_;
  std::vector<QPointer<QWidget>> waiting_;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> calls_;
  QTimer timer_;
};

// A value that eases from where it is to a new target with one of the
// standard animations, timed by the frame clock.
class BMAnimatedValue {
 public:
  explicit BMAnimatedValue(double value = 0) : from_(value), to_(value) {}

  // Jumps when `animated` is false.
  void setTarget(double target, const BMAnimation& animation, bool animated);
  double target() const { return to_; }
  double value() const;
  bool isMoving() const;

 private:
  double from_, to_;
  double start_ = 0;
  BMAnimation animation_;
  bool moving_ = false;
};

}  // namespace bm
