/*
 * Checks the arithmetic behind the growth figures: medians, jumps in free space, the slope of free
 * space, chart points, retention, and growth per folder. The parts build on one another: the slope
 * is a median over quarter-day points with jumps taken out, and chart points are medians over
 * equal slices of time. The folder tests compare a newer snapshot with an older one of the same
 * source and match folders by key. Results are judged against kNow or the times passed in, so they
 * do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include "GrowthTestSupport.h"
#include "disk/GrowthMath.h"

namespace bm {
namespace {

using namespace bm::test;
using Source = FolderSnapshot::Source;

TEST(GrowthMath, Median) {
  struct Case {
    std::vector<double> values;
    double median;
  };
  // The input need not be sorted. An even count gives the mean of the middle two, so {4, 1, 3, 2}
  // gives (2 + 3) / 2 = 2.5, and an empty list gives 0.
  for (const Case& c : std::vector<Case>{
           {{}, 0}, {{5}, 5}, {{1, 3}, 2}, {{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{7, 7, 1, 9, 7}, 7}, {{-2, 10}, 4}})
    EXPECT_EQ(GrowthMath::median(c.values), c.median) << testing::PrintToString(c.values);
}

TEST(GrowthMath, JumpsAreConfirmedRisesAboveTheLimit) {
  // The limit is the larger of 1 % of the capacity and 2 GiB, so small volumes do not report minor
  // changes as jumps.
  const uint64_t big = 500 * kGiB;    // limit 5 GiB
  const uint64_t small = 100 * kGiB;  // limit 2 GiB (1 % would be 1 GiB)
  // A jump holds the index of the reading where free space has risen, and the size of the rise in
  // bytes.
  struct Case {
    const char* name;
    std::vector<uint64_t> free;
    uint64_t capacity;
    std::vector<GrowthMath::Jump> jumps;
  };
  // In the third case the reading at index 3 is up 20 GiB, but 119 and 118 GiB follow, so 19 GiB
  // is reported. A rise that is gone at the next reading is no jump, while one at the newest
  // reading counts although nothing after it can confirm it yet. Falls are not jumps.
  const std::vector<Case> cases = {
      {"one reading", {100 * kGiB}, big, {}},
      {"a rise that stays",
       {100 * kGiB, 100 * kGiB, 100 * kGiB, 120 * kGiB, 120 * kGiB, 120 * kGiB},
       big,
       {{3, 20.0 * kGiB}}},
      {"the confirmed size, not the raw rise",
       {100 * kGiB, 100 * kGiB, 100 * kGiB, 120 * kGiB, 119 * kGiB, 118 * kGiB},
       big,
       {{3, 19.0 * kGiB}}},
      {"a rise gone at the next reading",
       {100 * kGiB, 100 * kGiB, 100 * kGiB, 120 * kGiB, 100 * kGiB, 100 * kGiB},
       big,
       {}},
      {"1.5 GiB on a small volume", {50 * kGiB, 50 * kGiB, 51 * kGiB + kGiB / 2, 51 * kGiB + kGiB / 2}, small, {}},
      {"3 GiB on a small volume", {50 * kGiB, 50 * kGiB, 53 * kGiB, 53 * kGiB}, small, {{2, 3.0 * kGiB}}},
      {"a high first reading", {150 * kGiB, 100 * kGiB, 100 * kGiB}, big, {}},
      {"a rise at the newest reading", {100 * kGiB, 100 * kGiB, 100 * kGiB, 120 * kGiB}, big, {{3, 20.0 * kGiB}}},
      {"a sudden fall", {120 * kGiB, 120 * kGiB, 100 * kGiB, 100 * kGiB}, big, {}},
  };
  for (const Case& c : cases) {
    std::vector<GrowthSample> samples;
    // Ages shrink by 900 s per step, which puts the readings oldest first, as their indices in the
    // expected jumps require.
    for (size_t i = 0; i < c.free.size(); ++i) samples.push_back(reading(10000.0 - 900.0 * i, c.free[i], c.capacity));
    EXPECT_EQ(GrowthMath::freeSpaceJumps(samples), c.jumps) << c.name;
  }
}

TEST(GrowthMath, SlopeNeedsThreeQuarterDays) {
  // The slope is empty, not zero, when there is too little to go on. What counts is the number of
  // quarter-day points, not of readings: the dense series below spans 21,000 s, less than the
  // 21,600 s of one quarter day.
  EXPECT_EQ(GrowthMath::freeSpaceSlope({}), std::nullopt);
  EXPECT_EQ(GrowthMath::freeSpaceSlope({reading(0, 100 * kGiB)}), std::nullopt);
  // All within the first quarter day.
  EXPECT_EQ(GrowthMath::freeSpaceSlope(fallingReadings(21000, 0, 900, 100 * kGiB, 1e9)), std::nullopt);
  // Two readings three days apart make two quarter-day points.
  EXPECT_EQ(GrowthMath::freeSpaceSlope({reading(3 * kDay, 100 * kGiB), reading(0, 97 * kGiB)}), std::nullopt);
}

TEST(GrowthMath, SlopeOfThreeQuarterDaysIsTheMedianOfThreeSlopes) {
  // The readings are a quarter day apart. The pairs give (99 - 100) / 0.25 = -4, (97 - 99) / 0.25
  // = -8 and, from first to last, (97 - 100) / 0.5 = -6 GiB a day; the middle one is the result.
  const std::vector<GrowthSample> samples = {reading(kDay / 2, 100 * kGiB), reading(kDay / 4, 99 * kGiB),
                                             reading(0, 97 * kGiB)};
  // Slopes −4, −6 and −8 GiB a day.
  EXPECT_DOUBLE_EQ(*GrowthMath::freeSpaceSlope(samples), -6.0 * kGiB);
}

TEST(GrowthMath, SlopeOfASteadyFallIgnoresHowDenseTheReadingsAre) {
  // Steps of 15 minutes, one hour and a quarter day. Reducing the readings to quarter-day points
  // first keeps a dense stretch from outweighing a sparse one.
  for (double step : {900.0, 3600.0, 21600.0}) {
    const auto samples = fallingReadings(20 * kDay, 0, step, 200 * kGiB, 1.0 * kGiB);
    EXPECT_NEAR(*GrowthMath::freeSpaceSlope(samples), -1.0 * kGiB, 1e3) << step;
  }
}

TEST(GrowthMath, SlopeTakesJumpsOut) {
  auto samples = fallingReadings(10 * kDay, 0, 3600, 200 * kGiB, 1.0 * kGiB);
  // Lifts the second half by 20 GiB. Left in, the jump would turn a fall of 10 GiB over the ten
  // days into a rise of 10 GiB; taken out, the steady fall of 1 GiB a day shows again.
  for (size_t i = samples.size() / 2; i < samples.size(); ++i) samples[i].free += 20 * kGiB;
  samples = GrowthMath::sortedByDate(samples);
  ASSERT_EQ(GrowthMath::freeSpaceJumps(samples).size(), 1u);
  EXPECT_NEAR(*GrowthMath::freeSpaceSlope(samples), -1.0 * kGiB, 0.05 * kGiB);
}

TEST(GrowthMath, PointsAreMediansOfTheirSlices) {
  const Date start{kNow - 7 * kDay}, end{kNow};
  // Readings only on days 1 and 6 of eight buckets over seven days.
  const std::vector<GrowthSample> samples = {
      GrowthSample(Date{start.secondsSince1970 + 1 * kDay}, 10, 10, 100),
      GrowthSample(Date{start.secondsSince1970 + 1 * kDay + 600}, 20, 20, 100),
      GrowthSample(Date{start.secondsSince1970 + 6 * kDay}, 30, 40, 100),
  };
  // Eight buckets over seven days are 21 hours wide, so the two readings on day 1 share a bucket
  // and day 6 has its own. Empty buckets yield no point, which is why two points come back and not
  // eight. Used values 90 and 80 give 85, at the middle of the two dates, 300 s after the first.
  const auto used = GrowthMath::sparklinePoints(samples, start, end, 8);
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0], (GrowthMath::Point{Date{start.secondsSince1970 + kDay + 300}, 85}));
  EXPECT_EQ(used[1], (GrowthMath::Point{Date{start.secondsSince1970 + 6 * kDay}, 60}));
  const auto free = GrowthMath::freeSpacePoints(samples, start, end, 8);
  ASSERT_EQ(free.size(), 2u);
  // The third reading has 30 free and 40 available, which tells the two functions apart: the value
  // here is free space, while the sparkline above counts 100 - 40 = 60 used.
  EXPECT_EQ(free[0].value, 15);
  EXPECT_EQ(free[1].value, 30);
}

TEST(GrowthMath, PointsAtTheEdgesOfTheInterval) {
  // With eight buckets each is 100 s wide. Both ends belong to the interval; a reading exactly at
  // the end would fall into a ninth bucket by division and must go into the last one, together
  // with the reading at 700 s.
  const Date start{kNow - 800}, end{kNow};
  const std::vector<GrowthSample> samples = {
      GrowthSample(Date{kNow - 801}, 1, 1, 100),    // one second before the start: left out
      GrowthSample(start, 2, 2, 100),               // bucket 0
      GrowthSample(end, 4, 4, 100),                 // the last bucket
      GrowthSample(Date{kNow + 1}, 8, 8, 100),      // after the end: left out
      GrowthSample(Date{kNow - 100}, 6, 200, 100),  // available above capacity: 0 used
  };
  const auto points = GrowthMath::freeSpacePoints(samples, start, end, 8);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0], (GrowthMath::Point{start, 2}));
  EXPECT_EQ(points[1], (GrowthMath::Point{Date{kNow - 50}, 5}));
  EXPECT_EQ(GrowthMath::sparklinePoints(samples, start, end, 8).back().value, 48);  // median of 96 and 0
  // No buckets, an interval of no length and one that runs backwards give an empty list, so none
  // of them may reach a division by the width or the count.
  EXPECT_TRUE(GrowthMath::freeSpacePoints(samples, start, end, 0).empty());
  EXPECT_TRUE(GrowthMath::freeSpacePoints(samples, end, end, 8).empty());
  EXPECT_TRUE(GrowthMath::freeSpacePoints(samples, end, start, 8).empty());
}

TEST(GrowthMath, RetentionOfSamplesAndSnapshots) {
  // Deliberately out of order. The reading two days after the reference is dropped while the one
  // half a day after it stays, so a small clock error is tolerated. The two at 89 days share a
  // date and check that sorting is stable.
  const std::vector<GrowthSample> samples = {reading(-2 * kDay, 1),   reading(89 * kDay, 2), reading(91 * kDay, 3),
                                             reading(-0.5 * kDay, 4), reading(89 * kDay, 5), reading(0, 6)};
  std::vector<uint64_t> kept;
  for (const GrowthSample& s : GrowthMath::retainedSamples(samples, Date{kNow})) kept.push_back(s.free);
  EXPECT_EQ(kept, (std::vector<uint64_t>{2, 5, 6, 4}));  // oldest first, equal dates in their order

  const std::vector<FolderSnapshot> snapshots = {snapshot(-2 * kDay, Source::scan, {}),
                                                 snapshot(91 * kDay, Source::scan, {}),
                                                 snapshot(89 * kDay, Source::sweep, {})};
  const auto retained = GrowthMath::retainedSnapshots(snapshots, Date{kNow});
  ASSERT_EQ(retained.size(), 2u);
  EXPECT_EQ(retained[0], snapshots[2]);
  EXPECT_EQ(retained[1], snapshots[0]);  // a snapshot after now stays
}

TEST(GrowthMath, FolderGrowth) {
  // Serves as both path and key, because folder() makes entries that are looked up by their path.
  const std::string dev = "/home/a/Dev";
  struct Case {
    const char* name;
    std::vector<FolderSnapshot> snapshots;
    std::optional<int64_t> growth;
  };
  // The newest snapshot must be recent: one day old is fine, eight days is not. The older one must
  // lie far enough back: five days before the newest is enough, four is not, and ten still counts.
  // Scans are asked first; the sweep answers only when the scans hold no usable pair, as with a
  // single scan.
  const std::vector<Case> cases = {
      {"a week apart",
       {snapshot(7 * kDay, Source::scan, {folder(dev, 100)}), snapshot(0, Source::scan, {folder(dev, 350)})},
       250},
      {"shrank",
       {snapshot(6 * kDay, Source::scan, {folder(dev, 900)}), snapshot(kDay, Source::scan, {folder(dev, 300)})},
       -600},
      {"newest eight days old",
       {snapshot(15 * kDay, Source::scan, {folder(dev, 100)}), snapshot(8 * kDay, Source::scan, {folder(dev, 350)})},
       std::nullopt},
      {"older value only four days before",
       {snapshot(4 * kDay, Source::scan, {folder(dev, 100)}), snapshot(0, Source::scan, {folder(dev, 350)})},
       std::nullopt},
      {"ten days before the newest still counts",
       {snapshot(11 * kDay, Source::scan, {folder(dev, 100)}), snapshot(kDay, Source::scan, {folder(dev, 150)})},
       50},
      {"scan decides over sweep",
       {snapshot(7 * kDay, Source::sweep, {FolderSnapshot::Folder("Dev", dev, dev, 0)}),
        snapshot(7 * kDay, Source::scan, {folder(dev, 100)}),
        snapshot(0, Source::sweep, {FolderSnapshot::Folder("Dev", dev, dev, 9000)}),
        snapshot(0, Source::scan, {folder(dev, 200)})},
       100},
      {"sweep when the scans cannot tell",
       {snapshot(7 * kDay, Source::sweep, {FolderSnapshot::Folder("Dev", dev, dev, 0)}),
        snapshot(0, Source::sweep, {FolderSnapshot::Folder("Dev", dev, dev, 9000)}),
        snapshot(0, Source::scan, {folder(dev, 200)})},
       9000},
      {"the first of a repeated key",
       {snapshot(7 * kDay, Source::scan, {folder(dev, 100), folder(dev, 1)}),
        snapshot(0, Source::scan, {folder(dev, 200), folder(dev, 5000)})},
       100},
      {"snapshots after now play no part",
       {snapshot(7 * kDay, Source::scan, {folder(dev, 100)}), snapshot(0, Source::scan, {folder(dev, 200)}),
        snapshot(-kDay, Source::scan, {folder(dev, 9000)})},
       100},
      {"matched by key, not by path",
       {snapshot(7 * kDay, Source::scan, {FolderSnapshot::Folder("Dev", "target:dev", dev, 100)}),
        snapshot(0, Source::scan, {FolderSnapshot::Folder("Dev", "target:dev", dev, 200)})},
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GrowthMath::folderGrowth(dev, c.snapshots, Date{kNow}), c.growth) << c.name;
}

TEST(GrowthMath, WeekContributors) {
  // One MiB, so that the 100 MiB floor can be met exactly and missed by a byte.
  const uint64_t M = 1048576;
  const std::string home = "/home/a";
  using Contributors = std::vector<GrowthContributor>;
  struct Case {
    const char* name;
    std::vector<FolderSnapshot> snapshots;
    Contributors expected;
  };
  // Growth is credited to the deepest folder that explains it: x grew by 2 GiB, so of the 3 GiB in
  // Dev just 1 GiB is left for Dev itself. Being an ancestor goes by whole path components, so Dev
  // does not contain Developer. A folder without a baseline is not counted, since its earlier size
  // is unknown. In the tie, 7.5 and 6.5 days are both half a day from a week, and the older gives
  // 5 - 1 = 4 GiB.
  const std::vector<Case> cases = {
      {"no snapshots", {}, {}},
      {"one snapshot of each source",
       {snapshot(kDay, Source::scan, {folder(home + "/Dev", 900 * M)}),
        snapshot(kDay, Source::sweep, {folder(home + "/Dev", 900 * M)})},
       {}},
      {"nested folders count once",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/Dev", 10 * kGiB), folder(home + "/Dev/x", kGiB)}),
        snapshot(0, Source::scan, {folder(home + "/Dev", 13 * kGiB), folder(home + "/Dev/x", 3 * kGiB)})},
       {{"x", home + "/Dev/x", static_cast<int64_t>(2 * kGiB)}, {"Dev", home + "/Dev", static_cast<int64_t>(kGiB)}}},
      {"a similar name is no ancestor",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/Dev", 0), folder(home + "/Developer", 0)}),
        snapshot(0, Source::scan, {folder(home + "/Dev", 3 * kGiB), folder(home + "/Developer", 2 * kGiB)})},
       {{"Dev", home + "/Dev", static_cast<int64_t>(3 * kGiB)},
        {"Developer", home + "/Developer", static_cast<int64_t>(2 * kGiB)}}},
      {"a closing slash is an ancestor too",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/Dev/", 0, "Dev"), folder(home + "/Dev/x", 0)}),
        snapshot(0, Source::scan, {folder(home + "/Dev/", 3 * kGiB, "Dev"), folder(home + "/Dev/x", 2 * kGiB)})},
       {{"x", home + "/Dev/x", static_cast<int64_t>(2 * kGiB)}, {"Dev", home + "/Dev/", static_cast<int64_t>(kGiB)}}},
      {"the floor is 100 MiB",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/A", 0), folder(home + "/B", 0)}),
        snapshot(0, Source::scan, {folder(home + "/A", 100 * M), folder(home + "/B", 100 * M - 1)})},
       {{"A", home + "/A", static_cast<int64_t>(100 * M)}}},
      {"new and shrunk folders are no contributors",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/Old", 5 * kGiB)}),
        snapshot(0, Source::scan, {folder(home + "/Old", kGiB), folder(home + "/New", 9 * kGiB)})},
       {}},
      {"equal deltas by label",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/b", 0), folder(home + "/a", 0)}),
        snapshot(0, Source::scan, {folder(home + "/b", kGiB), folder(home + "/a", kGiB)})},
       {{"a", home + "/a", static_cast<int64_t>(kGiB)}, {"b", home + "/b", static_cast<int64_t>(kGiB)}}},
      {"the sweep comes first for one label and path",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/C", 0, "Caches")}),
        snapshot(0, Source::scan, {folder(home + "/C", 5 * kGiB, "Caches")}),
        snapshot(7 * kDay, Source::sweep, {FolderSnapshot::Folder("Caches", "target:c", home + "/C", 0)}),
        snapshot(0, Source::sweep, {FolderSnapshot::Folder("Caches", "target:c", home + "/C", kGiB)})},
       {{"Caches", home + "/C", static_cast<int64_t>(kGiB)}}},
      {"a repeated baseline key keeps its largest size",
       {snapshot(7 * kDay, Source::scan, {folder(home + "/A", kGiB), folder(home + "/A", 2 * kGiB)}),
        snapshot(0, Source::scan, {folder(home + "/A", 5 * kGiB)})},
       {{"A", home + "/A", static_cast<int64_t>(3 * kGiB)}}},
      {"the baseline nearest to a week ago, the older on a tie",
       {snapshot(7.5 * kDay, Source::scan, {folder(home + "/A", 1 * kGiB)}),
        snapshot(6.5 * kDay, Source::scan, {folder(home + "/A", 2 * kGiB)}),
        snapshot(0, Source::scan, {folder(home + "/A", 5 * kGiB)})},
       {{"A", home + "/A", static_cast<int64_t>(4 * kGiB)}}},
      {"a candidate 11 days old is not used",
       {snapshot(11 * kDay, Source::scan, {folder(home + "/A", 0)}),
        snapshot(0, Source::scan, {folder(home + "/A", 5 * kGiB)})},
       {}},
      {"a snapshot less than a day older than the newest is no candidate",
       {snapshot(0.5 * kDay, Source::scan, {folder(home + "/A", 0)}),
        snapshot(0, Source::scan, {folder(home + "/A", 5 * kGiB)})},
       {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GrowthMath::weekContributors(c.snapshots, Date{kNow - 7 * kDay}, Date{kNow}), c.expected) << c.name;
}

TEST(GrowthMath, WeekContributorsPassOverASourceOlderThanSince) {
  const std::vector<FolderSnapshot> snapshots = {snapshot(9 * kDay, Source::scan, {folder("/h/A", 0)}),
                                                 snapshot(3 * kDay, Source::scan, {folder("/h/A", 5 * kGiB)})};
  // The newest scan is three days old, before a since of two days ago, so it says nothing about
  // that period. With since at exactly three days it counts, and the scan from nine days ago
  // serves as its baseline.
  EXPECT_TRUE(GrowthMath::weekContributors(snapshots, Date{kNow - 2 * kDay}, Date{kNow}).empty());
  EXPECT_EQ(GrowthMath::weekContributors(snapshots, Date{kNow - 3 * kDay}, Date{kNow}).size(), 1u);
}

TEST(GrowthMath, RecentJump) {
  // Hourly readings over two days with a 20 GiB rise `hoursAgo` before the newest.
  auto withJump = [](double hoursAgo) {
    std::vector<GrowthSample> samples;
    // Runs from the oldest reading to the newest, giving 49 readings. The reading at exactly
    // hoursAgo already has the higher value, so the rise lies between it and the one an hour
    // older.
    for (double ago = 48 * 3600; ago >= 0; ago -= 3600)
      samples.push_back(reading(ago, ago <= hoursAgo * 3600 ? 120 * kGiB : 100 * kGiB));
    return samples;
  };
  // The pair holds the readings on either side of the rise, the last low one first. A rise 20
  // hours back is inside the one-day window, and one 25 hours back is outside it.
  const auto near = GrowthMath::recentJump(withJump(20), kDay);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->first, reading(21 * 3600, 100 * kGiB));
  EXPECT_EQ(near->second, reading(20 * 3600, 120 * kGiB));
  EXPECT_EQ(GrowthMath::recentJump(withJump(25), kDay), std::nullopt);
  EXPECT_EQ(GrowthMath::recentJump({}, kDay), std::nullopt);
}

}  // namespace
}  // namespace bm
