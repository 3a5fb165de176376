/*
 * Pins down the companion's decision rules as plain functions: where a notification answer leads,
 * when low disk space is announced, when the weekly digest is due, what a typical week of growth
 * is and how a finished sweep is summed up. Times, free space and samples are passed in, so the
 * limits can be tested to the second and to the byte. The local time test is the exception, as it
 * changes the process's time zone and puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "companion/CompanionRules.h"

namespace bm {
namespace {

TEST(CompanionRules, OnlyClicksAndTheOfferedActionsAct) {
  struct Case {
    const char* category;
    const char* action;
    NotificationRoute route;
  };
  // The category and the action decide together: "bm.keep" acts for leftovers but does nothing for
  // low disk, and "default" opens a page for the three known categories and nothing for
  // "bm.other".
  const Case cases[] = {
      {"bm.leftovers", "bm.keep", NotificationRoute::keepLeftovers},
      {"bm.leftovers", "bm.review", NotificationRoute::showApps},
      {"bm.leftovers", "default", NotificationRoute::showApps},
      {"bm.leftovers", "dismiss", NotificationRoute::nothing},
      {"bm.leftovers", "expired", NotificationRoute::nothing},
      {"bm.leftovers", "", NotificationRoute::nothing},
      {"bm.lowdisk", "default", NotificationRoute::showCleanup},
      {"bm.lowdisk", "bm.keep", NotificationRoute::nothing},
      {"bm.lowdisk", "dismiss", NotificationRoute::nothing},
      {"bm.digest", "default", NotificationRoute::showToday},
      {"bm.digest", "bm.review", NotificationRoute::nothing},
      {"bm.other", "default", NotificationRoute::nothing},
  };
  for (const Case& c : cases)
    EXPECT_EQ(routeNotificationAnswer(c.category, c.action), c.route) << c.category << " " << c.action;
}

TEST(CompanionRules, LowDiskWarnsOnceUntilSpaceComesBack) {
  struct Case {
    bool notified;
    uint64_t free;
    bool gate;
    LowDiskStep expected;
  };
  const uint64_t GiB = 1073741824;
  // Two limits keep the warning from flapping. Exactly 10 GiB (10737418240) is not low, one byte
  // less warns. Once warned, the flag stays up through 12 GiB and until 15 GiB (16106127360) is
  // reached, where it clears without a post. A closed gate holds back a new warning.
  const Case cases[] = {
      {false, 10737418240, true, {false, false, false}},
      {false, 10737418239, true, {true, true, true}},
      {true, 12 * GiB, true, {true, false, false}},
      {true, 16106127359, true, {true, false, false}},
      {true, 16106127360, true, {false, true, false}},
      {true, 20 * GiB, false, {false, true, false}},  // cleared even with the gate closed
      {false, 5 * GiB, false, {false, false, false}},
      {true, 5 * GiB, true, {true, false, false}},
  };
  for (const Case& c : cases) {
    LowDiskStep step = lowDiskStep(c.notified, c.free, c.gate);
    EXPECT_EQ(step.notified, c.expected.notified) << c.free;
    EXPECT_EQ(step.changed, c.expected.changed) << c.free;
    EXPECT_EQ(step.post, c.expected.post) << c.free;
  }
}

TEST(CompanionRules, DigestIsDueOnSundayEveningsOnceAWeek) {
  const Date now{1'800'000'000};
  WeekGrowth full;
  // 561600 s is six and a half days, the shortest span that counts as a full week here; one second
  // less is refused below.
  full.span = 561600;
  WeekGrowth shortWeek;
  shortWeek.span = 561599;
  // The pair is weekday and hour, with 1 for Sunday: hour 16 is too early, 17 is due, and Monday
  // at 18 is not.
  EXPECT_FALSE(digestDue(now, {1, 16}, std::nullopt, full));
  EXPECT_TRUE(digestDue(now, {1, 17}, std::nullopt, full));
  EXPECT_FALSE(digestDue(now, {2, 18}, std::nullopt, full));
  EXPECT_FALSE(digestDue(now, {1, 17}, std::nullopt, shortWeek));
  EXPECT_FALSE(digestDue(now, {1, 17}, std::nullopt, std::nullopt));
  // A digest must be at least six days old (518400 s) before the next one; at 518399 s it still
  // blocks.
  EXPECT_FALSE(digestDue(now, {1, 17}, now.addingSeconds(-518399), full));
  EXPECT_TRUE(digestDue(now, {1, 17}, now.addingSeconds(-518400), full));
  // A last digest in the future (the clock went back) does not block.
  EXPECT_TRUE(digestDue(now, {1, 17}, now.addingSeconds(86400), full));
}

TEST(CompanionRules, LocalTimeUsesTheLocalCalendar) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  // Makes the C library read TZ again; the second call at the end does the same for the restored
  // value, so later tests in this process see their own zone.
  tzset();
  // 2026-12-13 17:00:00 UTC is a Sunday.
  LocalTime local = localTimeOf(Date{1797181200});
  EXPECT_EQ(local.weekday, 1);
  EXPECT_EQ(local.hour, 17);
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(CompanionRules, TypicalWeekIsTheMedianOfFullEarlierWeeks) {
  const Date now{1'800'000'000};
  // Replaces the growth calculation with a fixed answer for each week. The week's end is turned
  // back into an index: an end 14 days ago gives 2 after the division, so index 1. The vectors
  // hold three values, so the rule may ask for the weeks that ended one, two and three weeks ago
  // and no others.
  auto typicalOf = [&](std::vector<std::optional<int64_t>> weeks) {
    return typicalWeek(now, {}, [&](const std::vector<GrowthSample>&, Date end) -> std::optional<WeekGrowth> {
      const int i = static_cast<int>(std::lround(now.secondsSince(end) / (7 * 86400.0))) - 1;
      if (!weeks[i]) return std::nullopt;
      WeekGrowth w;
      w.bytes = *weeks[i];
      w.span = 600000;
      return w;
    });
  };
  EXPECT_EQ(typicalOf({5, 1, 3}), 3);
  // With two readable weeks, 5 and 1, the larger is taken, not their mean.
  EXPECT_EQ(typicalOf({5, 1, std::nullopt}), 5);
  EXPECT_EQ(typicalOf({std::nullopt, 2, std::nullopt}), 2);
  EXPECT_EQ(typicalOf({std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
}

TEST(CompanionRules, EarlierWeeksSeeOnlyReadingsUpToTheirEnd) {
  const Date now{1'800'000'000};
  std::vector<GrowthSample> samples;
  // One reading a day, from now back to 29 days ago, so that even the week that ended 21 days ago
  // has readings before its end.
  for (int day = 0; day < 30; ++day) samples.push_back(GrowthSample(now.addingSeconds(-day * 86400.0), 1, 1, 2));
  typicalWeek(now, samples, [&](const std::vector<GrowthSample>& given, Date end) -> std::optional<WeekGrowth> {
    for (const GrowthSample& sample : given) EXPECT_LE(sample.date, end);
    EXPECT_FALSE(given.empty());
    // No growth is returned because the readings handed over are what is tested; the result of
    // typicalWeek is not used.
    return std::nullopt;
  });
}

TEST(CompanionRules, ReadySweepSummary) {
  auto tile = [](SweepTile::Kind kind, uint64_t bytes) {
    SweepTile t;
    t.kind = kind;
    t.bytes = bytes;
    return t;
  };
  using K = SweepTile::Kind;
  // The sizes add up to 5 + 7 = 12, and the words have an order of their own: caches come first
  // although the developer tile was passed first.
  EXPECT_EQ(readySweepSummary(SweepStage::results, {tile(K::developer, 5), tile(K::appCaches, 7)}),
            (ReadySweepSummary{12, "Caches, build products"}));
  // The Trash tile counts neither in the size nor in the words, which leaves 5.
  EXPECT_EQ(readySweepSummary(SweepStage::results, {tile(K::developer, 5), tile(K::trash, 7)}),
            (ReadySweepSummary{5, "Build products"}));
  // Installers add their bytes but have no words, so a summary can have an empty description.
  EXPECT_EQ(readySweepSummary(SweepStage::results, {tile(K::installers, 9)}), (ReadySweepSummary{9, ""}));
  // Leftovers alone give no summary at all, and neither does a sweep that has not reached its
  // results.
  EXPECT_FALSE(readySweepSummary(SweepStage::results, {tile(K::leftovers, 9)}));
  EXPECT_FALSE(readySweepSummary(SweepStage::sweeping, {tile(K::developer, 5)}));
}

}  // namespace
}  // namespace bm
