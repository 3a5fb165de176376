/*
 * Checks how SweepPipeline turns a sweep, the requests made of it and the readings of others into
 * the phases of BMSweepStages. Calling begin stamps the start time and clears the requests, while
 * currentPhase is asked again after each step, with or without a model.
 */
#include "sweep/qt/SweepModelFixture.h"
#include "sweep/qt/SweepPipeline.h"

namespace bm {
namespace {

using StagePhase = BMSweepStages::Phase;
using test::waitUntil;

class SweepPipelineTest : public test::SweepModelFixture {};

TEST_F(SweepPipelineTest, BeginStartsARunWithNothingRequested) {
  // The pipeline's clock reads this variable by reference, so assigning to it moves the time.
  double clock = 1000;
  SweepPipeline pipeline([&] { return Date::fromSeconds(clock); });
  EXPECT_EQ(pipeline.startedAt(), std::nullopt);
  EXPECT_FALSE(pipeline.currentPhase(nullptr, {}).isComplete());

  int startedChanges = 0, fullChanges = 0;
  QObject::connect(&pipeline, &SweepPipeline::startedAtChanged, [&] { ++startedChanges; });
  QObject::connect(&pipeline, &SweepPipeline::fullRequestedChanged, [&] { ++fullChanges; });
  pipeline.setFullRequested(true);
  pipeline.setFullRequested(true);
  pipeline.setAiRequested(true);
  pipeline.setStopped(true);
  pipeline.begin();
  EXPECT_EQ(pipeline.startedAt(), Date::fromSeconds(1000));
  EXPECT_FALSE(pipeline.fullRequested());
  EXPECT_FALSE(pipeline.aiRequested());
  EXPECT_FALSE(pipeline.stopped());
  // Two changes: the first set to true, then begin back to false. Setting true a second time
  // raised nothing.
  EXPECT_EQ(fullChanges, 2);
  pipeline.begin();  // the same moment: nothing changes
  EXPECT_EQ(startedChanges, 1);
  clock = 2000;
  pipeline.begin();
  EXPECT_EQ(startedChanges, 2);
}

TEST_F(SweepPipelineTest, TheQuickLookReadsTheSweepAndTheRestWhatOthersReport) {
  SweepPipeline pipeline;
  SweepPipelineReadings others;
  others.assistantChosen = false;
  EXPECT_EQ(pipeline.currentPhase(nullptr, others).quick, StagePhase::waiting());

  // The gate has to be in place before the sweep starts, so that the stage reaches results while
  // one kind is still measuring.
  auto slow = holdMeasuring(Kind::redownloads);
  auto model = makeModel();
  // A model that has not started reads as waiting, just as no model does.
  EXPECT_EQ(pipeline.currentPhase(model.get(), others).quick, StagePhase::waiting());
  model->start();
  pipeline.begin();
  EXPECT_EQ(pipeline.currentPhase(model.get(), others).quick, StagePhase::running(model->fraction()));
  ASSERT_TRUE(waitUntil([&] { return model->stage() == SweepStage::results; }));
  const BMSweepStages running = pipeline.currentPhase(model.get(), others);
  EXPECT_EQ(running.quick, StagePhase::running(model->fraction()));  // the re-downloads still measure
  EXPECT_EQ(running.full, StagePhase::waiting());
  EXPECT_EQ(running.ai, StagePhase::off());
  slow->open();
  ASSERT_TRUE(waitUntil([&] { return model->fraction() == 1; }));

  // The full phase was waiting until now. With these readings the request alone takes it to done.
  pipeline.setFullRequested(true);
  const BMSweepStages finished = pipeline.currentPhase(model.get(), others);
  EXPECT_EQ(finished.quick, StagePhase::done());
  EXPECT_EQ(finished.full, StagePhase::done());
  EXPECT_EQ(finished.startedAt, pipeline.startedAt());
  // The assistant was not chosen, so its phase is off, and that does not keep the run from being
  // complete.
  EXPECT_TRUE(finished.isComplete());
}

}  // namespace
}  // namespace bm
