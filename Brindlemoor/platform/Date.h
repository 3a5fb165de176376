#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace bm {

// The one date type of the app: seconds since 1970 (UTC), fractional.
struct Date {
  double secondsSince1970 = 0;

  static Date now();
  static Date fromSeconds(double s) { return Date{s}; }
  // From a POSIX timespec-like pair.
  static Date fromTimespec(int64_t seconds, int64_t nanoseconds) {
    return Date{static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9};
  }

  Date addingSeconds(double s) const { return Date{secondsSince1970 + s}; }
  double secondsSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }

  // "2026-12-13T08:11:28Z": whole seconds, UTC, the ISO 8601 form of the
  // state files.
  std::string iso8601() const;
  // Accepts the form above, with optional fractional seconds and a "Z" or
  // "+HH:MM" offset. Nothing for anything else.
  static std::optional<Date> parseIso8601(const std::string& text);

  auto operator<=>(const Date&) const = default;
  bool operator==(const Date&) const = default;
};

// Seconds from 1970 to 2001-01-01 00:00:00 UTC, where the stored dates of
// property lists, the sweep record and the home measurement count from.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// Monotonic uptime in nanoseconds (deadlines, nonces).
uint64_t uptimeNanoseconds();

}  // namespace bm
