#include <gtest/gtest.h>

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

StorageProbeInput input(uint64_t important, uint64_t free) {
  StorageProbeInput in;
  in.volumePath = "/home";
  in.importantUsage = important;
  in.rawFree = free;
  in.totalCapacity = 1000;
  in.homeAccessAvailable = true;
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

TEST(StorageReport, OneBucketOfPurgeableSpace) {
  StorageReport report = buildStorageReport(input(10, 10));
  ASSERT_EQ(report.buckets.size(), 1u);
  EXPECT_EQ(report.buckets[0].id, "purgeable");
  EXPECT_EQ(report.buckets[0].label, "Purgeable space");
}

TEST(StorageProbe, ReadsTheVolumeOfTheHomeItIsGiven) {
  test::TempTree tree;
  EXPECT_FALSE(probeStorage(*test::pathsOf(tree.path("missing")), true));
  std::optional<StorageReport> report = probeStorage(*test::pathsOf(tree.root()), true);
  ASSERT_TRUE(report);
  EXPECT_GT(report->totalCapacity, 0u);
  EXPECT_EQ(report->importantAvailable, report->rawFree);
  EXPECT_EQ(report->purgeable, 0u);
  EXPECT_LE(report->rawFree + report->reservedBytes, report->totalCapacity);
  EXPECT_EQ(report->usableCapacity(), report->totalCapacity - report->reservedBytes);
}

}  // namespace
}  // namespace bm
