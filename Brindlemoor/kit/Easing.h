#pragma once

namespace bm {

// A cubic-Bézier timing curve from (0, 0) to (1, 1) through the control
// points (x1, y1) and (x2, y2), as CSS and the platform animations define it.
class CubicBezier {
 public:
  constexpr CubicBezier(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  // Progress (0...1) at time fraction t (clamped to 0...1).
  double operator()(double t) const;

 private:
  double sampleX(double s) const;
  double sampleY(double s) const;
  double slopeX(double s) const;
  double x1_, y1_, x2_, y2_;
};

// The platform's ease-out: (0, 0, 0.58, 1).
inline constexpr CubicBezier easeOutCurve{0.0, 0.0, 0.58, 1.0};
inline constexpr CubicBezier easeInOutCurve{0.42, 0.0, 0.58, 1.0};

// A damped spring from 0 to 1 (unit mass), given as the platform gives it:
// response (seconds of one undamped period) and damping fraction (1 is
// critical damping).
struct Spring {
  double response = 0.45;
  double dampingFraction = 0.82;

  // Position at `seconds` after the start (0 at 0; settles at 1).
  double value(double seconds) const;
  // Time after which the position stays within 0.001 of 1.
  double settlingDuration() const;
};

}  // namespace bm
