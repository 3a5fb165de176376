#include <gtest/gtest.h>

#include "disk/GrowthTexts.h"

namespace bm {
namespace {

TEST(GrowthTexts, ShortByteText) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 B"},
      {838860800, "800 MB"},
      {1610612736, "1.5 GB"},
      {10694468567, "10.0 GB"},
      {10737418240, "10 GB"},
      {16857746636, "15 GB"},
      {1098437885952, "1023 GB"},
      {1099511627776, "1.0 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(shortByteText(bytes), text) << bytes;
}

TEST(GrowthTexts, SignedByteDeltaText) {
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "\u00B10 MB"},    {1048575, "\u00B10 MB"},      {-1048575, "\u00B10 MB"},
      {1048576, "+1.0 MB"}, {-524288000, "\u2212500 MB"}, {2254857830, "+2.1 GB"},
  };
  for (const auto& [delta, text] : cases) EXPECT_EQ(signedByteDeltaText(delta), text) << delta;
  EXPECT_TRUE(signedByteDeltaText(INT64_MIN).starts_with("\u2212"));
}

TEST(GrowthTexts, DayTexts) {
  struct Case {
    double days;
    const char* about;
    const char* approx;
    const char* count;
  };
  const std::vector<Case> cases = {
      {0.3, "less than a day", "within a day", "1 day"}, {1.0, "about a day", "~1 day", "1 day"},
      {1.49, "about a day", "~1 day", "1 day"},          {1.5, "about 2 days", "~2 days", "2 days"},
      {6.7, "about 7 days", "~7 days", "7 days"},        {90.4, "about 90 days", "~90 days", "90 days"},
      {90.5, "about 91 days", "~3 months", "91 days"},   {120, "about 120 days", "~4 months", "120 days"},
      {400, "about 400 days", "~13 months", "400 days"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aboutDaysText(c.days), c.about) << c.days;
    EXPECT_EQ(approxDaysText(c.days), c.approx) << c.days;
    EXPECT_EQ(dayCountText(c.days), c.count) << c.days;
  }
  EXPECT_EQ(dayCountText(-3), "1 day");
  EXPECT_FALSE(approxDaysText(std::numeric_limits<double>::infinity()).empty());  // never stops the program
}

}  // namespace
}  // namespace bm
