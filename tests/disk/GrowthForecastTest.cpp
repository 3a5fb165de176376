/*
 * Checks how readings of free space become a status. computeForecastStatus keeps the readings of
 * the last 30 days up to now, takes out rises, fits a daily rate and picks Collecting, Steady,
 * Filling or BelowThreshold; forecast() returns the fit where the chosen case carries one. A
 * separate test covers the days and dates that GrowthForecast derives from its fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GrowthTestSupport.h"
#include "disk/GrowthForecast.h"

namespace bm {
namespace {

using namespace bm::test;
using Status = ForecastStatus;

constexpr uint64_t threshold = lowSpaceThreshold;

// Hourly readings over `days` up to now, falling by `perDay` to end at `endFree`.
std::vector<GrowthSample> fallingTo(uint64_t endFree, double perDay, double step = 3600) {
  // A negative perDay makes the readings rise. For 60 GiB at 1 GiB a day the series starts at 70
  // GiB; the start must not be negative, since it is cast to an unsigned integer.
  const double days = 10;
  const double startFree = static_cast<double>(endFree) + perDay * days;
  return fallingReadings(days * kDay, 0, step, static_cast<uint64_t>(startFree), perDay);
}

TEST(ForecastStatus, CollectingWhileTheHistoryIsShort) {
  struct Case {
    const char* name;
    std::vector<GrowthSample> samples;
    double daysSoFar;
  };
  // daysSoFar spans only readings within the window, so those over 30 days old or after now give
  // 0. Two readings three days apart do span 3 days and still count as collecting: the span alone
  // is not enough. The 1,440-second step divides 2.9 days evenly, 174 times, so the readings can
  // cover exactly that span.
  const std::vector<Case> cases = {
      {"no readings", {}, 0},
      {"only readings older than 30 days", fallingReadings(40 * kDay, 31 * kDay, 3600, 100 * kGiB, 0), 0},
      {"only readings after now", {reading(-3600, 50 * kGiB), reading(-7200, 50 * kGiB)}, 0},
      {"2.9 days", fallingReadings(2.9 * kDay, 0, 1440, 100 * kGiB, kGiB), 2.9},
      {"two readings three days apart", {reading(3 * kDay, 100 * kGiB), reading(0, 90 * kGiB)}, 3},
  };
  for (const Case& c : cases) {
    const Status status = computeForecastStatus(c.samples, Date{kNow}, threshold);
    auto collecting = std::get_if<Status::Collecting>(&status.value);
    ASSERT_TRUE(collecting) << c.name;
    EXPECT_NEAR(collecting->daysSoFar, c.daysSoFar, 1e-9) << c.name;
    EXPECT_EQ(status.forecast(), std::nullopt) << c.name;
  }
}

TEST(ForecastStatus, FillingSteadyOrBelow) {
  const double MiB = 1048576;
  struct Case {
    const char* name;
    std::vector<GrowthSample> samples;
    enum { steady, filling, below } kind;
    bool hasForecast;
  };
  // Filling needs both a rate above 50 MiB a day and an end that is near enough: 10 GiB of
  // headroom at 100 MB a day lasts 107 days and counts, 50 GiB at 100 MiB a day lasts 512 and does
  // not. Being at or under the threshold gives BelowThreshold whatever the direction, and only a
  // falling rate then adds a forecast.
  const std::vector<Case> cases = {
      {"falls 100 MB a day with 20 GiB free: about 107 days", fallingTo(20 * kGiB, 1e8), Case::filling, true},
      // Every six hours the readings lie exactly on the line.
      {"falls exactly 50 MiB a day", fallingTo(20 * kGiB, 50 * MiB, 21600), Case::steady, false},
      {"falls a little faster than 50 MiB a day", fallingTo(20 * kGiB, 51 * MiB, 21600), Case::filling, true},
      {"falls 60 MB a day with 100 GiB above the line: about 1,790 days", fallingTo(110 * kGiB, 6e7), Case::steady,
       false},
      {"60 GiB free falling 1 GiB a day: 50 days", fallingTo(60 * kGiB, 1.0 * kGiB), Case::filling, true},
      {"60 GiB free falling 100 MiB a day: 512 days", fallingTo(60 * kGiB, 100 * MiB), Case::steady, false},
      {"falls 40 MiB a day whatever the headroom", fallingTo(11 * kGiB, 40 * MiB), Case::steady, false},
      {"rising", fallingTo(60 * kGiB, -1.0 * kGiB), Case::steady, false},
      {"exactly at the line and falling", fallingTo(threshold, 1.0 * kGiB), Case::below, true},
      {"under the line and rising", fallingTo(8 * kGiB, -0.1 * kGiB), Case::below, false},
  };
  for (const Case& c : cases) {
    const Status status = computeForecastStatus(c.samples, Date{kNow}, threshold);
    switch (c.kind) {
      case Case::steady: {
        auto steady = std::get_if<Status::Steady>(&status.value);
        ASSERT_TRUE(steady) << c.name;
        EXPECT_NEAR(steady->basisDays, 10, 1e-9) << c.name;
        break;
      }
      case Case::filling:
        ASSERT_TRUE(std::holds_alternative<Status::Filling>(status.value)) << c.name;
        break;
      case Case::below: {
        auto below = std::get_if<Status::BelowThreshold>(&status.value);
        ASSERT_TRUE(below) << c.name;
        EXPECT_EQ(below->free, c.samples.back().free) << c.name;
        break;
      }
    }
    EXPECT_EQ(status.forecast().has_value(), c.hasForecast) << c.name;
  }
}

TEST(ForecastStatus, FillingCarriesTheFitAndTheNewestReading) {
  const auto samples = fallingTo(20 * kGiB, 1e8);
  const auto forecast = computeForecastStatus(samples, Date{kNow}, threshold).forecast();
  ASSERT_TRUE(forecast);
  EXPECT_NEAR(forecast->bytesPerDay, -1e8, 1e3);
  EXPECT_NEAR(forecast->basisDays, 10, 1e-9);
  EXPECT_EQ(forecast->currentFree, 20 * kGiB);
  EXPECT_EQ(forecast->threshold, threshold);
  EXPECT_EQ(forecast->measuredAt, Date{kNow});
  // daysLeft counts down to the threshold and days(0) to no free space at all: 10 GiB / 100 MB is
  // 107.37, and 20 GiB / 100 MB is 214.75.
  EXPECT_NEAR(forecast->daysLeft(), 107.37, 0.01);
  EXPECT_NEAR(forecast->days(0), 214.75, 0.01);
  EXPECT_NEAR(forecast->fillDate().secondsSince(Date{kNow}), forecast->daysLeft() * kDay, 1);
}

TEST(ForecastStatus, ARiseOfFreeSpaceIsTakenOutBeforeFitting) {
  const uint64_t terabyte = 1000000000000ULL;
  auto samples = fallingReadings(20 * kDay, 0, 3600, 400 * kGiB, 2.0 * kGiB, terabyte);
  // Falling 2 GiB a day for 20 days loses 40 GiB, and adding as much to the later half brings the
  // end back to the start. A line through the raw values would rise by about 1 GiB a day, so the
  // expected rate appears only once the jump is taken out.
  for (size_t i = samples.size() / 2; i < samples.size(); ++i) samples[i].free += 40 * kGiB;
  const auto forecast = computeForecastStatus(samples, Date{kNow}, threshold).forecast();
  ASSERT_TRUE(forecast);
  EXPECT_NEAR(forecast->bytesPerDay, -2.0 * kGiB, 0.1 * kGiB);
}

TEST(ForecastStatus, TheWindowIsThirtyDaysUpToNow) {
  // Old readings would say "falling fast"; only the window counts.
  auto samples = fallingReadings(40 * kDay, 30 * kDay + 3600, 3600, 400 * kGiB, 10.0 * kGiB);
  const auto flat = fallingReadings(30 * kDay, 0, 3600, 100 * kGiB, 0);
  samples.insert(samples.end(), flat.begin(), flat.end());
  // 5 GiB is under the threshold, so counting this reading would turn the status into
  // BelowThreshold.
  samples.push_back(reading(-3600, 5 * kGiB));  // after now: ignored
  const Status status = computeForecastStatus(samples, Date{kNow}, threshold);
  auto steady = std::get_if<Status::Steady>(&status.value);
  ASSERT_TRUE(steady);
  EXPECT_DOUBLE_EQ(steady->basisDays, 30);  // the reading exactly 30 days old is in
}

TEST(GrowthForecast, DerivedDays) {
  // The rate starts at 0, with which the threshold is never reached and both the days and the date
  // are infinite.
  GrowthForecast forecast{0, 5, 20 * kGiB, threshold, Date{kNow}};
  EXPECT_TRUE(std::isinf(forecast.daysLeft()));
  EXPECT_TRUE(std::isinf(forecast.fillDate().secondsSince1970));
  forecast.bytesPerDay = -1.0 * kGiB;
  EXPECT_DOUBLE_EQ(forecast.daysLeft(), 10);
  EXPECT_DOUBLE_EQ(forecast.days(0), 20);
  // Under the threshold daysLeft stops at 0 instead of going negative, so the fill date is the
  // moment of measurement.
  forecast.currentFree = 5 * kGiB;
  EXPECT_EQ(forecast.daysLeft(), 0);
  EXPECT_EQ(forecast.fillDate(), Date{kNow});
}

TEST(ForecastStatus, EqualityComparesTheCaseAndItsPayload) {
  const GrowthForecast forecast{-1e9, 5, 8 * kGiB, threshold, Date{kNow}};
  EXPECT_EQ((Status{Status::BelowThreshold{8 * kGiB, forecast}}), (Status{Status::BelowThreshold{8 * kGiB, forecast}}));
  EXPECT_NE((Status{Status::BelowThreshold{8 * kGiB, forecast}}), (Status{Status::BelowThreshold{8 * kGiB, {}}}));
  // Both hold a 3, so only the case tells them apart.
  EXPECT_NE((Status{Status::Collecting{3}}), (Status{Status::Steady{3}}));
}

}  // namespace
}  // namespace bm
