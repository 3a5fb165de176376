#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sweep/BMSweepStages.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;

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

TEST(BMSweepStagesTextTest, SummaryNamesTheFirstRunningStage) {
  BMSweepStages stages;
  stages.startedAt = Date::fromSeconds(10);

  stages.quick = Phase::running(0.994);
  stages.full = Phase::running(0.5);
  EXPECT_EQ(stages.summaryText(), "Quick look 99%");

  stages.quick = Phase::running(std::nullopt);
  EXPECT_EQ(stages.summaryText(), "Quick look");

  stages.quick = Phase::done();
  stages.full = Phase::running(std::nullopt);
  EXPECT_EQ(stages.summaryText(), "Full scan");
  stages.full = Phase::running(0.07);
  EXPECT_EQ(stages.summaryText(), "Full scan 7%");

  // A later running stage is reported even while an earlier one waits.
  stages.quick = Phase::waiting();
  EXPECT_EQ(stages.summaryText(), "Full scan 7%");

  stages.quick = Phase::done();
  stages.full = Phase::done();
  stages.ai = Phase::running(0.5);
  stages.aiFolders = {0, 0};
  EXPECT_EQ(stages.summaryText(), "AI review \u00b7 0 of 0 folders");
  stages.aiFolders = {3, 12};
  EXPECT_EQ(stages.summaryText(), "AI review \u00b7 3 of 12 folders");
}

TEST(BMSweepStagesTextTest, SummaryWithNothingRunning) {
  BMSweepStages stages;
  stages.quick = Phase::done();
  stages.full = Phase::done();
  stages.ai = Phase::done();
  EXPECT_EQ(stages.summaryText(), "Sweep");  // no start date
  stages.startedAt = Date::fromSeconds(10);
  EXPECT_EQ(stages.summaryText(), "Sweep complete");
  stages.ai = Phase::off();
  EXPECT_EQ(stages.summaryText(), "Sweep complete");
  stages.ai = Phase::waiting();
  EXPECT_EQ(stages.summaryText(), "Sweep");
}

}  // namespace
}  // namespace bm
