#include <gtest/gtest.h>

#include "platform/DateText.h"

namespace bm {
namespace {

constexpr double day = 86400;
const Date thursday{0};  // 1970-01-01 00:00 UTC

TEST(DateText, WeekdayAndDayWithMonthFollowTheLocale) {
  dateText::setLocaleForTesting("en_US", "UTC");
  EXPECT_EQ(dateText::weekdayName(thursday), "Thursday");
  EXPECT_EQ(dateText::weekdayName(thursday.addingSeconds(3 * day)), "Sunday");
  EXPECT_EQ(dateText::dayAndShortMonth(Date{1741910400}), "Mar 14");  // 2025-03-14
  dateText::setLocaleForTesting("en_GB", "UTC");
  EXPECT_EQ(dateText::dayAndShortMonth(Date{1741910400}), "14 Mar");
  dateText::setLocaleForTesting("de_DE", "UTC");
  EXPECT_EQ(dateText::weekdayName(thursday), "Donnerstag");
  // The time zone decides the day: 23:30 UTC is already Friday in Berlin.
  dateText::setLocaleForTesting("en_US", "Europe/Berlin");
  EXPECT_EQ(dateText::weekdayName(thursday.addingSeconds(day - 1800)), "Friday");
  dateText::setLocaleForTesting("en_US", "UTC");
}

TEST(DateText, DayBeforeGoesByCalendarDays) {
  dateText::setLocaleForTesting("en_US", "UTC");
  const Date noon = thursday.addingSeconds(10 * day + 12 * 3600);
  struct Case {
    double offset;  // seconds from noon
    bool dayBefore;
  };
  for (const Case& c : std::vector<Case>{{-12 * 3600 - 1, true},
                                         {-36 * 3600, true},
                                         {-36 * 3600 - 1, false},
                                         {-12 * 3600, false},
                                         {-day, true},
                                         {0, false}})
    EXPECT_EQ(dateText::isDayBefore(noon.addingSeconds(c.offset), noon), c.dayBefore) << c.offset;
}

}  // namespace
}  // namespace bm
