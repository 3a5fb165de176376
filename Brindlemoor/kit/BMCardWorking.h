#pragma once

#include <QWidget>
#include <optional>

#include "kit/BMFrameClock.h"

namespace bm {

// The working indicator over a card: a faint light sweep across it and a
// thin flowing bar along its bottom edge, determinate or not. It moves on
// the frame clock only while shown and holds still under reduce motion (a
// change of the fraction still eases). Fills its parent's given frame.
// It fades in and out over 0.2 s as the work starts and ends (at once under
// reduce motion), hiding itself once faded out.
class BMCardWorking : public QWidget {
  Q_OBJECT

 public:
  explicit BMCardWorking(QWidget* parent = nullptr);

  // None: indeterminate.
  void setFraction(std::optional<double> fraction);
  std::optional<double> fraction() const { return fraction_; }
  void setRunning(bool running);
  bool isRunning() const { return running_; }
  // 0...1 now, with the fade.
  double opacity() const { return opacity_.value(); }
  // Clips the drawing to the card's rounded corners.
  void setCornerRadius(double radius) { radius_ = radius; }

  // Where the bar lies within a card `width` wide at a bar phase (0...1).
  struct Bar {
    double x = 0;
    double width = 0;
    bool operator==(const Bar&) const = default;
  };
  static Bar bar(double width, std::optional<double> fraction, double barPhase);
  // The sweep's and the bar's places in their cycles (2.2 s and 2.4 s).
  static double sweepPhase(double seconds);
  static double barPhase(double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<double> fraction_;
  BMAnimatedValue shown_;
  BMAnimatedValue opacity_{1};
  bool running_ = true;
  double radius_ = 0;
};

}  // namespace bm
