#include "platform/DateText.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace bm::dateText {
namespace {

UDate udate(Date date) {
  return date.secondsSince1970 * 1000.0;
}

std::string formatted(Date date, const icu::UnicodeString& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(pattern, icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format.format(udate(date), text);
  std::string out;
  return text.toUTF8String(out);
}

}  // namespace

std::string weekdayName(Date date) {
  return formatted(date, "EEEE");
}

std::string dayAndShortMonth(Date date) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return formatted(date, "MMM d");
  const icu::UnicodeString pattern = generator->getBestPattern("MMMd", status);
  return formatted(date, U_FAILURE(status) ? icu::UnicodeString("MMM d") : pattern);
}

bool isDayBefore(Date date, Date now) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> yesterday(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  std::unique_ptr<icu::Calendar> day(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) return false;
  yesterday->setTime(udate(now), status);
  yesterday->add(UCAL_DATE, -1, status);
  day->setTime(udate(date), status);
  if (U_FAILURE(status)) return false;
  for (UCalendarDateFields field : {UCAL_ERA, UCAL_YEAR, UCAL_MONTH, UCAL_DATE})
    if (yesterday->get(field, status) != day->get(field, status)) return false;
  return U_SUCCESS(status);
}

std::string abbreviatedDateAndTime(Date date) {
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
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void setLocaleForTesting(const std::string& locale, const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(locale.c_str()), status);
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
}

}  // namespace bm::dateText
