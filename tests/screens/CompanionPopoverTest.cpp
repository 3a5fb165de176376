#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/ByteFormat.h"
#include "disk/GrowthForecast.h"
#include "screens/companion/CompanionPopover.h"
#include "screens/companion/CompanionSnapshots.h"

namespace bm {
namespace {

TEST(CompanionPopover, WeekLine) {
  WeekGrowth week;
  week.bytes = 2254857830;
  const uint64_t GiB = 1073741824;
  GrowthForecast forecast;
  forecast.threshold = 10 * GiB;
  forecast.currentFree = 22 * GiB;
  forecast.bytesPerDay = -1.0 * GiB;
  GrowthForecast soon = forecast;
  soon.currentFree = 10 * GiB + GiB / 2;
  struct Case {
    ForecastStatus status;
    QString expected;
  };
  const Case cases[] = {
      {ForecastStatus{ForecastStatus::Collecting{2}}, "+2.1 GB"},
      {ForecastStatus{ForecastStatus::Steady{20}}, "+2.1 GB \u00b7 not filling up"},
      {ForecastStatus{ForecastStatus::Filling{forecast}}, "+2.1 GB \u00b7 full in ~12 days"},
      {ForecastStatus{ForecastStatus::Filling{soon}}, "+2.1 GB \u00b7 full within a day"},
      {ForecastStatus{ForecastStatus::BelowThreshold{5, forecast}}, "+2.1 GB \u00b7 under 10 GB free"},
  };
  for (const Case& c : cases) EXPECT_EQ(companionWeekLine(week, c.status), c.expected);
}

TEST(CompanionPopover, CapacityLineAndEmptyTrashTexts) {
  EXPECT_EQ(companionCapacityLine(GrowthSample(Date{0}, 100, 100, 1024)), "of 1.0 KB");
  EXPECT_EQ(companionCapacityLine(GrowthSample(Date{0}, 100, 2148, 4096)), "of 4.0 KB \u00b7 +2.0 KB purgeable");
  EXPECT_EQ(CompanionPopover::emptyTrashDetail(std::nullopt),
            "Brindlemoor will erase everything in your Trash for good. Put Back only works while items are still in "
            "the Trash, so nothing in it can come back afterwards.");
  EXPECT_TRUE(CompanionPopover::emptyTrashDetail(2469606195)
                  .startsWith("Brindlemoor will erase the 2.3 GB in your "
                              "Trash for good."));
}

TEST(CompanionPopover, TheTourDrawsThePopoverAndTheSettings) {
  QTemporaryDir scratch;
  const QString directory = qEnvironmentVariableIsSet("BM_TEST_SNAPSHOT_DIR")
                                ? qEnvironmentVariable("BM_TEST_SNAPSHOT_DIR") + "/companion"
                                : scratch.path();
  EXPECT_EQ(writeCompanionSnapshots(directory).size(), 6);
}

}  // namespace
}  // namespace bm
