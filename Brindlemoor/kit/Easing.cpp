/*
 * Computes animation progress from elapsed time, along a Bézier curve or as a damped spring. The
 * curve is given by a parameter s, not by time, so the call operator solves sampleX(s) = t and
 * returns sampleY(s). The spring uses the closed formula for its damping, and settlingDuration()
 * searches over value().
 */
#include "kit/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bm {

double CubicBezier::sampleX(double s) const {
  const double u = 1 - s;
  return 3 * u * u * s * x1_ + 3 * u * s * s * x2_ + s * s * s;
}

double CubicBezier::sampleY(double s) const {
  const double u = 1 - s;
  return 3 * u * u * s * y1_ + 3 * u * s * s * y2_ + s * s * s;
}

// The derivative of sampleX, which Newton's step divides by.
double CubicBezier::slopeX(double s) const {
  const double u = 1 - s;
  return 3 * u * u * x1_ + 6 * u * s * (x2_ - x1_) + 3 * s * s * (1 - x2_);
}

double CubicBezier::operator()(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  if (t == 0.0 || t == 1.0) return t;
  // Newton first (fast where the slope is healthy), bisection as the fallback.
  double s = t;
  for (int i = 0; i < 8; ++i) {
    const double error = sampleX(s) - t;
    if (std::abs(error) < 1e-9) return sampleY(s);
    const double slope = slopeX(s);
    // A nearly flat slope would throw the next step far off, so bisection takes over.
    if (std::abs(slope) < 1e-7) break;
    s -= error / slope;
  }
  double low = 0.0, high = 1.0;
  // Starts afresh, as Newton may have left 0...1. Halving needs x to rise with s, which holds for
  // x1 and x2 within 0...1.
  s = t;
  for (int i = 0; i < 60; ++i) {
    const double x = sampleX(s);
    if (std::abs(x - t) < 1e-9) break;
    (x < t ? low : high) = s;
    s = (low + high) / 2;
  }
  return sampleY(s);
}

double Spring::value(double seconds) const {
  if (seconds <= 0) return 0;
  if (response <= 0) return 1;
  const double omega = 2 * std::numbers::pi / response;
  const double zeta = std::max(0.0, dampingFraction);
  // Below 1 the spring overshoots and swings back; from 1 up it approaches without overshoot.
  if (zeta < 1) {
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * seconds);
    return 1 - envelope * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
  }
  if (zeta == 1) return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
  const double root = omega * std::sqrt(zeta * zeta - 1);
  const double r1 = -zeta * omega + root;
  const double r2 = -zeta * omega - root;
  // x(0) = 0, x'(0) = 0.
  const double c2 = r1 / (r2 - r1);
  const double c1 = -1 - c2;
  return 1 + c1 * std::exp(r1 * seconds) + c2 * std::exp(r2 * seconds);
}

double Spring::settlingDuration() const {
  if (response <= 0) return 0;
  // Step back from a generous horizon until the spring leaves the band.
  const double step = 1.0 / 240.0;
  // For the default response the search starts at 0.45 * 6 = 2.7 seconds.
  double horizon = response * 6;
  for (double t = horizon; t > 0; t -= step)
    if (std::abs(value(t) - 1) > 0.001) return t + step;
  return 0;
}

}  // namespace bm
