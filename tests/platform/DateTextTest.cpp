/*
 * Checks the wording of dates and times and the calendar comparisons behind it. Tests whose result
 * depends on language or time zone set both first, then compare against fixed instants counted
 * from 1970-01-01 00:00 UTC. The day comparisons go by calendar date, not by elapsed hours, so
 * their cases sit one second either side of midnight.
 */
#include <gtest/gtest.h>

#include "platform/DateText.h"
#include "support/Locale.h"

namespace bm {
namespace {

constexpr double day = 86400;
const Date thursday{0};  // 1970-01-01 00:00 UTC

TEST(DateText, WeekdayAndDayWithMonthFollowTheLocale) {
  test::setLocale("en_US", "UTC");
  EXPECT_EQ(dateText::weekdayName(thursday), "Thursday");
  EXPECT_EQ(dateText::weekdayName(thursday.addingSeconds(3 * day)), "Sunday");
  EXPECT_EQ(dateText::dayAndShortMonth(Date{1741910400}), "Mar 14");  // 2025-03-14
  test::setLocale("en_GB", "UTC");
  EXPECT_EQ(dateText::dayAndShortMonth(Date{1741910400}), "14 Mar");
  test::setLocale("de_DE", "UTC");
  EXPECT_EQ(dateText::weekdayName(thursday), "Donnerstag");
  // The time zone decides the day: 23:30 UTC is already Friday in Berlin.
  test::setLocale("en_US", "Europe/Berlin");
  EXPECT_EQ(dateText::weekdayName(thursday.addingSeconds(day - 1800)), "Friday");
  test::setLocale("en_US", "UTC");
}

TEST(DateText, DayBeforeGoesByCalendarDays) {
  test::setLocale("en_US", "UTC");
  // 1970-01-11 at 12:00 UTC, so twelve hours back is that day's midnight.
  const Date noon = thursday.addingSeconds(10 * day + 12 * 3600);
  struct Case {
    double offset;  // seconds from noon
    bool dayBefore;
  };
  // The day before runs from 36 hours back (January 10, 00:00) up to 12 hours and one second back
  // (23:59:59). One second earlier is January 9, and exactly 12 hours back is already January 11,
  // the same day.
  for (const Case& c : std::vector<Case>{{-12 * 3600 - 1, true},
                                         {-36 * 3600, true},
                                         {-36 * 3600 - 1, false},
                                         {-12 * 3600, false},
                                         {-day, true},
                                         {0, false}})
    EXPECT_EQ(dateText::isDayBefore(noon.addingSeconds(c.offset), noon), c.dayBefore) << c.offset;
}

TEST(DateText, TimesAndFullerDatesFollowTheLocale) {
  test::setLocale("en_US", "UTC");
  const Date afternoon = thursday.addingSeconds(15 * 3600 + 7 * 60);
  // ICU puts a narrow no-break space before the day period.
  EXPECT_EQ(dateText::shortTime(afternoon), "3:07\u202fPM");
  EXPECT_EQ(dateText::shortWeekdayDayAndMonth(Date{1741910400}), "Fri, Mar 14");
  EXPECT_EQ(dateText::longDate(Date{1741910400}), "March 14, 2025");
  test::setLocale("de_DE", "UTC");
  EXPECT_EQ(dateText::shortTime(afternoon), "15:07");
  EXPECT_EQ(dateText::longDate(Date{1741910400}), "14. März 2025");
  test::setLocale("en_US", "UTC");
}

TEST(DateText, SameDayGoesByCalendarDays) {
  test::setLocale("en_US", "UTC");
  const Date noon = thursday.addingSeconds(10 * day + 12 * 3600);
  // The day includes its first midnight and excludes the next: -12 h is 00:00 and counts, +12 h is
  // 00:00 on January 12 and does not.
  for (const auto& [offset, same] : std::vector<std::pair<double, bool>>{
           {-12 * 3600, true}, {-12 * 3600 - 1, false}, {12 * 3600 - 1, true}, {12 * 3600, false}, {0, true}})
    EXPECT_EQ(dateText::isSameDay(noon.addingSeconds(offset), noon), same) << offset;
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

TEST(DateText, MinutesAndSeconds) {
  // Minutes do not roll over into hours: 3725 seconds are 62 * 60 + 5, so "62:05". Negative input
  // is shown as zero.
  const std::vector<std::pair<int64_t, std::string>> cases = {{0, "0:00"},    {7, "0:07"},     {65, "1:05"},
                                                              {600, "10:00"}, {3725, "62:05"}, {-3, "0:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(dateText::minutesAndSeconds(seconds), text) << seconds;
}

TEST(DateText, AbbreviatedDateAndTimeFollowsTheLocale) {
  test::setLocale("en_US", "UTC");
  // 09:41 UTC on 2025-03-14. Only the date and the time are looked for, which leaves open how the
  // locale joins them.
  const std::string text = dateText::abbreviatedDateAndTime(Date{1741910400 + 9 * 3600 + 41 * 60});
  EXPECT_NE(text.find("Mar 14, 2025"), std::string::npos) << text;
  EXPECT_NE(text.find("9:41"), std::string::npos) << text;
}

}  // namespace
}  // namespace bm
