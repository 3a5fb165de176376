/*
 * Words the facts about apps and their leftovers in English. Dates become local calendar day
 * numbers and then phrases, location ids become labels, and scan results are summed by label. The
 * row and status functions put these together into lists of alternative texts, the fullest first.
 * The order of their checks decides which fact wins when several apply.
 */
#include "apps/AppFactsTexts.h"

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

// A part of exactly this size already counts as big.
constexpr uint64_t kBigPart = 104857600;  // 100 MiB

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
  // The year is made to start in March, so that a leap day comes last and does not shift the
  // months after it.
  year -= month <= 2;
  // The 399 makes the division round down below zero, keeping the year of era within 0 to 399.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // The month becomes 0 for March up to 11 for February; the unsigned sum with -3 wraps round to
  // the right value.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 1 March 2000 opens era 5 with day of era 0, so 5 * 146097 - 719468 = 11017 days.
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

int64_t localDay(Date date) {
  // Rounds towards the past, so that fractions before 1970 do not slip into the next second.
  const time_t seconds = static_cast<time_t>(std::floor(date.secondsSince1970));
  tm parts{};
  if (!::localtime_r(&seconds, &parts)) return 0;
  return daysFromCivil(parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                       static_cast<unsigned>(parts.tm_mday));
}

std::string formatted(Date date, const char* skeleton, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createInstanceForSkeleton(skeleton, locale, status));
  // Without a usable format the text is empty.
  if (U_FAILURE(status) || !format) return {};
  icu::UnicodeString text;
  format->format(date.secondsSince1970 * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string groupedLabel(std::string_view id) {
  static const std::map<std::string, std::string, std::less<>> labels = {
      {"extra", "app data"}, {"flatpak_data", "app data"}, {"data", "app data"},         {"snap_data", "app data"},
      {"cache", "caches"},   {"state", "saved state"},     {"autostart", "login items"},
  };
  auto found = labels.find(id);
  // Settings is the label for each id the table lacks, such as "config" or "menu_entry".
  return found == labels.end() ? "settings" : found->second;
}

}  // namespace

int64_t calendarDaysBetween(Date date, Date now) {
  // Both times are reduced to their local day first, so the hour of either does not matter: two
  // minutes across midnight make one day.
  return localDay(now) - localDay(date);
}

std::string relativeAgeText(Date date, Date now) {
  const int64_t days = calendarDaysBetween(date, now);
  // Also catches dates later than `now`, whose count is negative.
  if (days <= 0) return "today";
  if (days == 1) return "yesterday";
  if (days < 14) return std::to_string(days) + " days ago";
  // The limits keep the plurals right: the smallest counts are 14 / 7 = 2 weeks, 60 / 30 = 2
  // months and 730 / 365 = 2 years.
  if (days < 60) return std::to_string(days / 7) + " weeks ago";
  if (days < 730) return std::to_string(days / 30) + " months ago";
  return std::to_string(days / 365) + " years ago";
}

std::string relativeDayText(Date date, Date now) {
  const int64_t days = calendarDaysBetween(date, now);
  if (days <= 0) return "today";
  if (days == 1) return "yesterday";
  // The weekday is always English, to fit the sentence; the date below follows the user's locale.
  if (days < 7) return "on " + formatted(date, "EEEE", icu::Locale("en_US_POSIX"));
  return "on " + formatted(date, "MMMd", icu::Locale::getDefault());
}

std::string leftoverLocationDescription(std::string_view locationId) {
  static const std::map<std::string, std::string, std::less<>> descriptions = {
      {"extra", "Shown for its size \u2014 Brindlemoor won\u2019t move this one"},
      {"flatpak_data", "The app\u2019s own folder \u2014 everything it stored"},
      {"config", "Settings"},
      {"data", "Files the app kept for itself \u2014 libraries, databases, downloads"},
      {"cache", "Cache"},
      {"state", "History, window positions and logs"},
      {"autostart", "Starts the app when you log in"},
      {"menu_entry", "Its entry in the app menu"},
      {"menu_icon", "The icon of its menu entry"},
      {"snap_data", "Everything the snap stored in your home folder"},
  };
  auto found = descriptions.find(locationId);
  // An unknown id still gets a description, a vaguer one than those in the table.
  return found == descriptions.end() ? "App data" : found->second;
}

std::string leftoverLocationShortLabel(std::string_view locationId) {
  return groupedLabel(locationId);
}

const std::set<std::string>& userDataLocationIds() {
  static const std::set<std::string> ids = {"flatpak_data", "data", "snap_data"};
  return ids;
}

std::string formatByteCountCompact(uint64_t bytes) {
  const std::string text = formatByteCount(bytes);
  const size_t space = text.find(' ');
  if (space == std::string::npos || text.find(' ', space + 1) != std::string::npos) return text;
  const std::string_view number(text.data(), space);
  // A number without a decimal has nothing to drop.
  if (number.find('.') == std::string_view::npos) return text;
  double value = 0;
  // "." is the decimal mark whatever the user's locale.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The number must parse to its last character; otherwise the text stays as it was. Below 10 the
  // decimal is kept, so "9.9 GB" stays but "10.6 GB" becomes "11 GB".
  if (error != std::errc() || end != number.data() + number.size() || value < 10) return text;
  return std::to_string(static_cast<int64_t>(std::round(value))) + text.substr(space);
}

AppData AppData::fromScanResult(const LeftoverScanResult& scan) {
  AppData data;
  std::map<std::string, uint64_t> groups;
  for (const Leftover& leftover : scan.leftovers) {
    // Sums stop at the largest value instead of wrapping round to a small one.
    data.bytes = saturatingAdd(data.bytes, leftover.bytes);
    // A label seen for the first time starts at 0. Ids with the same label add up, so the largest
    // part may be made of several locations.
    groups[leftoverLocationShortLabel(leftover.locationId)] =
        saturatingAdd(groups[leftoverLocationShortLabel(leftover.locationId)], leftover.bytes);
  }
  data.itemCount = static_cast<int64_t>(scan.leftovers.size());
  // The map runs in label order, so a tie goes to the label first in it.
  for (const auto& [label, bytes] : groups)
    if (!data.largest || bytes > data.largest->bytes) data.largest = Fact{label, bytes};
  return data;
}

// Settles the opening and the big part first, then returns at the first case that fits: data
// unavailable, secondary copy, opened, big part, still measuring, developer.
std::vector<std::string> rowFacts(const InstalledApp& app, Date now) {
  std::optional<std::string> opened;
  if (app.lastUsedDate)
    opened = "Opened " + relativeAgeText(*app.lastUsedDate, now);
  else if (app.spotlightIndexed)
    opened = "Never opened";
  std::optional<std::string> big;
  if (app.data && app.data->largest && app.data->largest->bytes >= kBigPart)
    big = app.data->largest->label + " " + formatByteCountCompact(app.data->largest->bytes);

  // Comes first, so that no size is shown for data that could not be measured.
  if (app.data && app.data->unavailable) return {opened ? *opened : "Data not measured \u2014 no home folder access"};
  // The big part is left out for a second copy, since its data is counted with the other one.
  if (app.isSecondaryCopy) {
    if (opened) return {*opened + " \u00b7 data counted with the other copy", *opened};
    return {"data counted with the other copy"};
  }
  if (opened) {
    if (big) return {*opened + " \u00b7 " + *big, *opened};
    return {*opened};
  }
  if (big) return {*big};
  // Reached only with neither an opening nor a big part to show; an opened app shows its opening
  // even while it is being measured.
  if (!app.data) return {"Measuring\u2026"};
  return {app.developer ? *app.developer : "No opens on record"};
}

// Gives the same status in ever shorter wordings, each of which keeps the size.
std::vector<std::string> statusText(const LeftBehindApp& app, bool kept) {
  uint64_t total = 0;
  for (const OrphanLeftoverEntry& entry : app.entries) total = saturatingAdd(total, entry.physicalBytes);
  const std::string size = formatByteCount(total);
  // Being kept goes before the place, so a kept app does not say whether it is in the Trash.
  if (kept) return {"Kept for a reinstall \u00b7 left " + size + " behind", "Kept \u00b7 left " + size};
  const std::string place = app.trashedAppPath ? "In the Trash" : "Not installed";
  return {place + " \u00b7 left " + size + " behind", place + " \u00b7 left " + size, "Left " + size + " behind"};
}

}  // namespace bm
