#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// Storage bar: the divisor (the sum of the parts, at least 1) and the width
// of each part, max(0, bytes / total × width), unrounded.
double storageTotal(const std::vector<uint64_t>& bytes);
std::vector<double> storageBarWidths(const std::vector<uint64_t>& bytes, double width);

// Hatch fill: the left x of each stripe's bottom edge, from −height while
// below width + height, one stripe and one gap apart. A stripe width of zero
// or less gives none (the ground alone).
std::vector<double> hatchStripeStarts(double width, double height, double stripe);
// Hatch swatch: lines from (x, 0) to (x + h, h) for x = −h, then every 4√2,
// up to and including w.
std::vector<double> swatchStripeStarts(double width, double height);

// Capacity ring: the circle and the arcs (fractions of the turn from 12
// o'clock, clockwise) of a list of byte counts.
struct RingCircle {
  double centerX = 0, centerY = 0, radius = 0;
};
RingCircle capacityRingCircle(double width, double height, double lineWidth);
struct RingArc {
  double start = 0, end = 0;
  bool operator==(const RingArc&) const = default;
};
std::vector<RingArc> capacityRingArcs(const std::vector<uint64_t>& bytes, double gap);

// Work bar: the fill's width for a fraction (never below the bar's height),
// and the moving stripe's left edge and width at a clock time.
double workBarFillWidth(double fraction, double width, double height);
struct StripeSpan {
  double x = 0, width = 0;
};
double workBarStripePhase(double secondsSinceReference);
StripeSpan workBarStripe(double secondsSinceReference, double width);
// The whole percent of a fraction, truncated toward zero (0.427 → 42).
int64_t wholePercent(double fraction);

// The sweep orb's arc (a fraction clamped to 0.02...1) and the mini ring's
// (never below 0.04).
double orbArcFraction(double progress);
double miniRingArcFraction(double fraction);

// Spinner: the arc's rotation in degrees (one turn per 0.9 s; 0 under reduce
// motion).
double spinnerRotationDegrees(double secondsSinceReference, bool reduceMotion);

}  // namespace bm
