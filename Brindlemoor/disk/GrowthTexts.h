#pragma once

#include <cstdint>
#include <string>

namespace bm {

// The short figures and day counts of the growth history, its cards and the
// companion, worded the same everywhere. A day count is taken to the nearest
// whole number with halves away from zero; decimals use "." whatever the
// locale. Pure; any thread.

// "800 MB", "1.5 GB", "10.0 GB" (still below 10 GiB), "15 GB", "1.0 TB".
std::string shortByteText(uint64_t bytes);
// "±0 MB" under 1 MiB either way, else "+" or "−" (U+2212) and the byte text.
std::string signedByteDeltaText(int64_t delta);
// "less than a day", "about a day", "about 7 days".
std::string aboutDaysText(double days);
// "within a day", "~1 day", "~90 days", "~3 months" (past 90 days).
std::string approxDaysText(double days);
// "1 day" below 2, else "7 days".
std::string dayCountText(double days);

}  // namespace bm
