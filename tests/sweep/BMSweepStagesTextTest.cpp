#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sweep/BMSweepStages.h"

namespace bm {
namespace {

TEST(BMSweepStagesTextTest, PercentTakesTheFractionDownAndHoldsItInRange) {
  const std::vector<std::pair<std::optional<double>, std::string>> cases = {
      {std::nullopt, ""},
      {0.0, "0%"},
      {0.0999, "9%"},
      {0.29, "28%"},  // 0.29 × 100 is just below 29
      {0.42, "42%"},
      {0.999, "99%"},
      {1.0, "100%"},
      {1.7, "100%"},
      {-0.2, "0%"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
      {-std::numeric_limits<double>::infinity(), ""},
  };
  for (const auto& [fraction, text] : cases)
    EXPECT_EQ(progressPercentText(fraction), text) << (fraction ? std::to_string(*fraction) : "none");
}

}  // namespace
}  // namespace bm
