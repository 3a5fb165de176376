#include <gtest/gtest.h>

#include <cmath>

#include "sweep/SweepPipelineRules.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;
using Readings = SweepPipelineReadings;
using Mode = Readings::ReviewMode;

Readings automatic() {
  Readings r;
  r.startedAt = Date::fromSeconds(100);
  r.assistantChosen = true;
  r.reviewMode = Mode::automatic;
  return r;
}

TEST(SweepPipelineRulesTest, QuickLookFollowsTheSweep) {
  Readings r;
  EXPECT_EQ(sweepStages(r).quick, Phase::waiting());
  const std::vector<std::pair<Readings::Sweep, Phase>> cases = {
      {{SweepStage::idle, 0.3, false}, Phase::waiting()},
      {{SweepStage::sweeping, 0.3, false}, Phase::running(0.3)},
      {{SweepStage::results, 0.8, true}, Phase::running(0.8)},
      {{SweepStage::results, 1, false}, Phase::done()},
      {{SweepStage::reclaiming, 0.5, true}, Phase::done()},
      {{SweepStage::done, 0.5, false}, Phase::done()},
  };
  for (const auto& [sweep, phase] : cases) {
    r.sweep = sweep;
    EXPECT_EQ(sweepStages(r).quick, phase);
  }
}

TEST(SweepPipelineRulesTest, FullScan) {
  Readings r;
  r.isScanning = true;
  r.scanFraction = 0.5;
  EXPECT_EQ(sweepStages(r).full, Phase::waiting());
  r.fullRequested = true;
  EXPECT_EQ(sweepStages(r).full, Phase::running(0.5));
  r.isScanning = false;
  r.worthALookRunning = true;
  EXPECT_EQ(sweepStages(r).full, Phase::running(std::nullopt));
  r.worthALookRunning = false;
  EXPECT_EQ(sweepStages(r).full, Phase::done());
  // Stopped before it was asked for: it never starts, so it never reads
  // "starting" or "queued".
  r.stopped = true;
  EXPECT_EQ(sweepStages(r).full, Phase::done());
  r.fullRequested = false;
  EXPECT_EQ(sweepStages(r).full, Phase::off());
  EXPECT_FALSE(sweepStages(r).isComplete());
}

TEST(SweepPipelineRulesTest, AssistantReview) {
  Readings r = automatic();
  r.assistantChosen = false;
  EXPECT_EQ(sweepStages(r).ai, Phase::off());
  r = automatic();
  r.reviewMode.reset();
  EXPECT_EQ(sweepStages(r).ai, Phase::needsSetup());
  r.reviewMode = Mode::onRequest;
  EXPECT_EQ(sweepStages(r).ai, Phase::off());

  r = automatic();
  r.isAutomaticRunning = true;
  r.automaticTotal = 4;
  r.automaticDone = 1;
  EXPECT_EQ(sweepStages(r).ai, Phase::running(0.25));
  EXPECT_EQ(sweepStages(r).aiFolders, (BMSweepStages::Folders{1, 4}));
  r.automaticTotal = 0;
  EXPECT_EQ(sweepStages(r).ai, Phase::running(std::nullopt));

  r = automatic();
  r.automaticFinishedAt = Date::fromSeconds(99);  // before this run began
  EXPECT_EQ(sweepStages(r).ai, Phase::waiting());
  r.stopped = true;
  EXPECT_EQ(sweepStages(r).ai, Phase::off());
  r.automaticFinishedAt = Date::fromSeconds(100);  // at the start counts
  EXPECT_EQ(sweepStages(r).ai, Phase::done());
}

TEST(SweepPipelineRulesTest, CompleteOnlyAfterAStartWithEveryStageSettled) {
  BMSweepStages stages;
  stages.quick = Phase::done();
  stages.full = Phase::done();
  stages.ai = Phase::done();
  EXPECT_FALSE(stages.isComplete());  // never began
  stages.startedAt = Date::fromSeconds(1);
  EXPECT_TRUE(stages.isComplete());
  stages.ai = Phase::off();
  EXPECT_TRUE(stages.isComplete());
  stages.ai = Phase::needsSetup();
  EXPECT_TRUE(stages.isComplete());
  stages.ai = Phase::waiting();
  EXPECT_FALSE(stages.isComplete());
  stages.ai = Phase::running(0.5);
  EXPECT_FALSE(stages.isComplete());
  stages.ai = Phase::done();
  stages.full = Phase::running(std::nullopt);
  EXPECT_FALSE(stages.isComplete());

  EXPECT_EQ(Phase::running(0.5), Phase::running(0.5));
  EXPECT_NE(Phase::running(0.5), Phase::running(std::nullopt));
  EXPECT_NE(Phase::running(std::nan("")), Phase::running(std::nan("")));
}

}  // namespace
}  // namespace bm
