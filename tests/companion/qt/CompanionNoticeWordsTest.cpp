/*
 * Checks the exact wording of the companion's weekly digest, low-disk and leftover notices. Facts
 * go through a builder such as weeklyDigest or lowDiskNotice, then through CompanionNoticeWords,
 * and the resulting title and body are compared as whole strings. The expected texts write the
 * typographic minus, apostrophe and dash as escapes, so an ASCII look-alike fails the comparison.
 */
#include <gtest/gtest.h>

#include "base/ByteFormat.h"
#include "companion/qt/CompanionNoticeWords.h"

namespace bm {
namespace {

WeekGrowth week(int64_t bytes, std::vector<GrowthContributor> contributors = {}) {
  WeekGrowth w;
  w.bytes = bytes;
  w.span = 7 * 86400;
  w.contributors = std::move(contributors);
  return w;
}

// The share of the largest contributor picks the wording: 1.5 of 2.1 GB (71%) gives "Mostly",
// while 400 of 1024 MB (39%) gives "Biggest" with the first two names and drops Movies. The remark
// on a typical week needs a clear excess: 2.1 GB against 800 MB is about 2.7 times and gets it, 3
// GB against 2 GB is 1.5 times and does not.
TEST(CompanionNoticeWords, WeeklyDigest) {
  struct Case {
    WeekGrowth week;
    std::optional<int64_t> typical;
    NotificationText expected;
  };
  const Case cases[] = {
      {week(2254857830, {{"Downloads", "/h/Downloads", 1610612736}, {"Library", "/h/Library", 419430400}}),
       838860800,
       {"Your week: +2.1 GB", "Mostly Downloads (+1.5 GB). More than usual \u2014 a typical week here is +800 MB."}},
      {week(1073741824, {{"Downloads", "", 419430400}, {"Library", "", 367001600}, {"Movies", "", 209715200}}),
       std::nullopt,
       {"Your week: +1.0 GB", "Biggest: Downloads +400 MB, Library +350 MB."}},
      {week(-314572800), std::nullopt, {"Your week: \u2212300 MB", "Sweep now and then to see which folders grew."}},
      {week(3221225472), 2147483648, {"Your week: +3.0 GB", "Nothing unusual."}},
      // A shrinking week never says "Mostly".
      {week(-1073741824, {{"Downloads", "", -1073741824}}),
       std::nullopt,
       {"Your week: \u22121.0 GB", "Biggest: Downloads \u22121.0 GB."}},
      // A huge typical week does not overflow the comparison.
      {week(INT64_MAX), INT64_MAX, {"Your week: +" + formatByteCount(INT64_MAX), "Nothing unusual."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompanionNoticeWords::digest(weeklyDigest(c.week, c.typical)), c.expected) << c.expected.body;
}

NotificationText lowDisk(uint64_t freeBytes, const std::string& volume, const ForecastStatus& status,
                         std::optional<uint64_t> canComeBack) {
  return CompanionNoticeWords::lowDisk(lowDiskNotice(freeBytes, volume, status, canComeBack));
}

// A negative perDay means that free space is falling. In the first low-disk case 8804682956 /
// 1610612736 is about 5.47, worded as about 5 days.
ForecastStatus filling(uint64_t currentFree, double perDay) {
  GrowthForecast forecast;
  forecast.currentFree = currentFree;
  forecast.bytesPerDay = perDay;
  return ForecastStatus{ForecastStatus::Filling{forecast}};
}

TEST(CompanionNoticeWords, LowDiskMessage) {
  EXPECT_EQ(
      lowDisk(8804682956, "Data", filling(8804682956, -1610612736), 3650722201),
      (NotificationText{"8.2 GB left on Data", "At this pace that\u2019s about 5 days. 3.4 GB can come back safely."}));
  // An amount of 0 is treated like an absent one: the text invites the user to open the app
  // instead of naming a size.
  EXPECT_EQ(lowDisk(1, "Data", ForecastStatus{ForecastStatus::Steady{3}}, 0).body,
            "Open Brindlemoor to see what can come back safely.");
  EXPECT_EQ(lowDisk(1, "Data", filling(0, -5), std::nullopt).body,
            "At this pace that\u2019s less than a day. Open Brindlemoor to see what can come back safely.");
  // A rate of zero never reaches an end and a positive one means growing space, so neither gets a
  // pace sentence.
  EXPECT_EQ(lowDisk(1, "Data", filling(100, 0), std::nullopt).body,
            "Open Brindlemoor to see what can come back safely.");
  EXPECT_EQ(lowDisk(1, "Data", filling(100, 5), std::nullopt).body,
            "Open Brindlemoor to see what can come back safely.");
  // Below the line without a forecast: no pace line.
  EXPECT_EQ(lowDisk(5, "Data", ForecastStatus{ForecastStatus::BelowThreshold{5, std::nullopt}}, 1024).body,
            "1.0 KB can come back safely.");
}

TEST(CompanionNoticeWords, LeftoverMessage) {
  DepartedApp app;
  app.name = "PhotoTool";
  app.bytes = 1288490189;
  app.places = 3;
  app.wentToTrash = true;
  EXPECT_EQ(CompanionNoticeWords::leftovers(app),
            (NotificationText{"PhotoTool went to the Trash",
                              "It left 1.2 GB behind in 3 places. Want to look before you empty the Trash?"}));
  app.bytes = 52428800;
  app.places = 1;
  // An unset wentToTrash gets the same title as false does below, and the question no longer
  // mentions emptying the Trash.
  app.wentToTrash.reset();
  EXPECT_EQ(CompanionNoticeWords::leftovers(app),
            (NotificationText{"PhotoTool was removed", "It left 50.0 MB behind in 1 place. Want to look at them?"}));
  app.wentToTrash = false;
  EXPECT_EQ(CompanionNoticeWords::leftovers(app).title, "PhotoTool was removed");
  app.name = "Tool %1 %2";  // a name is never read as a placeholder
  EXPECT_EQ(CompanionNoticeWords::leftovers(app).title, "Tool %1 %2 was removed");
}

}  // namespace
}  // namespace bm
