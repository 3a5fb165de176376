#pragma once

#include <QAbstractButton>

#include "kit/BMColor.h"
#include "kit/BMFrameClock.h"

namespace bm {

// A switch: a capsule track (accent when on) with a round knob that springs
// to the side of its state. Checkable; toggled() reports the new state.
class BMToggle : public QAbstractButton {
  Q_OBJECT

 public:
  explicit BMToggle(bool on = false, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {34, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Every change of the state moves the knob, also one made with the
  // button's signals blocked.
  void checkStateSet() override;
  // A mouse click changes the state without checkStateSet(); the knob goes
  // where the state ends, after whatever the click's handlers set.
  void nextCheckState() override;
  // Sets the knob on its way to a new state.
  virtual void moveKnob(bool on);

  // 0 off ... 1 on.
  BMAnimatedValue position_;
};

// The app's settings switch: 34 by 20, the accent track when on and a faint
// one of its own when off, a white knob with a small shadow, half opacity
// while disabled. A change eases over 0.2 s, at once under reduce motion.
class BMSwitch : public BMToggle {
  Q_OBJECT

 public:
  explicit BMSwitch(bool on = false, QWidget* parent = nullptr);
  // 0 off ... 1 on, now.
  double knobPosition() const { return position_.value(); }
  bool isMoving() const { return position_.isMoving(); }
  static BMAdaptiveColor offTrack() { return {0xFFFFFF, 0.14, 0x1D1836, 0.126}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void moveKnob(bool on) override;
};

// A capsule of segments of which one is selected; the selection slides.
class BMSegmentedControl : public QWidget {
  Q_OBJECT

 public:
  explicit BMSegmentedControl(QStringList titles, int current = 0, QWidget* parent = nullptr);
  int current() const { return current_; }
  void setCurrent(int index);
  QSize sizeHint() const override;

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The slot of a segment; a fractional position lies between two slots.
  QRectF segmentRect(double position) const;

  QStringList titles_;
  int current_;
  BMAnimatedValue slide_;
};

}  // namespace bm
