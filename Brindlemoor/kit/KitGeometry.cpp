/*
 * Turns byte counts, fractions and clock times into lengths, arcs and angles, with no state
 * between calls. Bars and rings divide by the same storageTotal, so their proportions match. The
 * clock-driven functions fold time into one cycle.
 */
#include "kit/KitGeometry.h"

#include <algorithm>
#include <cmath>

namespace bm {

double storageTotal(const std::vector<uint64_t>& bytes) {
  double sum = 0;
  // Summed as doubles, so huge parts can't wrap around; the floor of 1 keeps the callers' division
  // defined when every part is 0.
  for (uint64_t part : bytes) sum += static_cast<double>(part);
  return std::max(sum, 1.0);
}

std::vector<double> storageBarWidths(const std::vector<uint64_t>& bytes, double width) {
  const double total = storageTotal(bytes);
  std::vector<double> widths;
  widths.reserve(bytes.size());
  for (uint64_t part : bytes) widths.push_back(std::max(0.0, static_cast<double>(part) / total * width));
  return widths;
}

std::vector<double> hatchStripeStarts(double width, double height, double stripe) {
  std::vector<double> starts;
  // A step of zero would never end the loop; the negated test turns away NaN as well.
  if (!(stripe > 0)) return starts;
  for (double x = -height; x < width + height; x += 2 * stripe) starts.push_back(x);
  return starts;
}

std::vector<double> swatchStripeStarts(double width, double height) {
  std::vector<double> starts;
  // The lines lean 45 degrees, so 4√2 along x puts them 4 apart across.
  const double step = 4 * std::sqrt(2.0);
  for (int i = 0;; ++i) {
    const double x = -height + i * step;
    if (x > width) break;
    starts.push_back(x);
  }
  return starts;
}

RingCircle capacityRingCircle(double width, double height, double lineWidth) {
  const double side = std::min(width, height);
  return {width / 2, height / 2, std::max(0.0, (side - lineWidth) / 2)};
}

std::vector<RingArc> capacityRingArcs(const std::vector<uint64_t>& bytes, double gap) {
  const double total = storageTotal(bytes);
  std::vector<RingArc> arcs;
  arcs.reserve(bytes.size());
  double position = 0;
  for (uint64_t part : bytes) {
    const double share = static_cast<double>(part) / total;
    const double end = position + share;
    // Parts wider than two gaps give up half a gap at each end; narrower ones keep their full
    // share. With a gap of 0.01, parts 75 and 25 become 0.005 to 0.745 and 0.755 to 0.995.
    if (share > 2 * gap) {
      const double start = position + gap / 2;
      arcs.push_back({start, std::max(start, end - gap / 2)});
    } else {
      arcs.push_back({position, end});
    }
    position = end;
  }
  return arcs;
}

double workBarFillWidth(double fraction, double width, double height) {
  return std::max(height, width * fraction);
}

double workBarStripePhase(double seconds) {
  const double phase = std::fmod(seconds, 1.6) / 1.6;
  // fmod keeps the sign, so a time before the reference is shifted up: −0.4 s gives −0.25, then
  // 0.75.
  return phase < 0 ? phase + 1 : phase;
}

StripeSpan workBarStripe(double seconds, double width) {
  const double phase = workBarStripePhase(seconds);
  // Phase 0 puts the stripe just outside the left edge and phase 1 just outside the right, so it
  // restarts outside the bar.
  return {1.28 * width * phase - 0.28 * width, 0.28 * width};
}

int64_t wholePercent(double fraction) {
  if (!std::isfinite(fraction)) return 0;
  return static_cast<int64_t>(std::trunc(fraction * 100));
}

double orbArcFraction(double progress) {
  if (std::isnan(progress)) return 0.02;
  return std::max(std::min(progress, 1.0), 0.02);
}

double miniRingArcFraction(double fraction) {
  if (std::isnan(fraction)) return 0.04;
  return std::min(1.0, std::max(fraction, 0.04));
}

double spinnerRotationDegrees(double seconds, bool reduceMotion) {
  if (reduceMotion) return 0;
  double phase = std::fmod(seconds, 0.9) / 0.9;
  if (phase < 0) phase += 1;
  return phase * 360.0;
}

}  // namespace bm
