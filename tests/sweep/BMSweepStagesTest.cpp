/*
 * Pins down how the progress of a sweep is presented: the percent text, the phases given to the
 * bar, and when two states count as equal, running or complete. Most cases build a state directly;
 * the last one derives it from pipeline readings with broken fractions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sweep/BMSweepStages.h"
#include "sweep/SweepPipelineRules.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;

// Uses one fixed start time, so two states built here differ only in what the test varies.
BMSweepStages stages(Phase quick, Phase full, Phase ai, bool started = true, BMSweepStages::Folders folders = {}) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  if (started) value.startedAt = Date::fromSeconds(1000);
  value.aiFolders = folders;
  return value;
}

// Rounding down keeps 100% for work that is really done: 0.999 reads 99%. 0.29 reads 28% because
// 0.29 * 100 is slightly below 29 in binary floating point. Finite values outside 0 to 1 are held
// to the ends, while NaN and both infinities give no text, like a missing fraction.
TEST(BMSweepStagesTest, PercentTextTakesTheFractionDown) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::optional<double>, std::string>> cases = {
      {std::nullopt, ""}, {0.0, "0%"},  {0.5, "50%"},  {0.999, "99%"},     {1.0, "100%"}, {0.0999, "9%"},
      {0.29, "28%"},      {-0.4, "0%"}, {7.5, "100%"}, {std::nan(""), ""}, {inf, ""},     {-inf, ""},
  };
  for (const auto& [fraction, text] : cases)
    EXPECT_EQ(progressPercentText(fraction), text) << (fraction ? std::to_string(*fraction) : "none");
}

TEST(BMSweepStagesTest, BarPhasesDropTheReviewOnlyWhenOff) {
  EXPECT_EQ(stages(Phase::done(), Phase::done(), Phase::off()).barPhases().size(), 2u);
  // A review that still needs setup keeps its place in the bar, unlike one that is off.
  EXPECT_EQ(stages(Phase::done(), Phase::done(), Phase::needsSetup()).barPhases().size(), 3u);
  const auto phases = stages(Phase::running(0.1), Phase::waiting(), Phase::done()).barPhases();
  ASSERT_EQ(phases.size(), 3u);
  EXPECT_EQ(phases[0], Phase::running(0.1));
  EXPECT_EQ(phases[2], Phase::done());
}

TEST(BMSweepStagesTest, RunningAndEquality) {
  EXPECT_FALSE(stages(Phase::done(), Phase::waiting(), Phase::off()).isRunning());
  // Running with an unknown fraction still counts as running; waiting does not.
  EXPECT_TRUE(stages(Phase::done(), Phase::waiting(), Phase::running(std::nullopt)).isRunning());
  EXPECT_FALSE(stages(Phase::done(), Phase::done(), Phase::waiting()).isComplete());
  // The two states differ only in the second folder number, so equality must take the folders in.
  EXPECT_NE(stages(Phase::done(), Phase::done(), Phase::running(0.5), true, {1, 2}),
            stages(Phase::done(), Phase::done(), Phase::running(0.5), true, {1, 3}));
  EXPECT_EQ(Phase::running(0.5), Phase::running(0.5));
  EXPECT_NE(Phase::running(0.5), Phase::running(std::nullopt));
}

// A NaN in a phase would make every new reading look changed; the pipeline
// hands on none instead, and holds other fractions to 0...1.
TEST(BMSweepStagesTest, PipelineCarriesNoNaNOrOutOfRangeFraction) {
  SweepPipelineReadings readings;
  readings.fullRequested = true;
  readings.isScanning = true;
  readings.scanFraction = std::nan("");
  readings.sweep = SweepPipelineReadings::Sweep{SweepStage::sweeping, std::numeric_limits<double>::infinity(), false};
  // NaN is unequal to itself, so this comparison would fail if one got through.
  EXPECT_EQ(sweepStages(readings), sweepStages(readings));
  EXPECT_EQ(sweepStages(readings).full, Phase::running(std::nullopt));
  // The infinite sweep fraction becomes unknown, not 1.0; only a finite excess such as 1.7 below
  // is held to the limit.
  EXPECT_EQ(sweepStages(readings).quick, Phase::running(std::nullopt));
  readings.scanFraction = 1.7;
  EXPECT_EQ(sweepStages(readings).full, Phase::running(1.0));
}

}  // namespace
}  // namespace bm
