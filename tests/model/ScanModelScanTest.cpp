/*
 * Drives ScanModel through a ScanModelHarness: first the starting state and the change signals,
 * then whole scans, stops, streamed progress, storage reports and the bar built from them. A test
 * writes files under the harness's home or swaps a collaborator, starts work, and uses waitUntil
 * for results that come back from other threads. Tests that replace scanFolder, folderAccess,
 * scannedFolder or runInBackground call makeModel() afterwards, so that the model is built with
 * the replacement. SignalCounter turns "told once" and "told nobody" into numbers, so where a
 * counter is created decides which changes it sees.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <thread>

#include "ScanModelHarness.h"
#include "fs/ExtentLedger.h"
#include "model/HeldScan.h"
#include "model/HomeMeasurement.h"
#include "scan/ScanProgress.h"
#include "support/HeldSharedExtents.h"
#include "support/SignalCounter.h"

namespace bm {
namespace {

using test::ScanModelHarness;
using test::SignalCounter;
using test::waitUntil;

using test::MiB;

TEST(ScanModelStateTest, ANewModelStartsEmpty) {
  ScanModelHarness h;
  ScanModel& m = *h.model;
  EXPECT_EQ(m.stage(), ScanStage::browsing);
  EXPECT_EQ(m.budgetSeconds(), 30);
  EXPECT_EQ(m.workLabel(), "Selected items");
  EXPECT_FALSE(m.storage());
  EXPECT_FALSE(m.spaceTree());
  EXPECT_FALSE(m.lastHome());
  EXPECT_FALSE(m.scanFraction());
  EXPECT_TRUE(m.storageSegments().empty());
  EXPECT_EQ(m.homeSummary(), "Measuring this volume…");
}

// The three setters compare by value: writing what is already there stays silent, on a fresh model
// as well as after a change.
TEST(ScanModelStateTest, AssigningTheSameValueNotifiesNobody) {
  ScanModelHarness h;
  ScanModel& m = *h.model;
  SignalCounter notice(&m, &ScanModel::pageNoticeChanged);
  SignalCounter selection(&m, &ScanModel::selectionChanged);
  SignalCounter expanded(&m, &ScanModel::expandedPathChanged);
  m.setPageNotice(std::nullopt);
  m.setSelection({});
  m.setExpandedPath(std::nullopt);
  EXPECT_EQ(notice.count() + selection.count() + expanded.count(), 0);
  m.setPageNotice(PageNotice::scanFailed("x"));
  // A second notice built separately but with equal content still counts as the same value, so the
  // counter stays at 1.
  m.setPageNotice(PageNotice::scanFailed("x"));
  m.setSelection({"/a"});
  m.setExpandedPath("/a");
  EXPECT_EQ(notice.count(), 1);
  EXPECT_EQ(selection.count(), 1);
  EXPECT_EQ(expanded.count(), 1);
  // Emptying the selection tells once; emptying it again tells nobody.
  m.clearSelection();
  m.clearSelection();
  EXPECT_TRUE(m.selection().empty());
  EXPECT_EQ(selection.count(), 2);
}

// Saved measurements are read when a model is made, so each write to the preferences needs a
// restart() before it can show.
TEST(ScanModelStateTest, TheLastMeasurementIsReadAtCreation) {
  ScanModelHarness h;
  HomeMeasurement saved{52'000'000'000, std::nullopt, Date::now().addingSeconds(-100'000), 180'000};
  h.preferences->setData(ScanModel::lastMeasurementKey, encodeHomeMeasurement(saved));
  h.restart();
  ASSERT_TRUE(h.model->lastHome());
  EXPECT_EQ(h.model->lastHome()->homeFootprintBytes, saved.homeFootprintBytes);
  EXPECT_EQ(h.model->knownHomeFootprintBytes(), saved.homeFootprintBytes);
  // Data that cannot be decoded counts as no measurement at all, and the model still starts.
  h.preferences->setData(ScanModel::lastMeasurementKey, "not json");
  h.restart();
  EXPECT_FALSE(h.model->lastHome());
}

// The size is usable at once through knownApplicationsBytes(), but with no home measurement to
// attach it to, nothing is written to the preferences.
TEST(ScanModelStateTest, ApplicationsSizeBeforeTheFirstScanIsNotSaved) {
  ScanModelHarness h;
  SignalCounter changed(h.model.get(), &ScanModel::applicationsBytesChanged);
  h.model->setApplicationsBytes(7'000);
  h.model->setApplicationsBytes(7'000);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(h.model->knownApplicationsBytes(), 7'000u);
  EXPECT_FALSE(h.preferences->contains(ScanModel::lastMeasurementKey));
}

TEST(ScanModelScanTest, ACompleteScanStoresFindingsSizesTreeAndMeasurement) {
  ScanModelHarness h;
  h.file("Projects/app/build/a.bin", 12 * MiB);
  h.file("Projects/app/build/b.bin", 11 * MiB);
  h.file("media/film.mkv", 14 * MiB);
  ScanModel& m = *h.model;
  SignalCounter scanning(&m, &ScanModel::isScanningChanged);
  SignalCounter generation(&m, &ScanModel::spaceTreeGenerationChanged);
  SignalCounter findings(&m, &ScanModel::findingsChanged);
  // A selection left from before must not outlive the start of a scan, whose results may no longer
  // contain that path.
  m.setSelection({"/stale"});

  m.startScan(DistributionMode::direct, true, 300);
  // These checks run before the test waits for anything, so they show what startScan itself sets,
  // not what the scan brings back.
  EXPECT_TRUE(m.isScanning());
  EXPECT_TRUE(m.selection().empty());
  EXPECT_EQ(m.budgetSeconds(), 300);
  ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));

  // One signal when scanning begins and one when it ends.
  EXPECT_EQ(scanning.count(), 2);
  EXPECT_TRUE(m.hasScanned());
  EXPECT_FALSE(m.wasTruncated());
  EXPECT_FALSE(m.pageNotice());
  EXPECT_FALSE(m.rootUnreadable());
  EXPECT_EQ(findings.count(), 1);
  // The three files make 12 + 11 + 14 = 37 MiB. It is a lower bound because the space taken on
  // disk can exceed the file lengths.
  EXPECT_GE(m.homeBytes(), 37 * MiB);
  // No data is shared between these files, so there is nothing to take off the plain total.
  EXPECT_EQ(m.homeFootprintBytes(), m.homeBytes());
  EXPECT_GT(m.scannedCount(), 0);
  ASSERT_TRUE(m.spaceTree());
  EXPECT_EQ(m.spaceTree()->root.path, h.home);
  EXPECT_EQ(generation.count(), 1);
  EXPECT_EQ(m.storage(), h.storage->current());
  const std::vector<Finding> ranked = m.rankedFindings();
  ASSERT_FALSE(ranked.empty());
  // The home folder is the largest item of all, yet it must not be ranked as a finding.
  for (const Finding& finding : ranked) EXPECT_NE(finding.url, h.home);

  // The measurement is saved, and read back by the next run of the app.
  ASSERT_TRUE(m.lastHome());
  EXPECT_EQ(m.lastHome()->homeFootprintBytes, m.homeFootprintBytes());
  EXPECT_EQ(m.lastHome()->scannedCount, m.scannedCount());
  // Copied because restart() replaces the model that m refers to; from there on the test goes
  // through h.model.
  const HomeMeasurement saved = *m.lastHome();
  h.restart();
  EXPECT_EQ(h.model->lastHome(), saved);
  // hasScanned() speaks of this run only. A measurement loaded from the preferences gives a known
  // footprint without setting it.
  EXPECT_FALSE(h.model->hasScanned());
  EXPECT_EQ(h.model->knownHomeFootprintBytes(), saved.homeFootprintBytes);
}

// A scan ends in two steps: the tree and the plain sizes first, then the footprint once shared
// extents have been read. The held reader keeps the second step open so that the state between
// them can be checked.
TEST(ScanModelScanTest, TheFootprintComesWithTheCloneFiguresAfterTheTree) {
  ScanModelHarness h;
  const HomeMeasurement saved{52'000'000'000, std::nullopt, Date::now().addingSeconds(-100'000), 180'000};
  h.preferences->setData(ScanModel::lastMeasurementKey, encodeHomeMeasurement(saved));
  h.restart();
  h.file("a.bin", 3 * MiB);
  h.file("b.bin", 2 * MiB);
  // Both files report the same shared MiB. The plain total counts it in a.bin and again in b.bin,
  // so the footprint must come out exactly 1 MiB below homeBytes().
  auto reader = std::make_shared<test::HeldSharedExtents>(std::set<std::string>{"a.bin", "b.bin"}, MiB);
  // The deleter runs at scope exit even though the pointer is null, so a failed ASSERT that
  // returns early still releases the held reader. Being declared after the harness, it is
  // destroyed before it, and no read is left waiting while the harness is torn down.
  std::shared_ptr<void> releaseAtEnd(nullptr, [reader](void*) { reader->release(); });
  h.clones.use(reader);
  ScanModel& m = *h.model;
  SignalCounter pending(&m, &ScanModel::cloneFiguresPendingChanged);
  SignalCounter footprint(&m, &ScanModel::homeFootprintBytesChanged);
  ASSERT_TRUE(h.scan());

  // The tree is there while the extent maps are read; the scan has not
  // measured the footprint yet, so the saved one stands and none is saved.
  EXPECT_TRUE(m.spaceTree());
  EXPECT_TRUE(m.cloneFiguresPending());
  // Zero stands for "not measured yet" here; knownHomeFootprintBytes() falls back to the saved
  // figure instead of showing it.
  EXPECT_EQ(m.homeFootprintBytes(), 0u);
  EXPECT_EQ(m.knownHomeFootprintBytes(), saved.homeFootprintBytes);
  EXPECT_EQ(m.lastHome(), saved);
  EXPECT_EQ(ExtentLedger::published(), nullptr);
  EXPECT_EQ(pending.count(), 1);

  reader->release();
  ASSERT_TRUE(waitUntil([&] { return !m.cloneFiguresPending(); }));
  h.clones.use(nullptr);
  EXPECT_EQ(m.homeFootprintBytes(), m.homeBytes() - MiB);  // the shared MiB once
  EXPECT_EQ(m.knownHomeFootprintBytes(), m.homeFootprintBytes());
  ASSERT_TRUE(m.lastHome());
  EXPECT_EQ(m.lastHome()->homeFootprintBytes, m.homeFootprintBytes());
  EXPECT_EQ(pending.count(), 2);
  // The footprint goes from zero to its final value in one change, with no provisional figure in
  // between.
  EXPECT_EQ(footprint.count(), 1);
  EXPECT_NE(ExtentLedger::published(), nullptr);
}

// Starts a second scan while the first one's extent read is still held, so two sets of figures
// could compete.
TEST(ScanModelScanTest, ANewScanStopsTheCloneFiguresOfTheLastOne) {
  ScanModelHarness h;
  h.file("a.bin", 3 * MiB);
  auto reader = std::make_shared<test::HeldSharedExtents>(std::set<std::string>{"a.bin"}, MiB);
  std::shared_ptr<void> releaseAtEnd(nullptr, [reader](void*) { reader->release(); });
  h.clones.use(reader);
  ScanModel& m = *h.model;
  ASSERT_TRUE(h.scan());
  ASSERT_TRUE(m.cloneFiguresPending());
  // The second scan's own figures are the ones that count; the first
  // scan's never land on it.
  m.startScan(DistributionMode::direct, true, 300);
  // Released only after the second start, so that anything the first read still delivers arrives
  // when a newer scan is in charge.
  reader->release();
  // The scan is awaited before the figures: they follow the tree, so a wait on the pending flag
  // alone could pass before the second scan had reached that step.
  ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
  ASSERT_TRUE(waitUntil([&] { return !m.cloneFiguresPending(); }));
  h.clones.use(nullptr);
  EXPECT_EQ(m.homeFootprintBytes(), m.homeBytes());  // one file: nothing counted twice
}

TEST(ScanModelScanTest, AScanRefreshesTheFullReportAfterwardsUnlessScanning) {
  ScanModelHarness h;
  ASSERT_TRUE(h.scan());
  // The full read follows the end of the scan, so it needs a wait of its own after h.scan()
  // returns.
  ASSERT_TRUE(waitUntil([&] { return h.storage->fullReads >= 1; }));
  EXPECT_GE(h.storage->probes, 1);
}

TEST(ScanModelScanTest, AStoppedScanKeepsThePreviousResults) {
  ScanModelHarness h;
  // Stops the scan as it takes hold of the folder, on the worker: the
  // scanner sees the stop at once.
  auto stopping = std::make_shared<std::atomic<ScanModel*>>(nullptr);
  // The pointer is atomic because the test sets it on the main thread and the worker loads it.
  // While it is null the scan runs normally; once set, taking hold of the folder stops the scan
  // from inside.
  h.folderAccess = SpaceScanService::FolderAccess{[stopping](const std::string&) {
                                                    if (ScanModel* model = stopping->load()) model->stopScan();
                                                    return true;
                                                  },
                                                  [](const std::string&) {}};
  h.makeModel();
  h.file("big/one.bin", 12 * MiB);
  // With no stop armed yet this scan completes and supplies the results that the stopped one must
  // leave alone.
  ASSERT_TRUE(h.scan());
  const std::vector<Finding> findings = h.model->findings();
  const auto tree = h.model->spaceTree();
  const int64_t generation = h.model->spaceTreeGeneration();
  stopping->store(h.model.get());
  ASSERT_TRUE(h.scan());
  // A stopped scan does not count as scanned even though an earlier one completed, and stopping is
  // no failure, so no notice appears.
  EXPECT_FALSE(h.model->hasScanned());
  EXPECT_FALSE(h.model->pageNotice());
  EXPECT_EQ(h.model->findings(), findings);
  EXPECT_EQ(h.model->spaceTree(), tree);
  EXPECT_EQ(h.model->spaceTreeGeneration(), generation);
  // The storage report is kept current even when the scan's own results are thrown away.
  EXPECT_EQ(h.model->storage(), h.storage->current());
  // The next scan has a stop of its own and runs to its end.
  stopping->store(nullptr);
  ASSERT_TRUE(h.scan());
  EXPECT_TRUE(h.model->hasScanned());
}

// The stop may arrive before the worker has begun to walk, and it must still take effect.
TEST(ScanModelScanTest, AStopRightAfterTheStartEndsTheScanPromptly) {
  ScanModelHarness h;
  // Enough to keep a walk busy for its whole budget if the stop were lost.
  for (int i = 0; i < 200; ++i) h.file("many/d" + std::to_string(i % 20) + "/f" + std::to_string(i), 4096);
  // No scan has run yet, so this is the empty state, and the stopped scan must not put a partial
  // tree in its place.
  const auto tree = h.model->spaceTree();
  h.model->startScan(DistributionMode::direct, true, 3600);
  h.model->stopScan();
  ASSERT_TRUE(waitUntil([&] { return !h.model->isScanning(); }));
  EXPECT_FALSE(h.model->hasScanned());
  EXPECT_EQ(h.model->spaceTree(), tree);

  // A Stop with nothing running changes nothing; the next scan runs.
  h.model->stopScan();
  ASSERT_TRUE(h.scan());
  EXPECT_TRUE(h.model->hasScanned());
}

// Pointing the scan at a plain file gives a root that cannot be listed. The scan still completes,
// so hasScanned() is true and rootUnreadable() is what tells this case from an empty home.
TEST(ScanModelScanTest, AHomeThatCannotBeListedIsFlagged) {
  ScanModelHarness h;
  h.scannedFolder = h.file("not-a-folder", 10);
  h.makeModel();
  ASSERT_TRUE(h.scan());
  EXPECT_TRUE(h.model->hasScanned());
  EXPECT_TRUE(h.model->rootUnreadable());
  EXPECT_EQ(h.model->skippedPaths(), std::vector<std::string>{*h.scannedFolder});
  EXPECT_TRUE(h.model->findings().empty());
}

// The held scan reports its events and then stays running, so the live figures can be read before
// any end of scan touches them. The count goes to 1200 and the later 900 is ignored, while the
// path still moves on to d.
TEST(ScanModelScanTest, ProgressEventsCrossToTheMainThreadInOrder) {
  ScanModelHarness h;
  h.scanFolder =
      heldScan({makeCountProgress(h.path("a"), 0, 1200), makeBigItemProgress(h.path("a"), 10),
                makeBigItemProgress(h.path("a/b"), 20), makeBigItemProgress(h.path("c"), 0),  // no bytes: ignored
                makeCountProgress(h.path("d"), 0, 900), makeCompletionProgress(Phase::scanning, 0)});
  h.makeModel();
  ScanModel& m = *h.model;
  SignalCounter big(&m, &ScanModel::biggestSoFarChanged);
  m.startScan(DistributionMode::direct, true, 300);
  // d is the last path reported, and events keep their order, so once it shows the earlier ones
  // have landed too.
  ASSERT_TRUE(waitUntil([&] { return m.currentPath() == h.path("d"); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(m.scannedCount(), 1200);  // never goes down
  // a/b lies inside a but is bigger, so both stay, biggest first.
  EXPECT_EQ(m.biggestSoFar(), (std::vector<StreamedItem>{{h.path("a/b"), 20}, {h.path("a"), 10}}));
  // One signal for a and one for a/b; the item without bytes causes none.
  EXPECT_EQ(big.count(), 2);
  m.stopScan();
  ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
}

// Reports arriving faster than the main thread takes them are merged: the highest count, the
// latest path and the big items survive, and the views are told once instead of thousands of
// times.
TEST(ScanModelScanTest, AFastWalkReachesTheMainThreadAsOneMergedEvent) {
  ScanModelHarness h;
  std::vector<ProgressEvent> reports;
  for (uint64_t i = 1; i <= 5000; ++i)
    reports.push_back(makeCountProgress(h.path("f" + std::to_string(i)), 0, i == 2500 ? 9000 : i));
  reports.push_back(makeBigItemProgress(h.path("big"), 30));
  reports.push_back(makeCountProgress(h.path("last"), 0, 10));
  std::atomic<bool> reported{false};
  // Reports nothing itself; it only keeps the scan open until the stop, after the wrapper below
  // has sent its own reports.
  ScanModel::ScanFolder held = heldScan({});
  h.scanFolder = [&reported, reports, held](const std::string& folder, DistributionMode mode, double budget,
                                            SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
    for (const ProgressEvent& report : reports) progress(report);
    // Set after the last progress call has returned, so the main thread knows that the whole burst
    // is waiting.
    reported = true;
    return held(folder, mode, budget, progress, stop);
  };
  h.makeModel();
  ScanModel& m = *h.model;
  m.startScan(DistributionMode::direct, true, 300);
  // The counters are attached after startScan, so changes made by the start itself are left out.
  SignalCounter counts(&m, &ScanModel::scannedCountChanged);
  SignalCounter paths(&m, &ScanModel::currentPathChanged);
  // The main thread takes no events until the walk has reported everything.
  while (!reported) std::this_thread::yield();
  ASSERT_TRUE(waitUntil([&] { return m.currentPath() == h.path("last"); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(m.scannedCount(), 9000);  // the highest count, though not the last
  EXPECT_EQ(m.biggestSoFar(), (std::vector<StreamedItem>{{h.path("big"), 30}}));
  // 5001 count reports, the 5000 of the loop and the one for last, come through as a single
  // change.
  EXPECT_EQ(counts.count(), 1);
  EXPECT_EQ(paths.count(), 1);
  m.stopScan();
  ASSERT_TRUE(waitUntil([&] { return !m.isScanning(); }));
}

TEST(ScanModelScanTest, AStartedScanKeepsThePreviousResultsUntilItEnds) {
  ScanModelHarness h;
  h.file("big/one.bin", 12 * MiB);
  ASSERT_TRUE(h.scan());
  const std::vector<Finding> before = h.model->findings();
  const auto tree = h.model->spaceTree();
  h.model->startScan(DistributionMode::direct, true, 300);
  EXPECT_EQ(h.model->findings(), before);
  EXPECT_EQ(h.model->spaceTree(), tree);
  // The old findings and tree stay visible, but hasScanned() already drops to false at the start.
  EXPECT_FALSE(h.model->hasScanned());
  // While the new scan runs the saved measurement shows in the caption again.
  EXPECT_NE(h.model->homeSummary().find(" · home folder measured just now"), std::string::npos);
  ASSERT_TRUE(waitUntil([&] { return !h.model->isScanning(); }));
  EXPECT_EQ(h.model->homeSummary().find("home folder measured"), std::string::npos);
}

// refreshStorage(true) asks for a quick report followed by a full one, refreshStorage(false) for
// the quick one alone.
TEST(ScanModelScanTest, StorageRefreshQuickThenFull) {
  ScanModelHarness h;
  ScanModel& m = *h.model;
  SignalCounter storage(&m, &ScanModel::storageChanged);
  m.refreshStorage(true);
  ASSERT_TRUE(waitUntil([&] { return h.storage->fullReads >= 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(m.storage(), h.storage->current());
  EXPECT_EQ(storage.count(), 1);  // the full report equals the quick one
  // A quick report never replaces one already shown.
  StorageReport shown = h.storage->current();
  StorageReport other = shown;
  other.totalCapacity = 1;
  h.storage->set(other);
  m.refreshStorage(false);
  // No change of the shown report is expected, so there is nothing in the model to wait for; the
  // second probe is awaited instead.
  ASSERT_TRUE(waitUntil([&] { return h.storage->probes >= 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(m.storage(), shown);
}

TEST(ScanModelScanTest, TheStorageShowsTheNewerOfItsOwnReportAndTheFreeSpaceReading) {
  ScanModelHarness h;
  ScanModel& m = *h.model;
  m.refreshStorage(true);
  ASSERT_TRUE(waitUntil([&] { return h.storage->fullReads >= 1; }));
  QCoreApplication::processEvents();
  const StorageReport own = h.storage->current();
  ASSERT_EQ(m.storage(), own);
  SignalCounter storage(&m, &ScanModel::storageChanged);

  // A reading taken after the report: its free space and capacity, the rest
  // of the report kept.
  const Date later = Date::now().addingSeconds(3600);
  // The sample's 40 GB becomes the available space and its 490 GB the capacity, while
  // reservedBytes still comes from the report.
  m.setVolumeReading(GrowthSample(later, 40'000'000'000, 40'000'000'000, 490'000'000'000));
  ASSERT_TRUE(m.storage());
  EXPECT_EQ(m.storage()->available, 40'000'000'000u);
  EXPECT_EQ(m.storage()->totalCapacity, 490'000'000'000u);
  EXPECT_EQ(m.storage()->reservedBytes, own.reservedBytes);
  EXPECT_EQ(storage.count(), 1);
  m.setVolumeReading(GrowthSample(later, 40'000'000'000, 40'000'000'000, 490'000'000'000));
  EXPECT_EQ(storage.count(), 1);  // the same figures: no signal

  // One taken before the report (the report was read after a move) leaves
  // the report's own figures.
  m.setVolumeReading(GrowthSample(Date::now().addingSeconds(-3600), 1, 1, 2));
  // The report was kept beneath the newer reading, not overwritten, so its figures return once the
  // reading is older. Going back from 40 GB is a visible change, hence the second signal.
  EXPECT_EQ(m.storage(), own);
  EXPECT_EQ(storage.count(), 2);
}

// Two reads are asked for and then run in reverse order, so the older request finishes last and
// must not win.
TEST(ScanModelScanTest, AReadReplacedByANewerOneNeverLands) {
  // Declared before the harness so that it outlives it, because the harness's runInBackground
  // holds a reference to this queue.
  std::deque<std::function<void()>> queued;
  ScanModelHarness h;
  h.runInBackground = [&queued](std::function<void()> work) { queued.push_back(std::move(work)); };
  h.makeModel();
  ScanModel& m = *h.model;
  m.refreshFullStorage(true);
  m.refreshFullStorage(true);
  ASSERT_EQ(queued.size(), 2u);
  StorageReport newer = h.storage->current();
  newer.available = 1;
  h.storage->set(newer);
  // The second request reads available = 1. The first then runs late and reads 2, which would show
  // if it landed.
  queued[1]();
  StorageReport older = newer;
  older.available = 2;
  h.storage->set(older);
  queued[0]();
  ASSERT_TRUE(waitUntil([&] { return m.storage().has_value(); }));
  QCoreApplication::processEvents();
  // Both reads took place, so the older result was dropped on arrival and not merely skipped.
  EXPECT_EQ(h.storage->fullReads, 2);
  EXPECT_EQ(m.storage(), newer);
}

// Without a home measurement the bar can only split used from free. A scan lets it divide the used
// part into the home folder and the rest.
TEST(ScanModelScanTest, SegmentsAndSummaryFollowTheHomeMeasurement) {
  ScanModelHarness h;
  h.file("big/one.bin", 12 * MiB);
  ScanModel& m = *h.model;
  m.refreshStorage(false);
  ASSERT_TRUE(waitUntil([&] { return m.storage().has_value(); }));
  std::vector<StorageBarPiece> before = m.storageSegments();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0].label, "Used");
  EXPECT_EQ(before[1].label, "Free");
  EXPECT_TRUE(before[1].outlined);
  EXPECT_EQ(m.homeSummary(), ScanModel::volumeName() + " · 465 GB");

  ASSERT_TRUE(h.scan());
  std::vector<StorageBarPiece> after = m.storageSegments();
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0].label, "Your home folder");
  // The home piece uses the footprint, which counts shared data once, and not the plain total.
  EXPECT_EQ(after[0].bytes, m.homeFootprintBytes());
  EXPECT_EQ(after[1].label, "System & everything else");
}

}  // namespace
}  // namespace bm
