/*
 * Checks a sweep's progress bar from its data to its repaints. Small builders make the stage
 * values, which go to the summary text and the segment layout as plain function calls, with width,
 * flow and stillness passed in, so those results need no window or clock. The last test puts a
 * real bar in a window and counts its paints while the stages, the window's visibility and the
 * motion setting change in turn.
 */
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <cmath>

#include "kit/BMStageBar.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;
using Fill = BMStageBar::Segment::Fill;

// With the defaults the AI stage is off, so a value built from the quick phase alone lays out as
// two segments.
BMSweepStages stages(Phase quick, Phase full = Phase::waiting(), Phase ai = Phase::off()) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  return value;
}

// A run started at a fixed time unless `started` is false.
BMSweepStages run(Phase quick, Phase full, Phase ai, bool started = true, BMSweepStages::Folders folders = {}) {
  BMSweepStages value = stages(quick, full, ai);
  // The start time is what tells a finished run, "Sweep complete", from the same phases without
  // one, "Sweep".
  if (started) value.startedAt = Date::fromSeconds(1000);
  value.aiFolders = folders;
  return value;
}

// The test program's main installs the plural forms, as the app does.
TEST(StageBar, SummaryNamesTheFirstRunningStage) {
  // An earlier running stage wins even when a later one runs too. The AI stage reports folders,
  // not its fraction of 0.5, and picks the plural by the total. An AI stage that is off or needs
  // setup does not hold back completion, but a waiting one does.
  const std::vector<std::pair<BMSweepStages, std::string>> cases = {
      {run(Phase::running(0.994), Phase::running(0.2), Phase::waiting()), "Quick look 99%"},
      {run(Phase::running(std::nullopt), Phase::waiting(), Phase::off()), "Quick look"},
      {run(Phase::waiting(), Phase::running(0.07), Phase::waiting()), "Full scan 7%"},
      {run(Phase::done(), Phase::running(std::nullopt), Phase::waiting()), "Full scan"},
      {run(Phase::done(), Phase::done(), Phase::running(0.5), true, {0, 0}), "AI review \u00b7 0 of 0 folders"},
      {run(Phase::done(), Phase::done(), Phase::running(0.5), true, {3, 12}), "AI review \u00b7 3 of 12 folders"},
      {run(Phase::done(), Phase::done(), Phase::running(0.5), true, {0, 1}), "AI review \u00b7 0 of 1 folder"},
      {run(Phase::done(), Phase::done(), Phase::done()), "Sweep complete"},
      {run(Phase::done(), Phase::done(), Phase::done(), false), "Sweep"},
      {run(Phase::done(), Phase::done(), Phase::off()), "Sweep complete"},
      {run(Phase::done(), Phase::done(), Phase::needsSetup()), "Sweep complete"},
      {run(Phase::done(), Phase::done(), Phase::waiting()), "Sweep"},
      {run(Phase::running(std::nan("")), Phase::waiting(), Phase::off()), "Quick look"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(stagesSummaryText(value).toStdString(), text);
}

TEST(StageBar, SegmentsShareTheWidthWithThreePointGaps) {
  // A stage that is off gets no segment: 203 less one gap of 3 leaves 100 for each of two.
  auto two = BMStageBar::layout(stages(Phase::done(), Phase::done(), Phase::off()), 203, 0, false);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_DOUBLE_EQ(two[0].track.width(), 100);
  EXPECT_DOUBLE_EQ(two[1].track.left(), 103);
  EXPECT_EQ(two[1].fill, Fill::done);

  // A stage that needs setup keeps its place but stays unfilled: 306 less two gaps is 300, so the
  // third segment starts at 2 * 103 = 206.
  auto three = BMStageBar::layout(stages(Phase::done(), Phase::done(), Phase::needsSetup()), 306, 0, false);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2].fill, Fill::none);
  EXPECT_DOUBLE_EQ(three[2].track.left(), 206);
}

TEST(StageBar, RunningFills) {
  struct Case {
    std::optional<double> fraction;
    double segment, flow;
    bool still;
    double left, width;
  };
  // An unknown fraction fills 0.35 of the segment and travels through the rest: of 200 it takes
  // 70, and flow 0.5 puts its left edge at half of the remaining 130, which is 65. A fraction
  // above 1 is held to the full segment.
  const std::vector<Case> cases = {
      {0.02, 100, 0, false, 0, 8},           // never thinner than 8
      {0.5, 100, 0.7, false, 0, 50},         // a known fraction does not travel
      {std::nullopt, 200, 0, false, 0, 70},  // 0.35 of the segment
      {std::nullopt, 200, 0.5, false, 65, 70},
      {std::nullopt, 200, 0.5, true, 0, 70},  // reduce motion: at the leading edge
      {std::nan(""), 100, 0, false, 0, 35},   // unknown, not a NaN width
      {3.0, 100, 0, false, 0, 100},
  };
  for (const Case& c : cases) {
    // The AI stage is off here, so two segments and one gap of 3 make up the width.
    const auto segments = BMStageBar::layout(stages(Phase::running(c.fraction)), c.segment * 2 + 3, c.flow, c.still);
    ASSERT_EQ(segments[0].fill, Fill::flow);
    EXPECT_DOUBLE_EQ(segments[0].fillRect.left(), c.left);
    EXPECT_DOUBLE_EQ(segments[0].fillRect.width(), c.width);
  }
}

TEST(StageBar, FlowCyclesEveryTwoPointFourSeconds) {
  EXPECT_DOUBLE_EQ(stageFlowValue(0), 0);
  EXPECT_NEAR(stageFlowValue(1.2), 0.5, 1e-12);
  // A thousand whole cycles drop out and 0.6 / 2.4 = 0.25 remains; the large number costs digits,
  // hence the wider tolerance.
  EXPECT_NEAR(stageFlowValue(2.4 * 1000 + 0.6), 0.25, 1e-9);
  EXPECT_EQ(BMFlowFill::tileCount(500), 4);
  EXPECT_EQ(BMFlowFill::tileCount(100), 2);
  EXPECT_EQ(BMFlowFill::tileCount(0), 2);
}

TEST(StageBar, AccessibleNameIsTheSummary) {
  // The bar is never shown, so its name has to be there without a paint.
  BMStageBar bar(stages(Phase::done(), Phase::running(0.37)));
  EXPECT_EQ(bar.accessibleName(), "Full scan 37%");
}

// Counts paints and passes each event on, so the bar still draws as usual.
class CountingBar : public BMStageBar {
 public:
  using BMStageBar::BMStageBar;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    BMStageBar::paintEvent(event);
  }
};

// Frames are asked for only while a stage runs, the bar is shown and motion
// is allowed; a later paint of the window (here: forced) proves the clock
// did not repaint the bar on its own.
TEST(StageBar, RepaintsItselfOnlyWhileRunningAndShown) {
  QWidget window;
  auto* bar = new CountingBar(stages(Phase::running(std::nullopt)));
  (new QVBoxLayout(&window))->addWidget(bar);
  window.resize(300, 40);
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return bar->paints > 3; }));

  // Each call starts a new count and returns on the 41st poll, which gives frames already asked
  // for time to arrive.
  const auto turns = [] { ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 40; })); };
  bar->setStages(stages(Phase::done(), Phase::done()));
  turns();  // a frame asked for before the change may still land
  int settled = bar->paints;
  turns();
  EXPECT_EQ(bar->paints, settled);

  bar->setStages(stages(Phase::running(0.3)));
  // More than three further paints are required, so that a single repaint for the new stages is
  // not taken for a running clock.
  ASSERT_TRUE(test::waitUntil([&] { return bar->paints > settled + 3; }));
  window.hide();
  turns();
  settled = bar->paints;
  turns();
  EXPECT_EQ(bar->paints, settled);

  // The stage is still running at 0.3 and the window is shown again, so reduced motion is the only
  // thing left to keep the bar still.
  renderContext::set(&window, {std::nullopt, true, std::nullopt, std::nullopt});
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return bar->paints > settled; }));
  turns();
  settled = bar->paints;
  turns();
  EXPECT_EQ(bar->paints, settled);
}

}  // namespace
}  // namespace bm
