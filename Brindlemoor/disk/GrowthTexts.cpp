/*
 * Turns byte counts and day spans into short figures; the day functions share one bounded
 * rounding, so infinite or huge input still gives an int.
 */
#include "disk/GrowthTexts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"

namespace bm {
namespace {

constexpr double gibibyte = 1073741824.0;

// Halves away from zero; counts beyond any real one are held at a bound.
int nearestWhole(double days) {
  if (!std::isfinite(days)) return days < 0 ? -1000000000 : 1000000000;
  return static_cast<int>(std::clamp(std::round(days), -1e9, 1e9));
}

}  // namespace

std::string shortByteText(uint64_t bytes) {
  const double g = static_cast<double>(bytes) / gibibyte;
  if (g >= 1024) return fmt::format("{:.1f} TB", g / 1024);
  // Cut, not rounded: 15.9 GiB reads "15 GB".
  if (g >= 10) return fmt::format("{} GB", static_cast<uint64_t>(g));
  if (g >= 1) return fmt::format("{:.1f} GB", g);
  return formatByteCount(bytes);
}

std::string signedByteDeltaText(int64_t delta) {
  // Negating as unsigned keeps the lowest int64_t, which has no positive twin, from overflowing.
  const uint64_t magnitude = delta < 0 ? 0 - static_cast<uint64_t>(delta) : static_cast<uint64_t>(delta);
  if (magnitude < 1048576) return "\u00B10 MB";
  return (delta < 0 ? "\u2212" : "+") + formatByteCount(magnitude);
}

DaySpan aboutDays(double days) {
  if (days < 1.0) return {};
  return {DaySpan::Unit::days, nearestWhole(days)};
}

DaySpan approxDays(double days) {
  if (days < 1.0) return {};
  const int n = nearestWhole(days);
  // The rounded count decides, so 90.4 stays 90 days, while 91 gives 91 / 30.4 = 2.99, so 3
  // months.
  if (n > 90) return {DaySpan::Unit::months, nearestWhole(days / 30.4)};
  return {DaySpan::Unit::days, n};
}

int dayCount(double days) {
  return std::max(nearestWhole(days), 1);
}

}  // namespace bm
