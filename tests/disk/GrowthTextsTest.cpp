/*
 * Checks the wording of byte sizes, byte changes and day spans against tables whose rows sit on
 * both sides of each change in unit or precision.
 */
#include <gtest/gtest.h>

#include "disk/GrowthTexts.h"

namespace bm {
namespace {

TEST(GrowthTexts, ShortByteText) {
  // Below 10 units one decimal is kept, chosen before rounding: 10694468567 bytes are 9.96 GB and
  // read "10.0 GB". From 10 on the fraction is cut, so 15.7 GB reads "15 GB".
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
  // INT64_MIN has no positive counterpart in int64_t, so a plain negation would overflow.
  EXPECT_TRUE(signedByteDeltaText(INT64_MIN).starts_with("\u2212"));
}

TEST(GrowthTexts, DaySpans) {
  using Unit = DaySpan::Unit;
  struct Case {
    double days;
    DaySpan about;
    DaySpan approx;
    int count;
  };
  // Days are rounded first: 90.4 becomes 90 and stays in days, 90.5 becomes 91 and approxDays
  // turns to months. Below one day both spans are empty, yet dayCount still gives 1.
  const std::vector<Case> cases = {
      {0.3, {}, {}, 1},
      {1.0, {Unit::days, 1}, {Unit::days, 1}, 1},
      {1.49, {Unit::days, 1}, {Unit::days, 1}, 1},
      {1.5, {Unit::days, 2}, {Unit::days, 2}, 2},
      {6.7, {Unit::days, 7}, {Unit::days, 7}, 7},
      {90.4, {Unit::days, 90}, {Unit::days, 90}, 90},
      {90.5, {Unit::days, 91}, {Unit::months, 3}, 91},
      {120, {Unit::days, 120}, {Unit::months, 4}, 120},
      {400, {Unit::days, 400}, {Unit::months, 13}, 400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(aboutDays(c.days), c.about) << c.days;
    EXPECT_EQ(approxDays(c.days), c.approx) << c.days;
    EXPECT_EQ(dayCount(c.days), c.count) << c.days;
  }
  EXPECT_EQ(dayCount(-3), 1);
  EXPECT_GT(approxDays(std::numeric_limits<double>::infinity()).count, 0);  // never stops the program
}

}  // namespace
}  // namespace bm
