#include <gtest/gtest.h>

#include "disk/LocalSnapshots.h"
#include "disk/StorageProbe.h"
#include "disk/StorageReport.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

const StorageBucket& bucket(const StorageReport& report, const std::string& id) {
  for (const StorageBucket& b : report.buckets)
    if (b.id == id) return b;
  throw std::runtime_error("no bucket " + id);
}

StorageProbeInput input(uint64_t important, uint64_t free, std::optional<std::string> listing = std::nullopt) {
  StorageProbeInput in;
  in.volumePath = "/home";
  in.importantUsage = important;
  in.rawFree = free;
  in.totalCapacity = 1000;
  in.homeAccessAvailable = true;
  in.snapshotsStdout = std::move(listing);
  return in;
}

TEST(StorageReport, PurgeableIsTheGapBetweenTheTwoFreeFiguresOrFlagsAContradiction) {
  struct Case {
    uint64_t important, free, purgeable;
    BucketAvailability availability;
  };
  for (const Case& c :
       {Case{500, 200, 300, BucketAvailability::measured}, Case{200, 500, 0, BucketAvailability::inconsistentRead},
        Case{200, 200, 0, BucketAvailability::measured}}) {
    StorageReport report = buildStorageReport(input(c.important, c.free));
    EXPECT_EQ(report.purgeable, c.purgeable) << c.important;
    EXPECT_EQ(bucket(report, "purgeable").bytes, c.purgeable);
    EXPECT_EQ(bucket(report, "purgeable").availability, c.availability);
    EXPECT_EQ(report.importantAvailable, c.important);
    EXPECT_EQ(report.rawFree, c.free);
  }
}

TEST(StorageReport, ThreeBucketsInTheirOrder) {
  StorageReport report = buildStorageReport(input(10, 10));
  ASSERT_EQ(report.buckets.size(), 3u);
  EXPECT_EQ(report.buckets[0].id, "purgeable");
  EXPECT_EQ(report.buckets[0].label, "Purgeable space");
  EXPECT_EQ(report.buckets[1].id, "snapshots");
  EXPECT_EQ(report.buckets[1].label, "Time Machine local snapshots");
  EXPECT_EQ(report.buckets[2].id, "developer");
  EXPECT_EQ(report.buckets[2].label, "Developer support & caches");
  EXPECT_EQ(report.buckets[2].plainExplanation,
            "Xcode device support, simulators, and build caches under ~/Library/Developer.");
}

TEST(StorageReport, SnapshotAvailabilityFollowsTheListing) {
  const std::string two =
      "Snapshots for disk /:\ncom.apple.TimeMachine.2024-05-01-101500.local\n"
      "com.apple.TimeMachine.2024-05-02-090000.local\n";
  struct Case {
    std::optional<std::string> listing;
    SnapshotAvailability report;
    BucketAvailability bucket;
    size_t count;
    std::string explanation;
  };
  for (const Case& c :
       {Case{std::nullopt, SnapshotAvailability::unavailableSandbox, BucketAvailability::unavailableSandbox, 0,
             "Local Time Machine snapshots don't exist on Linux, so there are none to list or explain."},
        Case{"", SnapshotAvailability::noSnapshots, BucketAvailability::measured, 0,
             "No local Time Machine snapshots."},
        Case{"Error: something failed\n", SnapshotAvailability::noSnapshots, BucketAvailability::measured, 0,
             "No local Time Machine snapshots."},
        Case{two, SnapshotAvailability::measured, BucketAvailability::measured, 2,
             "You have 2 local Time Machine snapshot(s). Linux keeps these as a safety net and thins them "
             "automatically; their space is counted as purgeable."}}) {
    StorageReport report = buildStorageReport(input(10, 10, c.listing));
    EXPECT_EQ(report.snapshotAvailability, c.report);
    EXPECT_EQ(report.snapshots.size(), c.count);
    EXPECT_EQ(bucket(report, "snapshots").availability, c.bucket);
    EXPECT_EQ(bucket(report, "snapshots").bytes, 0u);
    EXPECT_EQ(bucket(report, "snapshots").plainExplanation, c.explanation);
  }
}

TEST(StorageReport, DeveloperBucketMeasuresOnlyWithHomeAccessAndWhenAsked) {
  int calls = 0;
  auto measure = [&calls] {
    ++calls;
    return uint64_t{4096};
  };
  StorageProbeInput in = input(10, 10);

  in.homeAccessAvailable = false;
  StorageReport report = buildStorageReport(in, measure);
  EXPECT_EQ(bucket(report, "developer").availability, BucketAvailability::needsHomeAccess);
  EXPECT_EQ(bucket(report, "developer").bytes, 0u);
  EXPECT_EQ(calls, 0);

  in.homeAccessAvailable = true;
  report = buildStorageReport(in);
  EXPECT_EQ(bucket(report, "developer").availability, BucketAvailability::measuring);
  EXPECT_EQ(bucket(report, "developer").bytes, 0u);

  report = buildStorageReport(in, measure);
  EXPECT_EQ(bucket(report, "developer").availability, BucketAvailability::measured);
  EXPECT_EQ(bucket(report, "developer").bytes, 4096u);
  EXPECT_EQ(calls, 1);
}

TEST(SnapshotListing, KeepsLinesWithAStampTrimmedAndInOrder) {
  const std::string listing =
      "Snapshots for disk /:\r\n"
      " \tcom.apple.TimeMachine.2024-05-02-090000.local\t \r\n"
      "\n\n"
      "\u00a0com.apple.TimeMachine.2024-05-01-101500.local\u2028"
      "2023-12-31-235959\u0085"
      "com.apple.TimeMachine.2024-05-01-101500.local\v"
      "two.2024-01-01-000000.2025-01-01-000000.x\f"
      "short.2024-01-01-00000.local\r"
      "long.2024-01-01-0000000.local\u2029"
      "digits.2024-01-01-00000x.local";
  std::vector<SnapshotInfo> infos = parseSnapshotInfos(listing);
  std::vector<SnapshotInfo> expected = {
      {"com.apple.TimeMachine.2024-05-02-090000.local", "2024-05-02 09:00:00"},
      {"com.apple.TimeMachine.2024-05-01-101500.local", "2024-05-01 10:15:00"},
      {"2023-12-31-235959", "2023-12-31 23:59:59"},
      {"com.apple.TimeMachine.2024-05-01-101500.local", "2024-05-01 10:15:00"},  // duplicates stay
      {"two.2024-01-01-000000.2025-01-01-000000.x", "2024-01-01 00:00:00"},      // the first stamp wins
  };
  EXPECT_EQ(infos, expected);
}

TEST(SnapshotListing, StampShapeIsTestedByByteWithoutReadingPastIt) {
  struct Case {
    std::string line;
    std::optional<std::string> iso;
  };
  for (const Case& c :
       {Case{"2024-13-45-101500", "2024-13-45 10:15:00"},  // month and day are not tested
        Case{"..2024-05-01-101500..", "2024-05-01 10:15:00"}, Case{"2024-05-01-10150", std::nullopt},
        Case{"2024/05/01-101500", std::nullopt}, Case{"2024-05-01-1015001", std::nullopt},
        // 17 bytes with a two-byte month: cut by bytes, never past the component
        Case{"2024-\u00e9-01-101500", "2024-\u00e9-01 10:15:00"}, Case{"2024-\u00e9\u00e9-101500", std::nullopt},
        Case{"", std::nullopt}, Case{"\xff\xfe", std::nullopt}})
    EXPECT_EQ(snapshotCreatedIso(c.line), c.iso) << c.line;
}

TEST(StorageProbe, ReadsTheVolumeAndTheListingOnlyWhenTheVolumeCanBeRead) {
  test::TempTree tree;
  int listings = 0;
  auto reader = [&listings]() -> std::optional<std::string> {
    ++listings;
    return std::string("com.apple.TimeMachine.2024-05-01-101500.local\n");
  };
  EXPECT_FALSE(probeStorageAt(*test::pathsOf(tree.path("missing")), true, false, reader));
  EXPECT_EQ(listings, 0);

  std::optional<StorageReport> report = probeStorageAt(*test::pathsOf(tree.root()), true, false, reader);
  ASSERT_TRUE(report);
  EXPECT_EQ(listings, 1);
  EXPECT_GT(report->totalCapacity, 0u);
  EXPECT_EQ(report->importantAvailable, report->rawFree);
  EXPECT_EQ(report->purgeable, 0u);
  EXPECT_LE(report->rawFree + report->reservedBytes, report->totalCapacity);
  EXPECT_EQ(report->usableCapacity(), report->totalCapacity - report->reservedBytes);
  EXPECT_EQ(report->snapshotAvailability, SnapshotAvailability::measured);
  EXPECT_EQ(bucket(*report, "developer").availability, BucketAvailability::measuring);

  report = probeStorageAt(*test::pathsOf(tree.root()), true, false, [] { return std::optional<std::string>(); });
  ASSERT_TRUE(report);
  EXPECT_EQ(report->snapshotAvailability, SnapshotAvailability::unavailableSandbox);
  EXPECT_EQ(probeStorage(*test::processPaths(), false, false)->snapshotAvailability,
            SnapshotAvailability::unavailableSandbox);
}

TEST(StorageProbe, MeasuresTheDeveloperFolderOfTheHomeItIsGiven) {
  test::TempTree tree;
  tree.sizedFile("Library/Developer/Xcode/cache.bin", 64 * 1024);
  std::optional<StorageReport> report = probeStorageAt(*test::pathsOf(tree.root()), true, true, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(bucket(*report, "developer").availability, BucketAvailability::measured);
  EXPECT_GE(bucket(*report, "developer").bytes, 64u * 1024);
  // Without home access nothing is measured.
  report = probeStorageAt(*test::pathsOf(tree.root()), false, true, {});
  ASSERT_TRUE(report);
  EXPECT_EQ(bucket(*report, "developer").bytes, 0u);
}

class ScriptedSnapshots : public SnapshotCommandRunner {
 public:
  bool available = true;
  SnapshotCommandResult result;
  bool isAvailable() const override { return available; }
  SnapshotCommandResult run(const std::vector<std::string>&) override { return result; }
};

TEST(StorageProbe, OnlyASuccessfulListingCountsAsTheSnapshotsFound) {
  ScriptedSnapshots runner;
  runner.result = {0, "Snapshots for disk /:\n2024-05-01-101500\ncom.apple.TimeMachine.2024-05-02-090000.local\n", ""};
  std::optional<std::string> names = readLocalSnapshotList(runner);
  ASSERT_TRUE(names);
  StorageReport report = buildStorageReport(input(10, 10, names));
  EXPECT_EQ(report.snapshotAvailability, SnapshotAvailability::measured);
  ASSERT_EQ(report.snapshots.size(), 2u);
  EXPECT_EQ(report.snapshots[1],
            (SnapshotInfo{"com.apple.TimeMachine.2024-05-01-101500.local", "2024-05-01 10:15:00"}));

  runner.result = {0, "", ""};
  EXPECT_EQ(readLocalSnapshotList(runner), "");  // ran and found none
  runner.result = {1, "", "chatty failure"};
  EXPECT_EQ(readLocalSnapshotList(runner), std::nullopt);
  runner.available = false;
  EXPECT_EQ(readLocalSnapshotList(runner), std::nullopt);
  EXPECT_EQ(readLocalSnapshotList(), std::nullopt);  // no Time Machine here
}

}  // namespace
}  // namespace bm
