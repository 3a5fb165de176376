/*
 * Pins down the texts shown for apps and the records behind them: relative ages, compact byte
 * counts, data summaries by group, row facts, status lines, and the equality, hashing and stored
 * names of records. Dates come from daysBefore, which counts from one fixed day, and `now` is
 * passed in, so the relative texts do not depend on the day of the run. Where a function returns
 * several texts, they are candidates in order, the longest first, and the tests compare the whole
 * list.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <ctime>

#include "apps/AppFactsTexts.h"
#include "apps/InstallerRecords.h"

namespace bm {
namespace {

// Noon, local time, `days` before 2024-05-15 (a Wednesday).
Date daysBefore(int days, int hour = 12) {
  // The day of the month may leave its range in either direction, since mktime normalises it: 59
  // days before gives day -44 of May, which becomes 17 March.
  tm parts{};
  parts.tm_year = 124;
  parts.tm_mon = 4;
  parts.tm_mday = 15 - days;
  parts.tm_hour = hour;
  // Lets mktime work out daylight saving, so `hour` is the wall-clock hour on dates either side of
  // a clock change.
  parts.tm_isdst = -1;
  return Date::fromSeconds(static_cast<double>(std::mktime(&parts)));
}

TEST(AppFactsTextsTest, RelativeTextsCountCalendarDays) {
  const Date now = daysBefore(0);
  EXPECT_EQ(relativeAgeText(daysBefore(0, 8), now), "today");
  // A date after `now`, here tomorrow noon, reads as today instead of giving a negative age.
  EXPECT_EQ(relativeAgeText(daysBefore(-1), now), "today");
  EXPECT_EQ(relativeAgeText(daysBefore(1, 23), daysBefore(0, 10)), "yesterday");  // 11 hours, another day
  // Both sides of each change of unit. The counts are whole units of 7, 30 and 365 days, rounded
  // down: 59 days are 8 weeks, 729 days are 24 months, 1100 days are 3 years.
  const std::pair<int, const char*> bands[] = {{13, "13 days ago"},  {14, "2 weeks ago"},    {59, "8 weeks ago"},
                                               {60, "2 months ago"}, {729, "24 months ago"}, {730, "2 years ago"},
                                               {1100, "3 years ago"}};
  for (const auto& [days, text] : bands) EXPECT_EQ(relativeAgeText(daysBefore(days), now), text) << days;
  // Six days before the Wednesday is Thursday 9 May. Seven days before is a Wednesday again, so
  // the weekday alone would be unclear and the text must hold the date, 8 May.
  EXPECT_EQ(relativeDayText(daysBefore(6), now), "on Thursday");
  EXPECT_NE(relativeDayText(daysBefore(7), now).find("8"), std::string::npos);
}

TEST(AppFactsTextsTest, CompactBytesIgnoreTheUsersLocale) {
  // A null locale only asks for the current one. The answer is copied because the next setlocale
  // call may overwrite it.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // "," as the decimal mark, where installed
  // Units are powers of 1024. From ten up the number is rounded to a whole one (12.4 gives 12,
  // 99.5 gives 100); below ten one decimal stays, with a point in any locale.
  EXPECT_EQ(formatByteCountCompact(static_cast<uint64_t>(12.4 * 1073741824)), "12 GB");
  EXPECT_EQ(formatByteCountCompact(static_cast<uint64_t>(99.5 * 1073741824)), "100 GB");
  EXPECT_EQ(formatByteCountCompact(static_cast<uint64_t>(9.9 * 1073741824)), "9.9 GB");
  EXPECT_EQ(formatByteCountCompact(512ull << 20), "512 MB");
  EXPECT_EQ(formatByteCountCompact(0), "0 B");
  // The locale belongs to the whole process, so later tests would inherit the change.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AppFactsTextsTest, AppDataSummarisesByGroup) {
  LeftoverScanResult scan;
  // State and caches tie at 300 bytes, and caches must win although state is listed first.
  scan.leftovers = {{"state", "State and logs", "/a", 300, LeftoverCategory::state, true},
                    {"cache", "Caches", "/b", 300, LeftoverCategory::cache, true},
                    {"flatpak_data", "App container", "/c", 100, LeftoverCategory::container, true}};
  scan.totalBytes = 1;  // not used
  const AppData data = AppData::fromScanResult(scan);
  // The 700 bytes are summed from the three leftovers; taking the scan's own total would give 1.
  EXPECT_EQ(data, (AppData{700, 3, AppData::Fact{"caches", 300}, false}));
  EXPECT_EQ(AppData::fromScanResult({}), AppData{});
  // Zero bytes do not make two values equal: the unavailable flag and the largest group count as
  // well.
  EXPECT_NE((AppData{0, 0, std::nullopt, true}), AppData{});
  EXPECT_NE((AppData{0, 0, AppData::Fact{"x", 0}, false}), AppData{});
  EXPECT_EQ(leftoverLocationShortLabel("config"), "settings");
  // An unknown identifier falls back to a general label: "settings" in the short form, "App data"
  // in the long one.
  EXPECT_EQ(leftoverLocationShortLabel("unknown"), "settings");
  EXPECT_EQ(leftoverLocationDescription("unknown"), "App data");
  EXPECT_EQ(leftoverLocationDescription("config"), "Settings");
}

TEST(AppFactsTextsTest, RowFactsAndStatusLines) {
  const Date now = daysBefore(0);
  InstalledApp app;
  app.developer = "Example Corp";
  // Unset data means the size is still being measured, and that text comes alone, ahead of the
  // known developer.
  EXPECT_EQ(rowFacts(app, now), std::vector<std::string>{"Measuring\u2026"});
  // Data that is set but empty means measured and nothing found, so the developer shows; without
  // one, the missing opens do.
  app.data = AppData{};
  EXPECT_EQ(rowFacts(app, now), std::vector<std::string>{"Example Corp"});
  app.developer.reset();
  EXPECT_EQ(rowFacts(app, now), std::vector<std::string>{"No opens on record"});
  app.lastUsedDate = daysBefore(1);
  // 104857600 bytes are exactly 100 MB, the smallest size that earns a mention; one byte less
  // drops it below.
  app.data = AppData{104857600, 2, AppData::Fact{"app data", 104857600}, false};
  EXPECT_EQ(rowFacts(app, now),
            (std::vector<std::string>{"Opened yesterday \u00b7 app data 100 MB", "Opened yesterday"}));
  app.data->largest->bytes -= 1;
  EXPECT_EQ(rowFacts(app, now), std::vector<std::string>{"Opened yesterday"});
  app.data->unavailable = true;
  EXPECT_EQ(rowFacts(app, now), std::vector<std::string>{"Opened yesterday"});
  // A secondary copy does not show its own 1 GB of caches, so the same data is not told twice.
  InstalledApp copy;
  copy.isSecondaryCopy = true;
  copy.data = AppData{1 << 30, 1, AppData::Fact{"caches", 1 << 30}, false};
  EXPECT_EQ(rowFacts(copy, now), std::vector<std::string>{"data counted with the other copy"});

  LeftBehindApp gone;
  EXPECT_EQ(statusText(gone, false).back(), "Left 0 B behind");
  gone.trashedAppPath = "/t/Tool.AppImage";
  gone.entries.resize(1);
  // 1288490188 / 1073741824 is just under 1.2, which shows as 1.2 GB.
  gone.entries[0].physicalBytes = 1288490188;
  EXPECT_EQ(statusText(gone, false),
            (std::vector<std::string>{"In the Trash \u00b7 left 1.2 GB behind", "In the Trash \u00b7 left 1.2 GB",
                                      "Left 1.2 GB behind"}));
  // The kept wording replaces the Trash wording although the app still has a path in the Trash.
  EXPECT_EQ(statusText(gone, true),
            (std::vector<std::string>{"Kept for a reinstall \u00b7 left 1.2 GB behind", "Kept \u00b7 left 1.2 GB"}));
}

// A rescan that changes only a date, a size or the data is a new value.
TEST(AppRecordsTest, EqualityTakesEveryField) {
  InstalledApp a;
  a.id = "/home/u/Applications/A.AppImage";
  InstalledApp b = a;
  EXPECT_EQ(a, b);
  b.appSize = 1;
  EXPECT_NE(a, b);
  // Starts again from `a`, so the next inequality rests on the date alone.
  b = a;
  b.lastUsedDate = Date::fromSeconds(1);
  EXPECT_NE(a, b);
  // The two differ only in the last-used date, so the hash must leave that field out. Unequal
  // values may share a hash; equal ones must.
  EXPECT_EQ(std::hash<InstalledApp>{}(a), std::hash<InstalledApp>{}(b));
  LeftBehindApp x;
  x.id = "org.x";
  LeftBehindApp y = x;
  y.trashedAt = Date::fromSeconds(2);
  EXPECT_NE(x, y);
  EXPECT_EQ(std::hash<LeftBehindApp>{}(x), std::hash<LeftBehindApp>{}(y));
}

TEST(AppRecordsTest, RefusalsReadBackOnlyFromTheirExactNames) {
  EXPECT_EQ(parseOrphanRefusal("unreadable"), OrphanRefusal::unreadable);
  EXPECT_EQ(parseOrphanRefusal("contentsChanged"), OrphanRefusal::contentsChanged);
  // Matching is by exact case, and an unknown or empty name gives no value instead of a default.
  for (const char* other : {"Unreadable", "", "unknown"}) EXPECT_EQ(parseOrphanRefusal(other), std::nullopt);
  EXPECT_STREQ(toString(OrphanRefusal::platformIdentifier), "platformIdentifier");
  EXPECT_EQ(parseOrphanRefusal("appleIdentifier"), OrphanRefusal::platformIdentifier);  // as stored before
  EXPECT_EQ(parseInstallerRefusal("stalePlan"), InstallerRefusal::stalePlan);
  EXPECT_EQ(parseInstallerRefusal("matchChanged"), InstallerRefusal::matchChanged);
  for (const char* other : {"StalePlan", "stale Plan", ""}) EXPECT_EQ(parseInstallerRefusal(other), std::nullopt);
  // No text and an empty text in the last field are different values.
  EXPECT_NE((InstallerRefusedEntry{"/d/x", "x", InstallerRefusal::weakMatch, std::nullopt}),
            (InstallerRefusedEntry{"/d/x", "x", InstallerRefusal::weakMatch, ""}));
}

}  // namespace
}  // namespace bm
