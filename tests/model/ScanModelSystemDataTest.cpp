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

  // What the Apps page records is no storage figure: the apps System Data
  // measured are.
  SignalCounter changed(&source, &SystemDataScanSource::scanFactsChanged);
  const SystemDataScanFacts before = source.scanFacts();
  h.model->setApplicationsBytes(7 * MiB);
  EXPECT_EQ(source.scanFacts(), before);
  EXPECT_EQ(changed.count(), 0);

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
  const SystemDataScanFacts scanned = systemDataScanFacts(*h.model);
  h.restart();
  SystemDataScanFacts facts = systemDataScanFacts(*h.model);
  EXPECT_FALSE(facts.hasScanned);
  EXPECT_EQ(facts.knownHomeFootprintBytes, scanned.knownHomeFootprintBytes);
}

// The bar's Apps is what System Data measured outside the home folder,
// whichever pages were opened: the Apps page's own figure moves no piece,
// and a new measurement tells the views to draw the bar again.
TEST(ScanModelSystemData, TheBarsAppsComeFromSystemDataNotTheAppsPage) {
  ScanModelHarness h;
  h.file("big/one.bin", 4 * MiB);
  ASSERT_TRUE(h.scan());
  auto apps = [&]() -> uint64_t {
    for (const StorageBarPiece& piece : h.model->storageSegments())
      if (piece.role == StoragePieceRole::apps) return piece.bytes;
    return 0;
  };
  EXPECT_EQ(apps(), 0u);
  const std::vector<StorageBarPiece> before = h.model->storageSegments();
  h.model->setApplicationsBytes(9 * MiB);  // the Apps page was opened
  EXPECT_EQ(h.model->storageSegments(), before);

  SignalCounter redraw(h.model.get(), &ScanModel::outsideHomeChanged);
  h.outsideHome->applicationsBytes = 2 * MiB;
  h.model->noteOutsideHomeChanged();
  EXPECT_EQ(redraw.count(), 1);
  EXPECT_EQ(apps(), 2 * MiB);
  EXPECT_EQ(h.model->appsOutsideHomeBytes(), 2 * MiB);
}

}  // namespace
}  // namespace bm::test
