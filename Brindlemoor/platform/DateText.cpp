/*
 * Turns dates into text for the default ICU locale and compares them by calendar day and year.
 * Most formatting functions pass a pattern or skeleton down to a per-thread cache, which builds
 * the ICU formatter on first use and keeps it. A global generation counter ties the caches
 * together: raising it makes each thread drop its own objects the next time it asks for its cache,
 * so no thread touches another's formatters.
 */
#include "platform/DateText.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace bm::dateText {
namespace {

UDate udate(Date date) {
  // ICU counts milliseconds since 1970, so 1.5 seconds becomes 1500.
  return date.secondsSince1970 * 1000.0;
}

// Formatters and calendars are costly to make and not safe to share between
// threads: each thread keeps its own, made again once the locale or time
// zone changed.
std::atomic<uint64_t> settingsGeneration{0};

// One thread's formatters and calendars, valid for the settings generation they were made under.
struct ThreadCache {
  uint64_t generation = 0;
  std::map<std::string, std::unique_ptr<icu::DateFormat>> formats;
  std::unique_ptr<icu::Calendar> reference;
  std::unique_ptr<icu::Calendar> day;

  void refresh() {
    const uint64_t current = settingsGeneration.load(std::memory_order_acquire);
    if (current == generation) return;
    generation = current;
    // This destroys the formatters, so a pointer taken from the cache must not be kept across a
    // later call to threadCache.
    formats.clear();
    reference.reset();
    day.reset();
  }
};

ThreadCache& threadCache() {
  thread_local ThreadCache cache;
  // Checked on every access, since another thread may have raised the generation since the last
  // one.
  cache.refresh();
  return cache;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  return text.toUTF8String(out);
}

// The format for `key`, made by `make` on first use; null when it fails.
icu::DateFormat* cachedFormat(const std::string& key, const std::function<icu::DateFormat*()>& make) {
  ThreadCache& cache = threadCache();
  auto found = cache.formats.find(key);
  // A null from `make` is stored too, so a format that failed is not tried again until the
  // generation changes.
  if (found == cache.formats.end()) found = cache.formats.emplace(key, std::unique_ptr<icu::DateFormat>(make())).first;
  return found->second.get();
}

icu::DateFormat* patternFormat(const icu::UnicodeString& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icu::Locale::getDefault(), status);
  return U_FAILURE(status) ? nullptr : format.release();
}

std::string formatted(Date date, const char* pattern) {
  // The prefix keeps a pattern apart from a skeleton with the same letters, as both share one map.
  icu::DateFormat* format = cachedFormat(std::string("pattern:") + pattern, [&] { return patternFormat(pattern); });
  if (!format) return {};
  icu::UnicodeString text;
  format->format(udate(date), text);
  return utf8(text);
}

// The date in the locale's best pattern for `skeleton` (ICU's fields),
// `fallback` when the locale has none.
std::string bestPattern(Date date, const char* skeleton, const char* fallback) {
  // The fallback is not part of the key: callers using the same skeleton must pass the same
  // fallback, as the two users of "yMMMMd" do, or the first one called would decide for both.
  icu::DateFormat* format = cachedFormat(std::string("skeleton:") + skeleton, [&]() -> icu::DateFormat* {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) return patternFormat(fallback);
    // The skeleton names only the wanted fields; the generator picks their order and punctuation
    // for the locale.
    const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    return patternFormat(U_FAILURE(status) ? icu::UnicodeString(fallback) : pattern);
  });
  if (!format) return {};
  icu::UnicodeString text;
  format->format(udate(date), text);
  return utf8(text);
}

}  // namespace

std::string weekdayName(Date date) {
  return formatted(date, "EEEE");
}

std::string dayAndShortMonth(Date date) {
  return bestPattern(date, "MMMd", "MMM d");
}

std::string shortWeekdayDayAndMonth(Date date) {
  return bestPattern(date, "EEEMMMd", "EEE, MMM d");
}

std::string shortMonthAndYear(Date date) {
  return bestPattern(date, "yMMM", "MMM y");
}

std::string longDate(Date date) {
  return bestPattern(date, "yMMMMd", "MMMM d, y");
}

std::string shortTime(Date date) {
  icu::DateFormat* format = cachedFormat("time:short", [] {
    return icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault());
  });
  if (!format) return formatted(date, "HH:mm");
  icu::UnicodeString text;
  format->format(udate(date), text);
  return utf8(text);
}

namespace {

// Whether `date` lies `daysBack` calendar days before the day of `now`.
bool isDaysBefore(Date date, Date now, int daysBack) {
  ThreadCache& cache = threadCache();
  UErrorCode status = U_ZERO_ERROR;
  if (!cache.reference) cache.reference.reset(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  if (!cache.day) cache.day.reset(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !cache.reference || !cache.day) return false;
  cache.reference->setTime(udate(now), status);
  // The calendar steps by date instead of subtracting 86400 seconds, so days of 23 or 25 hours at
  // a clock change count as one, and one day back from March 1 lands on the last day of February.
  if (daysBack != 0) cache.reference->add(UCAL_DATE, -daysBack, status);
  cache.day->setTime(udate(date), status);
  if (U_FAILURE(status)) return false;
  // The era is compared as well because year numbers can repeat from one era to another.
  for (UCalendarDateFields field : {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_DATE})
    if (cache.reference->get(field, status) != cache.day->get(field, status)) return false;
  return U_SUCCESS(status);
}

}  // namespace

bool isSameDay(Date date, Date now) {
  return isDaysBefore(date, now, 0);
}

std::string dayAndFullMonth(Date date, bool withYear) {
  return withYear ? bestPattern(date, "yMMMMd", "MMMM d, y") : bestPattern(date, "MMMMd", "MMMM d");
}

bool isSameYear(Date date, Date now) {
  // Builds its two calendars on each call instead of using the thread's cached pair, so it follows
  // the current default locale and time zone without the generation counter.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> a(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  std::unique_ptr<icu::Calendar> b(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return false;
  a->setTime(udate(date), status);
  b->setTime(udate(now), status);
  if (U_FAILURE(status)) return false;
  for (UCalendarDateFields field : {UCAL_ERA, UCAL_YEAR})
    if (a->get(field, status) != b->get(field, status)) return false;
  return U_SUCCESS(status);
}

bool isDayBefore(Date date, Date now) {
  return isDaysBefore(date, now, 1);
}

std::string abbreviatedDateAndTime(Date date) {
  // Made afresh on each call, outside the cache.
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
  if (!format) return {};
  icu::UnicodeString text;
  format->format(udate(date), text);
  std::string out;
  return text.toUTF8String(out);
}

std::string minutesAndSeconds(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t rest = seconds % 60;
  // Minutes are not carried into hours: 65 gives "1:05" and 3600 gives "60:00".
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void localeChanged() {
  // Call this after ICU's default locale or time zone has been changed: a thread that refreshes
  // earlier would rebuild from the old settings and keep them. It only raises the counter, so it
  // is cheap and may run on any thread.
  settingsGeneration.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace bm::dateText
