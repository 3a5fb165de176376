#pragma once

#include <cstdint>
#include <string>

namespace bm {

// The short figures and day counts of the growth history, its cards and the
// companion, the same everywhere; the screens word the day counts. A day
// count is taken to the nearest whole number with halves away from zero;
// decimals use "." whatever the locale. Pure; any thread.

// "800 MB", "1.5 GB", "10.0 GB" (still below 10 GiB), "15 GB", "1.0 TB".
std::string shortByteText(uint64_t bytes);
// "±0 MB" under 1 MiB either way, else "+" or "−" (U+2212) and the byte text.
std::string signedByteDeltaText(int64_t delta);

// A span of days as it is said: under a day, whole days, or (for a rough
// guess past 90 days) whole months of 30.4 days.
struct DaySpan {
  enum class Unit { underADay, days, months };
  Unit unit = Unit::underADay;
  int count = 0;  // 0 when under a day
  bool operator==(const DaySpan&) const = default;
};

// Under a day, else whole days ("about 7 days").
DaySpan aboutDays(double days);
// Under a day, whole days up to 90, else months ("~3 months").
DaySpan approxDays(double days);
// Whole days, at least 1.
int dayCount(double days);

}  // namespace bm
