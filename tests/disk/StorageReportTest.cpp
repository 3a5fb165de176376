#include <gtest/gtest.h>
#include <sys/statfs.h>

#include <algorithm>

#include "disk/SnapperRunner.h"
#include "disk/StorageProbe.h"
#include "disk/StorageReport.h"
#include "disk/SystemDataBreakdown.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(StorageProbe, ReadsTheVolumeOfTheHomeItIsGiven) {
  test::TempTree tree;
  EXPECT_FALSE(probeStorage(*test::pathsOf(tree.path("missing"))));
  std::optional<StorageReport> report = probeStorage(*test::pathsOf(tree.root()));
  ASSERT_TRUE(report);
  EXPECT_GT(report->totalCapacity, 0u);
  EXPECT_LE(report->available + report->reservedBytes, report->totalCapacity);
  EXPECT_EQ(report->usableCapacity(), report->totalCapacity - report->reservedBytes);
  // What is kept back is named by the home's file system.
  struct statfs type;
  ASSERT_EQ(::statfs(tree.root().c_str(), &type), 0);
  EXPECT_EQ(report->reserveKind, reserveKindOf(static_cast<unsigned long>(type.f_type)));
}

// A fixture home beside a private folder with a fake snapper: what snapper
// lists (or Timeshift's settings file alone) becomes the report's snapshot
// facts, and System Data's snapshots part comes from them. The System Data
// figures: 10 GB left outside the home folder and apps, 1.5 GB of it in
// snapshots where quota groups tell it.
TEST(StorageProbe, SnapshotFactsFromTheListingFeedTheReportAndSystemData) {
  constexpr uint64_t GB = 1'000'000'000;
  const std::string sized =
      R"({"root": [{"number": 0, "description": "current"},)"
      R"( {"number": 5, "date": "2024-05-01 10:00:00", "used-space": 1000000000, "description": "timeline"},)"
      R"( {"number": 6, "date": "2024-05-02 10:00:00", "used-space": 500000000, "description": "zypp"}]})";
  const std::string unsized =
      R"({"root": [{"number": 5, "date": "2024-05-01 10:00:00"}, {"number": 6, "date": "2024-05-02 10:00:00"}]})";
  struct Case {
    const char* name;
    std::optional<std::string> script;  // snapper's body; none: no snapper
    bool timeshift;
    SnapshotFacts facts;
    std::optional<SystemDataPart> part;
  };
  const std::optional<Date> newest = LocalSnapshots::parseDate("2024-05-02 10:00:00");
  const Case cases[] = {
      {"sized", "printf '%s' '" + sized + "'", false,
       SnapshotFacts{SnapshotAvailability::measured, 2, newest, 1'500'000'000, true, true},
       SystemData::snapshotsPart(2, 1'500'000'000)},
      {"unsized", "printf '%s' '" + unsized + "'", true,
       SnapshotFacts{SnapshotAvailability::measured, 2, newest, std::nullopt, true, true},
       SystemData::snapshotsPart(2, std::nullopt)},
      {"none listed", R"(printf '{"root": [{"number": 0}]}')", false,
       SnapshotFacts{SnapshotAvailability::noSnapshots, 0, std::nullopt, std::nullopt, true, true}, std::nullopt},
      {"refused", "echo 'No permissions.' >&2; exit 1", false,
       SnapshotFacts{SnapshotAvailability::notListed, 0, std::nullopt, std::nullopt, true, true}, std::nullopt},
      {"timeshift", std::nullopt, true,
       SnapshotFacts{SnapshotAvailability::rootOnly, 0, std::nullopt, std::nullopt, true},
       SystemData::rootOnlySnapshotsPart()},
      {"neither", std::nullopt, false, SnapshotFacts{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    const std::string home = tree.dir("home");
    tree.file("home/notes.txt", "kept");
    tree.dir("bin");
    if (c.script) tree.file("bin/snapper", "#!/bin/sh\n" + *c.script + "\n", 0755);
    if (c.timeshift) tree.file("etc/timeshift/timeshift.json", "{}");
    SnapperRunner runner(tree.path("bin"));
    const std::string root = tree.root();
    // The snapshots' file system is the fixture home's own here.
    const SnapshotFactsReader reader = [&] {
      return readSnapshotFacts(
          runner, [&] { return timeshiftInstalled(root); }, home, home);
    };
    std::optional<StorageReport> report = probeStorage(*test::pathsOf(home), reader);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->snapshots, c.facts);

    SystemDataInput input;
    input.report = *report;
    input.report.totalCapacity = 100 * GB;
    input.report.available = 40 * GB;
    input.report.reservedBytes = 0;
    input.homeBytes = 45 * GB;
    input.applicationsBytes = 5 * GB;
    const SystemDataBreakdown breakdown = SystemData::makeBreakdown(input);
    EXPECT_EQ(breakdown.totalBytes, 10 * GB);
    auto found = std::find_if(breakdown.parts.begin(), breakdown.parts.end(),
                              [](const SystemDataPart& part) { return part.kind == SystemDataPart::Kind::snapshots; });
    ASSERT_EQ(found != breakdown.parts.end(), c.part.has_value());
    if (!c.part) continue;
    EXPECT_EQ(*found, *c.part);
    // Their space is named where snapper tells it, no longer unexplained.
    EXPECT_EQ(breakdown.unexplainedBytes, 10 * GB - found->bytes.value_or(0));
  }

  // Snapshots of another file system than the home folder's hold none of
  // its space: known to the report, no part of its System Data.
  test::TempTree tree;
  tree.file("bin/snapper", "#!/bin/sh\nprintf '%s' '" + sized + "'\n", 0755);
  SnapperRunner runner(tree.path("bin"));
  SnapshotFacts elsewhere = readSnapshotFacts(runner, {}, tree.dir("home"), "/proc");
  EXPECT_EQ(elsewhere.count, 2);
  EXPECT_FALSE(elsewhere.onHomeVolume);
  EXPECT_FALSE(elsewhere.holdHomeFiles);
  SystemDataInput input;
  input.report.snapshots = elsewhere;
  EXPECT_TRUE(SystemData::makeBreakdown(input).parts.empty());
}

}  // namespace
}  // namespace bm
