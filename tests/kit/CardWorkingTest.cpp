/*
 * Checks the overlay that marks a card as busy, first its pure functions for bar geometry and
 * cycle phases, then a live widget whose fade is driven by a hand-set clock. The widget test
 * counts paints to tell whether the overlay still asks for frames.
 */
#include <gtest/gtest.h>

#include "kit/BMCardWorking.h"
#include "kit/BMEnvironment.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using Bar = BMCardWorking::Bar;

TEST(CardWorking, BarWidthFollowsTheFractionWithinItsBounds) {
  struct Case {
    double width;
    std::optional<double> fraction;
    double phase;
    Bar bar;
  };
  // A bar is its left edge and width. A known fraction gives 300 * 0.08 = 24, while 100 * 0.08 = 8
  // is raised to 14. The indeterminate bar takes 0.35 of the width: 140 of 400, and halfway
  // through it has crossed half of the 260 left over, 130.
  const std::vector<Case> cases = {
      {300, 0.0, 0, {0, 24}},                                                // below 0.08 counts as 0.08
      {100, 0.0, 0, {0, 14}},                                                // never narrower than 14
      {300, 0.5, 0, {0, 150}},                                               //
      {300, 1.7, 0, {0, 300}},                                               // the full width at most
      {300, NAN, 0, {0, 24}},                                                // not a number counts as 0.08
      {30, std::nullopt, 0, {0, 14}}, {400, std::nullopt, 0.5, {130, 140}},  // indeterminate: a third travels across
  };
  for (const Case& c : cases) EXPECT_EQ(BMCardWorking::bar(c.width, c.fraction, c.phase), c.bar) << c.width;
}

TEST(CardWorking, SweepAndBarRunOnTheirOwnCycles) {
  EXPECT_DOUBLE_EQ(BMCardWorking::sweepPhase(1.1), 0.5);
  EXPECT_DOUBLE_EQ(BMCardWorking::sweepPhase(2.2 + 1.1), 0.5);
  EXPECT_DOUBLE_EQ(BMCardWorking::barPhase(1.2), 0.5);
  // The bar's cycle lasts 2.4 seconds and the sweep's 2.2. Three whole cycles drop out and 0.6 /
  // 2.4 leaves 0.25, compared loosely because the sum isn't exact.
  EXPECT_NEAR(BMCardWorking::barPhase(2.4 * 3 + 0.6), 0.25, 1e-9);
}

class CountingWorking : public BMCardWorking {
 public:
  using BMCardWorking::BMCardWorking;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    BMCardWorking::paintEvent(event);
  }
};

// The overlay fades out on the frame clock, then hides and asks for no more
// frames; under reduce motion it comes and goes at once and holds still.
TEST(CardWorking, FadesOutThenRestsHiddenAndJumpsUnderReduceMotion) {
  double now = 1000;
  BMFrameClock::shared().setTimeSource([&now] { return now; });
  // Restores the real clock even when an ASSERT returns early; otherwise the shared clock would
  // keep a lambda that refers to a dead local.
  struct ClockBack {
    ~ClockBack() { BMFrameClock::shared().setTimeSource(nullptr); }
  } clockBack;
  // The predicate turns true on its 41st call, which gives pending or unwanted frames time to show
  // up in the paint count.
  const auto turns = [] { ASSERT_TRUE(test::waitUntil([n = 0]() mutable { return ++n > 40; })); };

  QWidget card;
  card.resize(300, 60);
  auto* working = new CountingWorking(&card);
  working->setGeometry(card.rect());
  card.show();
  ASSERT_TRUE(test::waitUntil([&] { return working->paints > 3; }));

  working->setRunning(false);
  // The fade takes longer than 0.1 seconds and is over by 0.3, so the overlay is caught halfway
  // first.
  now += 0.1;
  EXPECT_GT(working->opacity(), 0);
  EXPECT_LT(working->opacity(), 1);
  EXPECT_TRUE(working->isVisible());
  now += 0.2;
  ASSERT_TRUE(test::waitUntil([&] { return !working->isVisible(); }));
  int settled = working->paints;
  turns();
  EXPECT_EQ(working->paints, settled);

  renderContext::set(&card, {std::nullopt, true, std::nullopt, std::nullopt});
  working->setRunning(true);
  EXPECT_TRUE(working->isVisible());
  EXPECT_DOUBLE_EQ(working->opacity(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return working->paints > settled; }));
  turns();
  settled = working->paints;
  turns();
  EXPECT_EQ(working->paints, settled);
  working->setRunning(false);
  EXPECT_FALSE(working->isVisible());
}

}  // namespace
}  // namespace bm
