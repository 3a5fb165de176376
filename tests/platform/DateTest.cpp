/*
 * Checks that ISO 8601 text and seconds since 1970 convert into each other, and that malformed
 * text gives no date.
 */
#include <gtest/gtest.h>

#include "platform/Date.h"

namespace bm {
namespace {

TEST(DateTest, Iso8601RoundTripsWholeSeconds) {
  Date d = Date::fromSeconds(1765613488);
  EXPECT_EQ(d.iso8601(), "2025-12-13T08:11:28Z");
  EXPECT_EQ(Date::parseIso8601("2025-12-13T08:11:28Z"), d);
}

// The offset is taken away to reach UTC: midnight at -00:30 is 00:30 UTC, hence 1800. Text without
// a zone, with a space for the T, or with anything after the Z is refused.
TEST(DateTest, ParsesFractionsAndOffsets) {
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0},
      {"1970-01-01T00:00:01.5Z", 1.5},
      {"1970-01-01T01:00:00+01:00", 0},
      {"1970-01-01T00:00:00-00:30", 1800},
      {"1970-01-01T00:00:00", std::nullopt},
      {"1970-01-01 00:00:00Z", std::nullopt},
      {"1970-13-01T00:00:00Z", std::nullopt},
      {"1970-01-01T00:00:00Zjunk", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    auto parsed = Date::parseIso8601(c.text);
    ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
    if (parsed) {
      EXPECT_DOUBLE_EQ(parsed->secondsSince1970, *c.seconds) << c.text;
    }
  }
}

}  // namespace
}  // namespace bm
