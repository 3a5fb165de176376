/*
 * Checks the rules that decide what enters the growth history, how long it stays and what is
 * reported from it. A new reading passes through recordVerdict, then samplesRecording sorts it in
 * and trims old ones; snapshots go through mergeSnapshot in the same spirit. computeWeekGrowth
 * then reads both lists. Further tests cover how snapshot folders are collected from a space tree,
 * scan findings and sweep tiles. Times are given as seconds before kNow, so a larger number is
 * older and a negative one lies after kNow.
 */
#include <gtest/gtest.h>

#include "GrowthTestSupport.h"
#include "disk/GrowthHistoryRules.h"
#include "disk/GrowthMath.h"
#include "fs/PathPolicy.h"
#include "scan/Finding.h"
#include "scan/SpaceNode.h"
#include "support/FixturePaths.h"
#include "sweep/SweepTile.h"

namespace bm {
namespace {

using namespace bm::test;
using Source = FolderSnapshot::Source;

// Turns dates into seconds before kNow, keeping the order of the list, so a comparison checks both
// which readings were kept and how they were sorted.
std::vector<double> agesOf(const std::vector<GrowthSample>& samples) {
  std::vector<double> ages;
  for (const GrowthSample& s : samples) ages.push_back(kNow - s.date.secondsSince1970);
  return ages;
}

TEST(GrowthHistoryRules, RecordVerdict) {
  const std::vector<GrowthSample> history = {reading(3 * kDay, 50 * kGiB), reading(0, 50 * kGiB)};
  struct Case {
    const char* name;
    std::vector<GrowthSample> history;
    GrowthSample sample;
    RecordVerdict verdict;
  };
  // The newest reading in history is at kNow. The gap needed after it is 870 s inclusive, which
  // leaves a little slack below 15 minutes. A reading dated before the newest is still taken up to
  // exactly one day back; one second more means clockBehind. Capacity is checked even when there
  // is no history to compare with.
  const std::vector<Case> cases = {
      {"the first reading", {}, reading(0, 50 * kGiB), RecordVerdict::recorded},
      {"no capacity", {}, reading(0, 50 * kGiB, 0), RecordVerdict::noCapacity},
      {"869 s after the newest", history, reading(-869, 50 * kGiB), RecordVerdict::tooSoon},
      {"at the same moment", history, reading(0, 50 * kGiB), RecordVerdict::tooSoon},
      {"870 s after the newest", history, reading(-870, 50 * kGiB), RecordVerdict::recorded},
      {"an hour before the newest", history, reading(3600, 50 * kGiB), RecordVerdict::recorded},
      {"a day before the newest", history, reading(kDay, 50 * kGiB), RecordVerdict::recorded},
      {"more than a day before the newest", history, reading(kDay + 1, 50 * kGiB), RecordVerdict::clockBehind},
      {"a year before the newest", history, reading(365 * kDay, 50 * kGiB), RecordVerdict::clockBehind},
  };
  for (const Case& c : cases) EXPECT_EQ(recordVerdict(c.history, c.sample), c.verdict) << c.name;
}

TEST(GrowthHistoryRules, ARecordedReadingIsSortedIntoPlaceAndRetentionCountsFromItsDate) {
  // Retention is 90 days. With the new reading 7200 s old, the 95-day one is too old and goes,
  // while the 80-day one stays. With the new reading 11 days ahead, the 80-day one is 80 + 11 = 91
  // days older than it and goes too.
  const std::vector<GrowthSample> history = {reading(95 * kDay, 1), reading(80 * kDay, 2), reading(3600, 3)};
  // An earlier reading (within a day) goes into place; nothing newer is dropped.
  EXPECT_EQ(agesOf(samplesRecording(history, reading(7200, 4))), (std::vector<double>{80 * kDay, 7200, 3600}));
  // A later one drops what is now more than 90 days older than it.
  EXPECT_EQ(agesOf(samplesRecording(history, reading(-11 * kDay, 5))), (std::vector<double>{3600, -11 * kDay}));
}

TEST(GrowthHistoryRules, AClockMovedForwardThenBackLosesNothing) {
  std::vector<GrowthSample> history;
  // Thirty days in half-day steps give 60 intervals, hence the 61 readings asserted below.
  for (double ago = 30 * kDay; ago >= 0; ago -= kDay / 2) history = samplesRecording(history, reading(ago, 50 * kGiB));
  ASSERT_EQ(history.size(), 61u);
  // The clock jumps two days ahead: an ordinary gap, kept.
  const GrowthSample ahead = reading(-2 * kDay, 49 * kGiB);
  ASSERT_EQ(recordVerdict(history, ahead), RecordVerdict::recorded);
  history = samplesRecording(history, ahead);
  ASSERT_EQ(history.size(), 62u);
  // Back to the right time: more than a day behind the newest, so not kept,
  // and the readings dated "in the future" stay.
  const GrowthSample back = reading(-900, 48 * kGiB);
  // The newest reading is two days ahead and this one only 900 s, so it lies nearly two days
  // behind the newest, past the one-day allowance.
  EXPECT_EQ(recordVerdict(history, back), RecordVerdict::clockBehind);
  // Retention from a clock set back counts from the newest reading instead.
  EXPECT_EQ(retentionReference(history, Date{kNow - 200 * kDay}), Date{kNow + 2 * kDay});
  // The oldest reading is 30 + 2 = 32 days before the reference, well inside 90, so the 61
  // readings and the one ahead remain. Counting from the clock set back would put the whole
  // history far in its future, and retainedSamples drops readings too far after its reference.
  EXPECT_EQ(GrowthMath::retainedSamples(history, retentionReference(history, Date{kNow - 200 * kDay})).size(), 62u);
}

TEST(GrowthHistoryRules, MeaningfulChange) {
  // Available starts 10 GiB above free, so lowering it by 10 MiB leaves it above free and the
  // constructor does not raise it back.
  const GrowthSample latest(Date{kNow}, 50 * kGiB, 60 * kGiB, 500 * kGiB);
  // 10 MiB, the smallest change in free or available space that counts; capacity counts from a
  // single byte and the date not at all.
  const uint64_t step = 10485760;
  struct Case {
    const char* name;
    GrowthSample sample;
    bool meaningful;
  };
  const std::vector<Case> cases = {
      {"free 10 MiB less one byte down",
       GrowthSample(Date{0}, latest.free - step + 1, latest.available, latest.capacity), false},
      {"free 10 MiB up", GrowthSample(Date{0}, latest.free + step, latest.available + step, latest.capacity), true},
      {"available 10 MiB down", GrowthSample(Date{0}, latest.free, latest.available - step, latest.capacity), true},
      {"capacity by one byte", GrowthSample(Date{0}, latest.free, latest.available, latest.capacity + 1), true},
      {"only the date", GrowthSample(Date{kNow + 5000}, latest.free, latest.available, latest.capacity), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isMeaningfulChange(latest, c.sample), c.meaningful) << c.name;
  EXPECT_TRUE(isMeaningfulChange(std::nullopt, latest));
}

TEST(GrowthHistoryRules, MergingSnapshots) {
  const auto scanAt = [](double ago, uint64_t bytes) { return snapshot(ago, Source::scan, {folder("/h/A", bytes)}); };
  const auto sweepAt = [](double ago, uint64_t bytes) { return snapshot(ago, Source::sweep, {folder("/h/A", bytes)}); };
  struct Case {
    const char* name;
    std::vector<FolderSnapshot> before;
    FolderSnapshot added;
    std::vector<FolderSnapshot> after;
  };
  // Ages are in seconds, so from 1000 to 401 is a gap of 599 s, just under the ten minutes within
  // which a newer snapshot replaces the last one of its source. In the fourth case the sweep in
  // between does not hide the scan at 1000 from the one at 800. Results stay ordered by date.
  const std::vector<Case> cases = {
      {"599 s later replaces", {scanAt(1000, 1)}, scanAt(401, 2), {scanAt(401, 2)}},
      {"600 s later adds", {scanAt(1000, 1)}, scanAt(400, 2), {scanAt(1000, 1), scanAt(400, 2)}},
      {"another source adds", {scanAt(1000, 1)}, sweepAt(990, 2), {scanAt(1000, 1), sweepAt(990, 2)}},
      {"only the newest of the source is replaced",
       {scanAt(5000, 1), scanAt(1000, 2), sweepAt(900, 3)},
       scanAt(800, 4),
       {scanAt(5000, 1), sweepAt(900, 3), scanAt(800, 4)}},
      {"an earlier one is added, never put in its place",
       {scanAt(1000, 1)},
       scanAt(1100, 2),
       {scanAt(1100, 2), scanAt(1000, 1)}},
      {"retention from the newest",
       {scanAt(95 * kDay, 1), scanAt(kDay, 2)},
       scanAt(0, 3),
       {scanAt(kDay, 2), scanAt(0, 3)}},
      {"an old one does not drop newer ones",
       {scanAt(10 * kDay, 1), scanAt(0, 2)},
       scanAt(95 * kDay, 3),
       {scanAt(10 * kDay, 1), scanAt(0, 2)}},
  };
  for (const Case& c : cases) {
    std::vector<FolderSnapshot> merged = c.before;
    // The result is true for the last case as well, where retention drops the added snapshot at
    // once and the list ends as it began.
    EXPECT_TRUE(mergeSnapshot(merged, c.added)) << c.name;
    EXPECT_EQ(merged, c.after) << c.name;
  }
  // False stands for nothing to store: a snapshot without folders, or one equal to what is already
  // there. The list must then be left as it was.
  std::vector<FolderSnapshot> unchanged = {scanAt(0, 1)};
  EXPECT_FALSE(mergeSnapshot(unchanged, snapshot(0, Source::scan, {})));  // no folders
  EXPECT_FALSE(mergeSnapshot(unchanged, scanAt(0, 1)));                   // the same again
  EXPECT_EQ(unchanged, (std::vector<FolderSnapshot>{scanAt(0, 1)}));
}

TEST(GrowthHistoryRules, HasWeekOfHistory) {
  EXPECT_FALSE(hasWeekOfHistory({}, {}, Date{kNow}));
  // Either list alone is enough to reach a week, and exactly seven days count; a reading one
  // second short does not.
  EXPECT_TRUE(hasWeekOfHistory({}, {snapshot(8 * kDay, Source::scan, {folder("/h/A", 1)})}, Date{kNow}));
  EXPECT_TRUE(hasWeekOfHistory({reading(7 * kDay, 1)}, {}, Date{kNow}));
  EXPECT_FALSE(hasWeekOfHistory({reading(7 * kDay - 1, 1)}, {snapshot(kDay, Source::scan, {})}, Date{kNow}));
}

TEST(GrowthHistoryRules, WeekGrowth) {
  // An empty sinceAgo means that no growth is expected at all. Otherwise it is the age of the
  // baseline reading, and span runs from there to the newest reading, not to now.
  struct Case {
    const char* name;
    std::vector<GrowthSample> samples;
    std::optional<double> sinceAgo;
    double span;
    int64_t bytes;
  };
  // Sets free and available alike, so that used() gives back exactly usedBytes.
  auto used = [](double ago, uint64_t usedBytes) {
    return GrowthSample(Date{kNow - ago}, 500 * kGiB - usedBytes, 500 * kGiB - usedBytes, 500 * kGiB);
  };
  // The mark is seven days before now. A reading up to 12 hours older than the mark may be the
  // baseline; one second beyond that, the next reading after the mark is taken, here the one three
  // days old with 30 - 20 = 10 bytes. Readings after now are ignored, and a span under a day gives
  // no result. With the newest reading three days old, the span is 7 - 3 = 4 days.
  const std::vector<Case> cases = {
      {"no readings", {}, std::nullopt, 0, 0},
      {"only readings after now", {used(-3600, 1), used(-7200, 2)}, std::nullopt, 0, 0},
      {"one reading", {used(0, 1)}, std::nullopt, 0, 0},
      {"23 hours", {used(23 * 3600, 1), used(0, 2)}, std::nullopt, 0, 0},
      {"exactly a day", {used(kDay, 1), used(0, 2)}, kDay, kDay, 1},
      {"a baseline 12 hours before the mark",
       {used(7.5 * kDay, 10), used(3 * kDay, 20), used(0, 30)},
       7.5 * kDay,
       7.5 * kDay,
       20},
      {"a baseline 12 hours and a second before the mark",
       {used(7.5 * kDay + 1, 10), used(3 * kDay, 20), used(0, 30)},
       3 * kDay,
       3 * kDay,
       10},
      {"a gap from nine to two days ago", {used(9 * kDay, 10), used(2 * kDay, 20), used(0, 25)}, 2 * kDay, 2 * kDay, 5},
      {"the newest three days old", {used(7 * kDay, 100), used(3 * kDay, 40)}, 7 * kDay, 4 * kDay, -60},
      {"used space fell by 5,000,000,000 bytes",
       {used(7 * kDay, 6000000000), used(0, 1000000000)},
       7 * kDay,
       7 * kDay,
       -5000000000},
      {"available above capacity counts as nothing used",
       {used(7 * kDay, 100), GrowthSample(Date{kNow}, 10, 600 * kGiB, 500 * kGiB)},
       7 * kDay,
       7 * kDay,
       -100},
  };
  for (const Case& c : cases) {
    const auto week = computeWeekGrowth(c.samples, {}, Date{kNow});
    // A mismatch stops the test here, so below this line an empty week is an expected one and can
    // be skipped.
    ASSERT_EQ(week.has_value(), c.sinceAgo.has_value()) << c.name;
    if (!week) continue;
    EXPECT_EQ(week->since, Date{kNow - *c.sinceAgo}) << c.name;
    EXPECT_EQ(week->span, c.span) << c.name;
    EXPECT_EQ(week->bytes, c.bytes) << c.name;
    EXPECT_TRUE(week->contributors.empty()) << c.name;
  }
}

TEST(GrowthHistoryRules, WeekGrowthOfTenDaysOfReadingsIsAFullWeekWithContributors) {
  const auto samples = fallingReadings(10 * kDay, 0, 900, 200 * kGiB, 1.0 * kGiB);
  const std::vector<FolderSnapshot> snapshots = {snapshot(7 * kDay, Source::scan, {folder("/h/A", kGiB)}),
                                                 snapshot(600, Source::scan, {folder("/h/A", 4 * kGiB)})};
  // Now falls between two quarter-hourly readings, so the newest usable one is 900 s before kNow.
  // The baseline can likewise miss the seven-day mark by part of a step, hence the tolerance of
  // 900 s.
  const auto week = computeWeekGrowth(samples, snapshots, Date{kNow - 300});
  ASSERT_TRUE(week);
  EXPECT_NEAR(week->span, 7 * kDay, 900);
  EXPECT_TRUE(week->isFullWeek());
  EXPECT_EQ(week->contributors, (std::vector<GrowthContributor>{{"A", "/h/A", static_cast<int64_t>(3 * kGiB)}}));
  EXPECT_TRUE((WeekGrowth{0, {}, WeekGrowth::fullWeekSpan, {}}.isFullWeek()));
  EXPECT_FALSE((WeekGrowth{0, {}, WeekGrowth::fullWeekSpan - 1, {}}.isFullWeek()));
}

// Takes bytes as given without adding up the children, which lets a test build a child larger than
// its parent.
SpaceNode node(const std::string& path, uint64_t bytes, std::vector<SpaceNode> children = {},
               SpaceNode::Kind kind = SpaceNode::Kind::directory) {
  SpaceNode n;
  n.name = SpaceNode::nameForPath(path);
  n.path = path;
  n.kind = kind;
  n.bytes = bytes;
  n.children = std::move(children);
  return n;
}

std::vector<std::string> pathsOf(const std::vector<FolderSnapshot::Folder>& folders) {
  std::vector<std::string> paths;
  for (const auto& f : folders) paths.push_back(f.path);
  return paths;
}

TEST(FolderSnapshotFolders, CollectedFromTheSpaceTree) {
  // 256 MiB, the smallest folder size that is collected.
  const uint64_t floor = 268435456;
  const SpaceNode root =
      node("/h", 100 * kGiB,
           {node("/h/big.iso", 5 * kGiB, {}, SpaceNode::Kind::file),
            node("/h/A", floor, {node("/h/A/B", floor, {node("/h/A/B/C", floor, {node("/h/A/B/C/D", floor)})})}),
            node("/h/Small", floor - 1, {node("/h/Small/Big", 2 * floor)}), node("/h/Z", 3 * floor)});
  std::vector<FolderSnapshot::Folder> folders;
  // The root itself and the file are left out. Three levels below the root are taken, so D on the
  // fourth is missing. Small is one byte under the floor, and its whole branch is skipped, even
  // though Big inside it is twice the floor.
  FolderSnapshot::collectFolders(root, 1, folders);
  EXPECT_EQ(pathsOf(folders), (std::vector<std::string>{"/h/A", "/h/A/B", "/h/A/B/C", "/h/Z"}));
  EXPECT_EQ(folders[0], FolderSnapshot::Folder("A", "/h/A", "/h/A", floor));
}

TEST(FolderSnapshotFolders, AtMostSixHundredInDepthFirstOrder) {
  std::vector<SpaceNode> children;
  // Makes 700 candidates in pairs of parent and child. Depth first, folder i lands at index 2i, so
  // the cap of 600 ends with the pair for 299 at 598 and 599. Breadth first would have listed the
  // 350 parents before a single child.
  for (int i = 0; i < 350; ++i)
    children.push_back(node("/h/" + std::to_string(i), kGiB, {node("/h/" + std::to_string(i) + "/x", kGiB)}));
  const SpaceNode root = node("/h", 1000 * kGiB, std::move(children));
  std::vector<FolderSnapshot::Folder> folders;
  FolderSnapshot::collectFolders(root, 1, folders);
  ASSERT_EQ(folders.size(), 600u);
  EXPECT_EQ(folders[598].path, "/h/299");
  EXPECT_EQ(folders[599].path, "/h/299/x");
}

TEST(FolderSnapshotFolders, FromScanFindings) {
  Finding top, inner, file;
  top.url = "/h/Dev";
  top.isDir = true;
  top.physicalBytes = 7;
  inner.url = "/h/Dev/x";
  inner.isDir = true;
  file.url = "/h/a.iso";
  // Of the three findings, the directory directly in home is the one expected. The other directory
  // lies a level deeper, and the ISO is not a directory.
  const auto folders = scanSnapshotFolders({top, inner, file}, "/h");
  EXPECT_EQ(folders, (std::vector<FolderSnapshot::Folder>{FolderSnapshot::Folder("Dev", "/h/Dev", "/h/Dev", 7)}));
}

TEST(FolderSnapshotFolders, FromSweepTiles) {
  const std::string home = "/home/someone";
  auto target = [](const std::string& id, const std::string& title, std::vector<std::string> templates) {
    Target t;
    t.id = id;
    t.title = title;
    for (auto& path : templates) {
      PathSpec spec;
      spec.templatePath = path;
      t.paths.push_back(spec);
    }
    return t;
  };
  SweepTile tile;
  tile.targets = {target("groups", "Groups", {"~/.var/app/*.{match}"}),
                  target("derived", "JetBrains", {"~/.cache/JetBrains", "/other"}),
                  target("home", "Home", {"~"}),
                  target("first", "Wild", {"~/*.cache"}),
                  target("abs", "Abs", {"/var/tmp/*/x"}),
                  target("rel", "Relative", {"cache/x"}),
                  target("empty", "Empty", {}),
                  target("unsized", "Unsized", {"~/u"})};
  tile.measured = {{"groups", 1}, {"derived", 2}, {"home", 3}, {"first", 4}, {"abs", 5}, {"rel", 6}, {"empty", 7}};
  tile.perTarget = {{"unsized", 8}};  // not read while measured has entries
  // A tile with warnings contributes nothing, so this copy must not double the entries of the
  // first tile.
  SweepTile warned = tile;
  warned.warnings = {"could not read"};
  SweepTile again;
  again.targets = {tile.targets[1]};
  // Here measured is empty, so the sizes are read from perTarget instead.
  again.perTarget = {{"derived", 9}};

  // The helper pathsOf above hides the one in bm::test, so that one must be named in full. The
  // derived target appears in two tiles and is expected twice, as repeated keys are not merged
  // here.
  const auto folders = sweepSnapshotFolders(*test::pathsOf(home), {tile, warned, again});
  const std::vector<FolderSnapshot::Folder> expected = {
      FolderSnapshot::Folder("Groups", "target:groups", home + "/.var/app", 1),
      FolderSnapshot::Folder("JetBrains", "target:derived", home + "/.cache/JetBrains", 2),
      FolderSnapshot::Folder("Home", "target:home", home, 3),
      FolderSnapshot::Folder("Wild", "target:first", home, 4),
      FolderSnapshot::Folder("Abs", "target:abs", "/var/tmp", 5),
      FolderSnapshot::Folder("JetBrains", "target:derived", home + "/.cache/JetBrains", 9),
  };
  EXPECT_EQ(folders, expected);
}

TEST(GrowthRecords, SampleAndFolderMaking) {
  const GrowthSample low(Date{1}, 50, 20, 100);
  EXPECT_EQ(low.available, 50u);
  // Used space is capacity less available, not less free: 100 - 30 = 70 in the next check.
  // Available above capacity gives 0 instead of wrapping around in unsigned arithmetic.
  EXPECT_EQ(GrowthSample(Date{1}, 10, 150, 100).used(), 0u);
  EXPECT_EQ(GrowthSample(Date{1}, 10, 30, 100).used(), 70u);
  // Without a key of its own, a folder takes its path as the key by which snapshots are compared.
  EXPECT_EQ(FolderSnapshot::Folder("a", std::nullopt, "/p", 1).key, "/p");
  EXPECT_NE(FolderSnapshot::Folder("a", std::nullopt, "/p", 1), FolderSnapshot::Folder("b", std::nullopt, "/p", 1));
  EXPECT_EQ(parseFolderSnapshotSource("scan"), FolderSnapshot::Source::scan);
  EXPECT_EQ(parseFolderSnapshotSource("SCAN"), std::nullopt);
  EXPECT_EQ(rawValue(FolderSnapshot::Source::sweep), "sweep");
}

}  // namespace
}  // namespace bm
