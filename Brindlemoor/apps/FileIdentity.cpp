/*
 * Converts between dates in floating-point seconds and file times in whole numbers, and draws from
 * a file's status its last change and its identity.
 */
#include "apps/FileIdentity.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bm {

FileTimestamp fileTimestampFromDate(Date date) {
  const double t = date.secondsSince1970;
  constexpr double kLowest = static_cast<double>(std::numeric_limits<int64_t>::min());
  // The largest double below 2^63: every whole second up to it converts.
  constexpr double kHighest = 9223372036854774784.0;
  // NaN would fail both range checks below and reach the integer cast.
  if (std::isnan(t)) return {};
  if (t <= kLowest) return {std::numeric_limits<int64_t>::min(), 0};
  if (t >= kHighest) return {std::numeric_limits<int64_t>::max(), 999999999};
  const double whole = std::floor(t);
  const auto nanoseconds = static_cast<int64_t>((t - whole) * 1e9);
  // For a tiny negative `t` such as -1e-20 the floor is -1 and the difference rounds to 1.0, which
  // makes 1,000,000,000; the clamp holds it at 999,999,999.
  return {static_cast<int64_t>(whole), std::clamp<int64_t>(nanoseconds, 0, 999999999)};
}

Date dateFromFileTimestamp(const FileTimestamp& stamp) {
  return Date::fromTimespec(stamp.seconds, stamp.nanoseconds);
}

std::optional<FileTimestamp> latestFileTimestamp(const std::vector<FileTimestamp>& stamps) {
  if (stamps.empty()) return std::nullopt;
  return *std::max_element(stamps.begin(), stamps.end());
}

FileTimestamp lastChangeOf(const FileStatus& status) {
  return std::max(status.modified, status.changed);
}

LaneFileIdentity LaneFileIdentity::of(const FileStatus& status) {
  // Filled by position, so the order must follow the fields' declaration.
  return {status.device, status.inode, status.changed, status.born, status.size};
}

}  // namespace bm
