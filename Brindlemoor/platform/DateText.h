#pragma once

#include <cstdint>
#include <string>

#include "platform/Date.h"

namespace bm {

// Dates as the user reads them: the user's locale and time zone (ICU's
// defaults, from the environment). Tests pin both.
namespace dateText {

// "Sunday" in English.
std::string weekdayName(Date date);
// The day and the abbreviated month in the locale's order and form:
// "Mar 14" in American English, "14 Mar" in British English.
std::string dayAndShortMonth(Date date);
// The day and the full month, with the year when `withYear`: "March 14" or
// "March 14, 2025" in American English, "14 March 2025" in British English.
std::string dayAndFullMonth(Date date, bool withYear);
// Whether both dates fall in the same calendar year.
bool isSameYear(Date date, Date now);
// Whether `date` falls on the calendar day before the day of `now`.
bool isDayBefore(Date date, Date now);
// Whether both fall on one calendar day.
bool isSameDay(Date date, Date now);
// The locale's short time: "3:07 PM" in American English, "15:07" in German.
std::string shortTime(Date date);
// The abbreviated weekday, the day and the abbreviated month in the locale's
// order: "Fri, Mar 14" in American English.
std::string shortWeekdayDayAndMonth(Date date);
// The abbreviated month and the year: "Mar 2025".
std::string shortMonthAndYear(Date date);
// The month written out, the day and the year: "March 14, 2025".
std::string longDate(Date date);

// The locale's abbreviated date with its short time: "Mar 14, 2025, 9:41 AM".
std::string abbreviatedDateAndTime(Date date);
// Minutes and seconds of a duration in whole seconds: "1:05", "0:07".
std::string minutesAndSeconds(int64_t seconds);

// After ICU's default locale or time zone changed: each thread makes its
// formatters and calendars again for its next date text.
void localeChanged();

}  // namespace dateText

}  // namespace bm
