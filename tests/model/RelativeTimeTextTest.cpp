/*
 * Checks how relativeTimeText words the age of a moment: elapsed bands for anything under 31 days,
 * then a calendar date in the user's locale, with the year left out when it matches the current
 * one.
 */
#include <gtest/gtest.h>

#include "model/RelativeTimeText.h"
#include "platform/DateText.h"
#include "support/Locale.h"

namespace bm {
namespace {

TEST(RelativeTimeTextTest, ElapsedBands) {
  const Date now = Date::fromSeconds(1737331200);  // 2025-01-20 00:00 UTC
  struct Case {
    double elapsed;
    const char* text;
  };
  // Cases sit on both sides of the band edges, and units round down: 119 s is 1 min, and 2678399
  // s, one second short of 31 days, is 30 days. A moment in the future (-500) counts as just now.
  for (const Case& c :
       {Case{0, "just now"}, Case{-500, "just now"}, Case{60, "1 min ago"}, Case{119, "1 min ago"},
        Case{3599, "59 min ago"}, Case{3600, "1 h ago"}, Case{86399, "23 h ago"}, Case{86400, "yesterday"},
        Case{172799, "yesterday"}, Case{172800, "2 days ago"}, Case{2678399, "30 days ago"}}) {
    const auto moment = static_cast<int64_t>(now.secondsSince1970 - c.elapsed);
    EXPECT_EQ(relativeTimeText(moment, now), c.text) << c.elapsed;
  }
  EXPECT_EQ(relativeTimeText(1737331200 - 59, Date::fromSeconds(1737331200 + 0.9)), "just now");  // 59.9 s
}

TEST(RelativeTimeTextTest, OlderMomentsAreDates) {
  test::setLocale("en_US", "UTC");
  const Date now = Date::fromSeconds(1737331200);  // 20 January 2025
  // Exactly 31 days back is the first moment shown as a date; it falls in the previous year, so
  // the year appears.
  EXPECT_EQ(relativeTimeText(1737331200 - 2678400, now), "December 20, 2024");
  const Date later = Date::fromSeconds(1750000000);  // June 2025
  EXPECT_EQ(relativeTimeText(1737331200, later), "January 20");
  EXPECT_EQ(relativeTimeText(0, now), "January 1, 1970");
  // The user's locale orders and names the parts.
  test::setLocale("de_DE", "UTC");
  EXPECT_EQ(relativeTimeText(1737331200 - 2678400, now), "20. Dezember 2024");
  test::setLocale("en_GB", "UTC");
  EXPECT_EQ(relativeTimeText(1737331200, later), "20 January");
  // Puts en_US back after the German and British checks.
  test::setLocale("en_US", "UTC");
}

}  // namespace
}  // namespace bm
