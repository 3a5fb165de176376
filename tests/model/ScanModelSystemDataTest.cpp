#include <gtest/gtest.h>

#include "ScanModelHarness.h"
#include "disk/qt/SystemDataScanSource.h"
#include "model/ScanModelSystemData.h"
#include "support/SignalCounter.h"

namespace bm::test {
namespace {

TEST(ScanModelSystemData, TheSourceFollowsTheStorageReportAndTheHomeScan) {
  ScanModelHarness h;
  SystemDataScanSource source;
  followScanModel(*h.model, source);
  EXPECT_FALSE(source.scanFacts().storage);
  EXPECT_FALSE(source.scanFacts().knownHomeFootprintBytes);

  h.model->refreshStorage(false);
  ASSERT_TRUE(waitUntil([&] { return source.scanFacts().storage.has_value(); }));
  EXPECT_EQ(source.scanFacts().storage, h.storage->current());

  SignalCounter changed(&source, &SystemDataScanSource::scanFactsChanged);
  h.model->setApplicationsBytes(7 * MiB);
  EXPECT_EQ(source.scanFacts().knownApplicationsBytes, 7 * MiB);
  EXPECT_EQ(changed.count(), 1);

  h.file("big/one.bin", 12 * MiB);
  ASSERT_TRUE(h.scan());
  EXPECT_TRUE(source.scanFacts().hasScanned);
  EXPECT_FALSE(source.scanFacts().wasTruncated);
  EXPECT_GE(source.scanFacts().knownHomeFootprintBytes.value_or(0), 12 * MiB);
  EXPECT_EQ(source.scanFacts(), systemDataScanFacts(*h.model));
}

TEST(ScanModelSystemData, BeforeAnyScanTheSavedHomeMeasurementCounts) {
  ScanModelHarness h;
  h.file("big/one.bin", 4 * MiB);
  ASSERT_TRUE(h.scan());
  h.model->setApplicationsBytes(3 * MiB);
  const SystemDataScanFacts scanned = systemDataScanFacts(*h.model);
  h.restart();
  SystemDataScanFacts facts = systemDataScanFacts(*h.model);
  EXPECT_FALSE(facts.hasScanned);
  EXPECT_EQ(facts.knownHomeFootprintBytes, scanned.knownHomeFootprintBytes);
  EXPECT_EQ(facts.knownApplicationsBytes, 3 * MiB);
}

}  // namespace
}  // namespace bm::test
