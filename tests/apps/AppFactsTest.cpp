/*
 * Checks the plain values behind the apps pages: ages in words, compact sizes, sums of leftover
 * data by group, equality and hashing of app records, and the names refusals are read back from.
 * The tests call free functions and compare whole values, so they need no window or model. Dates
 * come from a helper that counts in local days, which keeps the results independent of the day the
 * tests run.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "apps/AppFacts.h"
#include "apps/InstallerRecords.h"
#include "support/LocalDays.h"

namespace bm {
namespace {

using test::daysBefore;

TEST(AppFactsTest, RelativeAgesCountCalendarDays) {
  using Unit = RelativeAge::Unit;
  const Date now = daysBefore(0);
  EXPECT_EQ(relativeAge(daysBefore(0, 8), now), (RelativeAge{Unit::today, 0}));
  // A date one day ahead reads as today rather than as a negative age.
  EXPECT_EQ(relativeAge(daysBefore(-1), now), (RelativeAge{Unit::today, 0}));
  // 11 hours, another day
  EXPECT_EQ(relativeAge(daysBefore(1, 23), daysBefore(0, 10)), (RelativeAge{Unit::yesterday, 0}));
  // Both sides of each change of unit are listed. The counts are rounded down: 59 days are 8 weeks
  // (59 / 7 = 8.4), 729 days are 24 months (729 / 30 = 24.3) and 1100 days are 3 years.
  const std::pair<int, RelativeAge> bands[] = {
      {13, {Unit::days, 13}},    {14, {Unit::weeks, 2}},  {59, {Unit::weeks, 8}},   {60, {Unit::months, 2}},
      {729, {Unit::months, 24}}, {730, {Unit::years, 2}}, {1100, {Unit::years, 3}},
  };
  for (const auto& [days, age] : bands) EXPECT_EQ(relativeAge(daysBefore(days), now), age) << days;
  using Kind = RelativeDay::Kind;
  EXPECT_EQ(relativeDay(daysBefore(0, 8), now), (RelativeDay{Kind::today, {}}));
  EXPECT_EQ(relativeDay(daysBefore(1), now), (RelativeDay{Kind::yesterday, {}}));
  // Six days back is the last day that gets a weekday name; seven days back would repeat the name
  // of today's weekday, so it becomes a date.
  EXPECT_EQ(relativeDay(daysBefore(6), now), (RelativeDay{Kind::weekday, "Thursday"}));
  const RelativeDay date = relativeDay(daysBefore(7), now);
  EXPECT_EQ(date.kind, Kind::date);
  EXPECT_NE(date.day.find("8"), std::string::npos);
}

TEST(AppFactsTest, CompactBytesIgnoreTheUsersLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string behind the returned
  // pointer.
  const std::string saved = previous ? previous : "C";
  // Where this locale is missing, setlocale returns null and changes nothing, and the expectations
  // below still hold.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // "," as the decimal mark, where installed
  // From 10 up the number is rounded to a whole one, so 12.4 gives 12 and 99.5 gives 100. Below 10
  // a decimal stays, and 9.9 is the line that would show a comma.
  EXPECT_EQ(formatByteCountCompact(static_cast<uint64_t>(12.4 * 1073741824)), "12 GB");
  EXPECT_EQ(formatByteCountCompact(static_cast<uint64_t>(99.5 * 1073741824)), "100 GB");
  EXPECT_EQ(formatByteCountCompact(static_cast<uint64_t>(9.9 * 1073741824)), "9.9 GB");
  EXPECT_EQ(formatByteCountCompact(512ull << 20), "512 MB");
  EXPECT_EQ(formatByteCountCompact(0), "0 B");
  // The locale belongs to the whole process, so later tests would inherit the change.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AppFactsTest, AppDataSummarisesByGroup) {
  LeftoverScanResult scan;
  // State is listed before cache with the same 300 bytes, so the tie below cannot be won by input
  // order. The sum is 300 + 300 + 100 = 700 over 3 items.
  scan.leftovers = {{"state", "State and logs", "/a", 300, LeftoverCategory::state, true},
                    {"cache", "Caches", "/b", 300, LeftoverCategory::cache, true},
                    {"flatpak_data", "App container", "/c", 100, LeftoverCategory::container, true}};
  scan.totalBytes = 1;  // not used
  const AppData data = AppData::fromScanResult(scan);
  // A tie goes to the group first in order: caches before saved state.
  EXPECT_EQ(data, (AppData{700, 3, AppData::Fact{LeftoverGroup::caches, 300}, false}));
  EXPECT_EQ(AppData::fromScanResult({}), AppData{});
  EXPECT_NE((AppData{0, 0, std::nullopt, true}), AppData{});
  // A largest group of zero bytes is not the same as having no largest group.
  EXPECT_NE((AppData{0, 0, AppData::Fact{LeftoverGroup::appData, 0}, false}), AppData{});
  EXPECT_EQ(leftoverGroup("config"), LeftoverGroup::settings);
  // An unknown key falls back to settings instead of failing.
  EXPECT_EQ(leftoverGroup("unknown"), LeftoverGroup::settings);
  EXPECT_EQ(leftoverGroup("snap_data"), LeftoverGroup::appData);
}

// A rescan that changes only a date, a size or the data is a new value.
TEST(AppRecordsTest, EqualityTakesEveryField) {
  InstalledApp a;
  a.id = "/home/u/Applications/A.AppImage";
  InstalledApp b = a;
  EXPECT_EQ(a, b);
  b.appSize = 1;
  EXPECT_NE(a, b);
  b = a;
  b.lastUsedDate = Date::fromSeconds(1);
  EXPECT_NE(a, b);
  // The two differ in their last-used date and still share a hash, which is allowed: equal values
  // must hash alike, unequal ones may.
  EXPECT_EQ(std::hash<InstalledApp>{}(a), std::hash<InstalledApp>{}(b));
  LeftBehindApp x;
  x.id = "org.x";
  LeftBehindApp y = x;
  y.trashedAt = Date::fromSeconds(2);
  EXPECT_NE(x, y);
  EXPECT_EQ(std::hash<LeftBehindApp>{}(x), std::hash<LeftBehindApp>{}(y));
}

// Matching is exact in case and spacing, and anything else gives no value. The older name is
// accepted on reading, while toString writes the current one.
TEST(AppRecordsTest, RefusalsReadBackOnlyFromTheirExactNames) {
  EXPECT_EQ(parseOrphanRefusal("unreadable"), OrphanRefusal::unreadable);
  EXPECT_EQ(parseOrphanRefusal("contentsChanged"), OrphanRefusal::contentsChanged);
  for (const char* other : {"Unreadable", "", "unknown"}) EXPECT_EQ(parseOrphanRefusal(other), std::nullopt);
  EXPECT_STREQ(toString(OrphanRefusal::platformIdentifier), "platformIdentifier");
  EXPECT_EQ(parseOrphanRefusal("appleIdentifier"), OrphanRefusal::platformIdentifier);  // as stored before
  EXPECT_EQ(parseInstallerRefusal("stalePlan"), InstallerRefusal::stalePlan);
  EXPECT_EQ(parseInstallerRefusal("matchChanged"), InstallerRefusal::matchChanged);
  for (const char* other : {"StalePlan", "stale Plan", ""}) EXPECT_EQ(parseInstallerRefusal(other), std::nullopt);
  // A missing last field and an empty string there count as different entries.
  EXPECT_NE((InstallerRefusedEntry{"/d/x", "x", InstallerRefusal::weakMatch, std::nullopt}),
            (InstallerRefusedEntry{"/d/x", "x", InstallerRefusal::weakMatch, ""}));
}

}  // namespace
}  // namespace bm
