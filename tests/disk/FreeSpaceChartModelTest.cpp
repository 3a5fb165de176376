/*
 * Checks the model behind the free-space chart. Model::make takes readings, a forecast status and
 * a moment, and yields line segments, an optional jump, an optional forecast line, the time range
 * and the vertical scale. The status is passed in ready-made, so the drawing rules are tested
 * apart from the fitting of a rate.
 */
#include <gtest/gtest.h>

#include "GrowthTestSupport.h"
#include "disk/FreeSpaceChartModel.h"

namespace bm {
namespace {

using namespace bm::test;
using Model = FreeSpaceChartModel;

const ForecastStatus steady{ForecastStatus::Steady{10}};

// Works back from the wanted days to a rate: with 60 GiB free, a 10 GiB threshold and 5 days, 50 /
// 5 gives -10 GiB a day. `free` must not be under the threshold, because the unsigned subtraction
// would wrap.
ForecastStatus filling(double daysLeft, uint64_t free) {
  const double perDay = -static_cast<double>(free - lowSpaceThreshold) / daysLeft;
  return {ForecastStatus::Filling{GrowthForecast{perDay, 10, free, lowSpaceThreshold, Date{kNow}}}};
}

TEST(FreeSpaceChartModel, TooLittleHistoryGivesTheEmptyModel) {
  for (const auto& readings : std::vector<std::vector<GrowthSample>>{
           {}, {reading(0, 50 * kGiB)}, {reading(kDay - 1, 50 * kGiB), reading(0, 50 * kGiB)}}) {
    const Model model = Model::make(readings, steady, Date{kNow});
    EXPECT_FALSE(model.hasData);
    // The steady status passed in is replaced, since less than a full day of readings supports
    // none. The scale falls back to 20 GiB and the range to 30 days.
    EXPECT_EQ(model.status, (ForecastStatus{ForecastStatus::Collecting{0}}));
    EXPECT_EQ(model.yMax, 21474836480.0);
    EXPECT_TRUE(model.yTicks.empty());
    EXPECT_TRUE(model.segments.empty());
    EXPECT_EQ(model.domainStart, Date{kNow - 2592000});
    EXPECT_EQ(model.domainEnd, Date{kNow});
  }
  EXPECT_TRUE(Model::make({reading(kDay, 50 * kGiB), reading(0, 50 * kGiB)}, steady, Date{kNow}).hasData);
}

TEST(FreeSpaceChartModel, ASegmentStartsAndEndsAtRealReadings) {
  const auto readings = fallingReadings(30 * kDay, 0, 900, 100 * kGiB, 0.5 * kGiB);
  const Model model = Model::make(readings, steady, Date{kNow});
  ASSERT_EQ(model.segments.size(), 1u);
  const auto& line = model.segments[0];
  // Thirty days at one reading every 900 seconds are about 2,880 readings, thinned to around 60
  // points. The ends must still be original readings, not averages.
  EXPECT_LE(line.size(), 62u);
  EXPECT_GE(line.size(), 60u);
  EXPECT_EQ(line.front(), (GrowthMath::Point{readings.front().date, static_cast<double>(readings.front().free)}));
  EXPECT_EQ(line.back(), (GrowthMath::Point{readings.back().date, static_cast<double>(readings.back().free)}));
  EXPECT_EQ(model.last, line.back());
  EXPECT_FALSE(model.jump);
  EXPECT_FALSE(model.forecastLine);
  EXPECT_EQ(model.status, steady);
}

TEST(FreeSpaceChartModel, ARecentJumpSplitsTheLine) {
  // Hourly readings of 48 GiB that turn to 71 GiB at hoursAgo. For 20, the last low reading is 21
  // hours old and the first high one 20, and these become the ends of the jump. Steps of whole
  // seconds keep the comparison of doubles exact.
  auto withJump = [](double hoursAgo, double lastAgo) {
    std::vector<GrowthSample> samples;
    for (double ago = 3 * kDay; ago >= lastAgo; ago -= 3600)
      samples.push_back(reading(ago, ago <= hoursAgo * 3600 ? 71 * kGiB : 48 * kGiB));
    return samples;
  };
  const Model recent = Model::make(withJump(20, 0), steady, Date{kNow});
  ASSERT_TRUE(recent.jump);
  EXPECT_EQ(recent.jump->from, (GrowthMath::Point{Date{kNow - 21 * 3600}, 48.0 * kGiB}));
  EXPECT_EQ(recent.jump->to, (GrowthMath::Point{Date{kNow - 20 * 3600}, 71.0 * kGiB}));
  ASSERT_EQ(recent.segments.size(), 2u);
  EXPECT_EQ(recent.segments[0].back(), recent.jump->from);
  EXPECT_EQ(recent.segments[1].front(), recent.jump->to);

  // A jump 25 hours ago is too old to be marked, so the line stays in one piece.
  const Model older = Model::make(withJump(25, 0), steady, Date{kNow});
  EXPECT_FALSE(older.jump);
  EXPECT_EQ(older.segments.size(), 1u);

  // One reading after the jump: that part is no segment, the jump stays.
  const Model lone = Model::make(withJump(0, 0), steady, Date{kNow});
  ASSERT_TRUE(lone.jump);
  EXPECT_EQ(lone.segments.size(), 1u);
}

TEST(FreeSpaceChartModel, ForecastLine) {
  const auto readings = fallingReadings(10 * kDay, 0, 3600, 60 * kGiB, 0);
  struct Case {
    const char* name;
    ForecastStatus status;
    std::optional<double> days;
  };
  // Free space is already under the threshold, so no days are left and the line gets its minimum
  // length of half a day.
  const GrowthForecast under{-1.0 * kGiB, 10, 8 * kGiB, lowSpaceThreshold, Date{kNow}};
  const std::vector<Case> cases = {
      {"100 days left: cut to 14", filling(100, 60 * kGiB), 14},
      {"6 hours left: raised to half a day", filling(0.25, 60 * kGiB), 0.5},
      {"5 days left", filling(5, 60 * kGiB), 5},
      {"below the line, still falling", {ForecastStatus::BelowThreshold{8 * kGiB, under}}, 0.5},
      {"below the line, not falling", {ForecastStatus::BelowThreshold{8 * kGiB, std::nullopt}}, std::nullopt},
      {"steady", steady, std::nullopt},
      {"collecting", {ForecastStatus::Collecting{2}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Model model = Model::make(readings, c.status, Date{kNow});
    ASSERT_EQ(model.forecastLine.has_value(), c.days.has_value()) << c.name;
    if (!c.days) {
      EXPECT_EQ(model.domainEnd, Date{kNow}) << c.name;
      continue;
    }
    EXPECT_EQ(model.forecastLine->from, *model.last) << c.name;
    EXPECT_NEAR(model.forecastLine->to.date.secondsSince(Date{kNow}), *c.days * kDay, 1e-3) << c.name;
    EXPECT_EQ(model.domainEnd, model.forecastLine->to.date) << c.name;
  }
  // An end below zero is drawn at zero.
  const Model steep = Model::make(readings, filling(0.25, 60 * kGiB), Date{kNow});
  // The rate is 50 / 0.25 = 200 GiB a day; the minimum half day takes 100 GiB from 60 GiB, which
  // would end at -40 GiB.
  EXPECT_EQ(steep.forecastLine->to.value, 0);
}

TEST(FreeSpaceChartModel, Scale) {
  struct Case {
    double largestGiB;
    double stepGiB;
    std::vector<double> ticksGiB;
  };
  const std::vector<Case> cases = {
      {0, 10, {0, 10, 20, 30}},      {15, 10, {0, 10, 20, 30}},      {30, 20, {0, 20, 40}},
      {100, 50, {0, 50, 100, 150}},  {500, 200, {0, 200, 400, 600}}, {900, 500, {0, 500, 1000, 1500}},
      {3000, 2000, {0, 2000, 4000}},
  };
  // The wanted step is a third of the largest reading plus 12%, counting at least 20 GiB, rounded
  // up to 1, 2 or 5 times a power of ten. For 100 GiB, 112 / 3 = 37.3 gives 50, and the ticks run
  // to the first multiple that covers 112, which is 150.
  for (const Case& c : cases) {
    const uint64_t largest = static_cast<uint64_t>(c.largestGiB * kGiB);
    const Model model = Model::make({reading(2 * kDay, 0), reading(0, largest)}, steady, Date{kNow});
    std::vector<double> ticks;
    for (double tick : model.yTicks) ticks.push_back(tick / kGiB);
    EXPECT_EQ(ticks, c.ticksGiB) << c.largestGiB;
    EXPECT_EQ(model.yMax, c.ticksGiB.back() * kGiB) << c.largestGiB;
    EXPECT_EQ(Model::niceStep(std::max(21474836480.0, largest * 1.0) * 1.12 / 3), c.stepGiB * kGiB);
  }
  EXPECT_EQ(Model::niceStep(1001.0 * kGiB), 2000.0 * kGiB);
  EXPECT_EQ(Model::niceStep(5.0 * kGiB), 5.0 * kGiB);
}

}  // namespace
}  // namespace bm
