/*
 * Turns dates, leftover locations and scan results into plain facts for the Apps screen. Dates
 * become local calendar day numbers, and their difference picks a unit or a day kind. Scan results
 * are summed by leftover group to find the total and the largest part. The functions keep no state
 * beyond fixed tables.
 */
#include "apps/AppFacts.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>

#include "base/ByteFormat.h"
#include "base/SaturatingAdd.h"

namespace bm {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  // January and February count as the end of the year before, which puts the leap day last in the
  // year.
  year -= month <= 2;
  // Rounds down for negative years too: year -1 gives (-1 - 399) / 400 = -1, where plain division
  // would give 0.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Days since 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days. For 1 January 1970 the era is 4 and the day of era
  // 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int64_t localDay(Date date) {
  // Floor, not truncation, so that half a second before 1970 falls in the second before it.
  const time_t seconds = static_cast<time_t>(std::floor(date.secondsSince1970));
  tm parts{};
  if (!::localtime_r(&seconds, &parts)) return 0;
  return daysFromCivil(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                       static_cast<unsigned>(parts.tm_mday));
}

std::string formatted(Date date, const char* skeleton, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(skeleton, locale, status));
  if (U_FAILURE(status) || !format) return {};
  icu::UnicodeString text;
  // ICU counts in milliseconds, hence the factor.
  format->format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

// Compares day numbers rather than elapsed seconds: 23:59 to 00:01 is one day, and a 23 or 25 hour
// day still counts as one.
int64_t calendarDaysBetween(Date date, Date now) {
  return localDay(now) - localDay(date);
}

RelativeAge relativeAge(Date date, Date now) {
  using Unit = RelativeAge::Unit;
  const int64_t days = calendarDaysBetween(date, now);
  // A later date gives a negative count and also reads as today.
  if (days <= 0) return {Unit::today, 0};
  if (days == 1) return {Unit::yesterday, 0};
  if (days < 14) return {Unit::days, days};
  // Division drops the remainder: 14 days are 2 weeks, 59 are 8 weeks, 60 are 2 months and 730 are
  // 2 years. The limits keep each count at 2 or more.
  if (days < 60) return {Unit::weeks, days / 7};
  if (days < 730) return {Unit::months, days / 30};
  return {Unit::years, days / 365};
}

RelativeDay relativeDay(Date date, Date now) {
  using Kind = RelativeDay::Kind;
  const int64_t days = calendarDaysBetween(date, now);
  if (days <= 0) return {Kind::today, {}};
  if (days == 1) return {Kind::yesterday, {}};
  // Stops at six days, so the name can never be that of the current weekday.
  if (days < 7) return {Kind::weekday, formatted(date, "EEEE", icu::Locale("en_US_POSIX"))};
  return {Kind::date, formatted(date, "MMMd", icu::Locale::getDefault())};
}

LeftoverGroup leftoverGroup(std::string_view locationId) {
  static const std::map<std::string, LeftoverGroup, std::less<>> groups = {
      {"extra", LeftoverGroup::appData},        {"flatpak_data", LeftoverGroup::appData},
      {"data", LeftoverGroup::appData},         {"snap_data", LeftoverGroup::appData},
      {"cache", LeftoverGroup::caches},         {"state", LeftoverGroup::savedState},
      {"autostart", LeftoverGroup::loginItems},
  };
  auto found = groups.find(locationId);
  // An id not in the table counts as settings, "config" among them.
  return found == groups.end() ? LeftoverGroup::settings : found->second;
}

const std::set<std::string>& userDataLocationIds() {
  // ~/.config among them: Electron apps keep their notes and databases
  // (Local Storage, IndexedDB) in ~/.config/<App>.
  static const std::set<std::string> ids = {"flatpak_data", "config", "data", "snap_data"};
  return ids;
}

std::string formatByteCountCompact(uint64_t bytes) {
  const std::string text = formatByteCount(bytes);
  const size_t space = text.find(' ');
  // Only a text with exactly one space is shortened; others pass through unchanged.
  if (space == std::string::npos || text.find(' ', space + 1) != std::string::npos) return text;
  const std::string_view number(text.data(), space);
  if (number.find('.') == std::string_view::npos) return text;
  double value = 0;
  // "." is the decimal mark whatever the user's locale.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // "9.5 GB" keeps its decimal, while "12.4 GB" becomes "12 GB" and "12.5 GB" becomes "13 GB".
  if (error != std::errc() || end != number.data() + number.size() || value < 10) return text;
  return std::to_string(static_cast<int64_t>(std::round(value))) + text.substr(space);
}

AppData AppData::fromScanResult(const LeftoverScanResult& scan) {
  AppData data;
  std::map<LeftoverGroup, uint64_t> groups;
  for (const Leftover& leftover : scan.leftovers) {
    // Locations share a sum: 200 bytes in "data" and 150 in "extra" make 350 of app data, ahead of
    // 300 in "cache".
    uint64_t& sum = groups[leftoverGroup(leftover.locationId)];
    data.bytes = saturatingAdd(data.bytes, leftover.bytes);
    sum = saturatingAdd(sum, leftover.bytes);
  }
  data.itemCount = static_cast<int64_t>(scan.leftovers.size());
  // The map runs in group order, so a tie goes to the group first in it.
  for (const auto& [group, bytes] : groups)
    if (!data.largest || bytes > data.largest->bytes) data.largest = Fact{group, bytes};
  return data;
}

}  // namespace bm
