#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>

#include "base/ByteFormat.h"
#include "cleanup/CleaningService.h"
#include "cleanup/qt/DefaultCleaningService.h"
#include "disk/SystemDataScanFacts.h"
#include "jobs/qt/WorkerPool.h"
#include "model/FixtureHome.h"
#include "model/ScanModelHarness.h"
#include "model/ScanModelSystemData.h"
#include "model/SpaceMapModel.h"
#include "model/StorageBar.h"
#include "platform/FreedesktopTrash.h"
#include "scan/SpaceScanService.h"
#include "screens/home/ActivityRows.h"
#include "screens/home/PageNoticeText.h"
#include "screens/sweep/ReclaimTexts.h"
#include "screens/today/TodayFacts.h"
#include "support/FixturePaths.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepModelFixture.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::lineOf;
using test::MiB;
using test::waitUntil;

// One home moved from, put back to and emptied through the real models:
// after each action the map's tree, the map's result, Activity and Today
// say the same of what is in the Trash.
class FiguresAfterActionsTest : public testing::Test {
 protected:
  test::ScanModelHarness h;
  ScanModel& m() { return *h.model; }
  FreedesktopTrash trash{h.path(".local/share/Trash"), [] { return std::vector<MountEntry>{}; }};
  std::string pip;
  std::string build;

  void SetUp() override {
    h.file(".cache/pip/http/blob.bin", 6 * MiB);
    h.file(".cache/thumbnails/normal/thumb.bin", 5 * MiB);
    h.file("Projects/app/build/out.bin", 4 * MiB);
    pip = h.path(".cache/pip");
    build = h.path("Projects/app/build");
    ASSERT_TRUE(h.scan());
  }

  // The map's own reclaim: checked by the vault, moved, journalled.
  Uuid moveFromTheMap(const std::vector<std::string>& paths) {
    m().planReclaim(paths, "Space Map", BMSection::overview);
    EXPECT_TRUE(waitUntil([&] { return m().stage() != ScanStage::planning; }));
    EXPECT_EQ(m().stage(), ScanStage::confirming);
    m().confirmReclaim("Space Map");
    EXPECT_TRUE(waitUntil([&] { return m().stage() != ScanStage::working; }));
    EXPECT_EQ(m().stage(), ScanStage::result);
    settle();
    return m().reclaimEntryID().value_or(Uuid());
  }

  // As Activity's Put Back does it.
  PutBackSummary putBackFromActivity(const Uuid& entry) {
    std::optional<PutBackSummary> summary;
    putBack(
        h.journal, entry, std::nullopt, [&](const PutBackSummary& done) { summary = done; }, h.workCenter, trash,
        test::fixtureHomePaths(), h.workers);
    EXPECT_TRUE(waitUntil([&] { return summary.has_value(); }));
    settle();
    return summary.value_or(PutBackSummary{});
  }

  // The journal's observers hop to the main thread.
  void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  const SpaceNode* node(const std::string& path) { return m().spaceTree()->root.find(path); }

  JournalEntry entry(const Uuid& id) { return h.journal.entry(id).value_or(JournalEntry{}); }

  // The Sweep as the app runs it: the live cleaning engine over this home.
  SweepModel::Environment sweepEnvironment(PreferenceStore& defaults) {
    SweepModel::Environment env;
    env.paths = test::fixtureHomePaths();
    env.makeCleaningService = [this, paths = env.paths] {
      return std::make_shared<CleaningService>(liveCleaningEngine(paths), &trash);
    };
    env.trash = &trash;
    env.journal = &h.journal;
    env.defaults = &defaults;
    env.workCenter = &h.workCenter;
    env.workers = &h.workers;
    env.now = [] { return Date::now(); };
    return env;
  }

  // What Today's recent-moves card says is still in the Trash.
  uint64_t todayInTrash() { return TodayRules::recentInTrashBytes(h.journal.nonEmptyEntries(), Date::now()); }
};

TEST_F(FiguresAfterActionsTest, EveryPageFollowsMovesPutBacksAndTheEmptiedTrash) {
  const SpaceTree scanned = *m().spaceTree();
  ASSERT_NE(node(pip), nullptr);
  const uint64_t pipBytes = node(pip)->bytes;
  const uint64_t cacheBytes = node(h.path(".cache"))->bytes;

  // Moved from the map: it leaves its folder, the Trash holds it, and every
  // page says the same amount.
  const Uuid first = moveFromTheMap({pip});
  EXPECT_EQ(node(pip), nullptr);
  EXPECT_EQ(node(h.path(".cache"))->bytes, cacheBytes - pipBytes);
  EXPECT_EQ(m().spaceTree()->root.bytes, scanned.root.bytes);  // it is in the home's Trash
  EXPECT_EQ(entry(first).remainingBytes(), m().reclaimedBytes());
  EXPECT_EQ(todayInTrash(), m().reclaimedBytes());
  // The Sweep's "Already in your Trash" is the same measurement as the move.
  EXPECT_EQ(trash.measure(), std::optional<uint64_t>(m().reclaimedBytes()));
  EXPECT_EQ(activityEntryTitle(entry(first), h.home),
            "Space Map · ~/.cache/pip · " + QString::fromStdString(formatByteCount(m().reclaimedBytes())) +
                " moved to the Trash");

  // Put back from Activity: the map's tree is the scanned one again, the
  // map's result page gives way, Today and Activity say it came back.
  const PutBackSummary back = putBackFromActivity(first);
  EXPECT_EQ(back.restoredCount, 1);
  EXPECT_EQ(*m().spaceTree(), scanned);
  EXPECT_FALSE(m().spaceTreeIsStale());
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_FALSE(m().canPutBack());
  EXPECT_EQ(todayInTrash(), 0u);
  ActivityEntryRow::State row;
  row.entry = entry(first);
  row.dateText = "Today";
  // Activity's row says what is still in the Trash: nothing.
  EXPECT_EQ(activityEntrySummary(row), "Today · 0 items");
  EXPECT_EQ(activityEntryTitle(entry(first), h.home), "Space Map · ~/.cache/pip · 0 B moved to the Trash");

  // Moved again, then the Trash emptied through the Sweep's Empty Trash:
  // the map's tree lets the bytes go, nothing claims they can come back,
  // and a Put Back says they were emptied.
  const uint64_t buildBytes = node(build)->bytes;
  const Uuid second = moveFromTheMap({pip, build});
  const uint64_t moved = m().reclaimedBytes();
  EXPECT_EQ(todayInTrash(), moved);
  EXPECT_EQ(m().spaceTree()->root.bytes, scanned.root.bytes);

  PreferenceStore defaults(h.outside.path("sweep-preferences.json"));
  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, sweepEnvironment(defaults));
  std::optional<std::optional<std::string>> emptied;
  sweep.emptyTrash([&](const std::optional<EmptyingFailure>& failure) { emptied = lineOf(failure); });
  ASSERT_TRUE(waitUntil([&] { return emptied.has_value(); }));
  EXPECT_EQ(*emptied, std::nullopt);
  settle();

  EXPECT_EQ(entry(second).remainingCount(), 0);
  EXPECT_EQ(entry(second).emptiedCount(), 2);
  EXPECT_EQ(todayInTrash(), 0u);
  EXPECT_EQ(TodayRules::recentMovedBytes(h.journal.nonEmptyEntries(), Date::now()), moved);
  EXPECT_EQ(m().spaceTree()->root.bytes, scanned.root.bytes - pipBytes - buildBytes);
  EXPECT_EQ(node(pip), nullptr);
  EXPECT_EQ(node(build), nullptr);
  EXPECT_EQ(m().stage(), ScanStage::browsing);
  EXPECT_FALSE(m().canPutBack());
  ASSERT_TRUE(m().pageNotice());
  EXPECT_EQ(pageNoticeText(*m().pageNotice()),
            "The Trash was emptied: what moved from here (2 items) can't come back, and its space is "
            "free now.");
  row.entry = entry(second);
  EXPECT_EQ(activityEntrySummary(row), "Today · 0 items");
  EXPECT_EQ(activityEntryChipLabels(entry(second)), std::vector<QString>{"Space Map 0 B"});

  const PutBackSummary none = putBackFromActivity(second);
  EXPECT_EQ(none.restoredCount, 0);
  EXPECT_EQ(none.skippedReasons, (std::vector<PutBackReason>(2, {PutBackReason::Kind::emptied})));
  EXPECT_EQ(m().spaceTree()->root.bytes, scanned.root.bytes - pipBytes - buildBytes);
}

// A Sweep moves a cache location path by path; its result, Put Back and
// Activity all count the items that landed in the Trash.
TEST_F(FiguresAfterActionsTest, PutBackCountsTheTrashItemsAsTheMoveDid) {
  // Browser caches is one location of two browsers' folders, each its own
  // Trash item.
  h.file(".cache/google-chrome/Default/Cache/blob.bin", MiB);
  h.file(".cache/opera/Cache/blob.bin", MiB);
  h.file(".cache/zed/db/state.bin", MiB);
  PreferenceStore defaults(h.outside.path("sweep-preferences.json"));
  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, sweepEnvironment(defaults));
  sweep.start();
  ASSERT_TRUE(waitUntil([&] { return sweep.stage() == SweepStage::results && h.workers.idle(); }));
  settle();
  sweep.reclaim(h.journal);
  ASSERT_TRUE(waitUntil([&] { return sweep.stage() == SweepStage::done; }));
  settle();

  const Uuid moved = sweep.journalEntryID().value_or(Uuid());
  const auto items = static_cast<int64_t>(entry(moved).items.size());
  std::set<std::string> locations;
  for (const TrashedItem& item : entry(moved).items) locations.insert(item.targetID.value_or(item.originalPath));
  ASSERT_GE(locations.size(), 2u);
  // More paths than locations, or there is nothing to tell apart.
  ASSERT_GT(items, static_cast<int64_t>(locations.size()));
  EXPECT_EQ(sweep.movedCount(), items);
  ActivityEntryRow::State row;
  row.dateText = "Today";
  row.entry = entry(moved);
  row.stillInTrash = true;
  const QString count = QString::number(items) + " items";
  EXPECT_EQ(activityEntrySummary(row), "Today · " + count + " · each one can go back to where it was");

  std::optional<PutBackSummary> back;
  sweep.putBack(h.journal, [&](const PutBackSummary& summary) { back = summary; });
  ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
  settle();
  EXPECT_EQ(back->restoredCount, items);
  EXPECT_EQ(back->restoredPaths.size(), entry(moved).items.size());
  EXPECT_EQ(sweepReclaim::putBackMessage(back->restoredCount, back->restoredBytes, back->alreadyBackCount),
            "Put back " + count.toStdString() + " (" + formatByteCount(back->restoredBytes) + ").");
  EXPECT_EQ(putBackOutcomeLine(*back),
            "Put back " + count + " (" + QString::fromStdString(formatByteCount(back->restoredBytes)) + ").");
  EXPECT_EQ(h.workCenter.jobs().back().title, "Put back " + count);
  row.entry = entry(moved);
  row.stillInTrash = false;
  EXPECT_EQ(activityEntrySummary(row), "Today · 0 items");
  EXPECT_EQ(entry(moved).counts().back, items);
}

// What the Sweep moves, path by path, leaves the map's tree for the Trash;
// its Put Back brings the tree back to what was scanned.
TEST_F(FiguresAfterActionsTest, TheSweepsMoveAndPutBackReachTheMap) {
  h.file(".cache/google-chrome/Default/Cache/blob.bin", MiB);
  h.file(".cache/opera/Cache/blob.bin", MiB);
  ASSERT_TRUE(h.scan());
  settle();
  const SpaceTree scanned = *m().spaceTree();
  PreferenceStore defaults(h.outside.path("sweep-preferences.json"));
  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, sweepEnvironment(defaults));
  sweep.start();
  ASSERT_TRUE(waitUntil([&] { return sweep.stage() == SweepStage::results && h.workers.idle(); }));
  settle();
  sweep.reclaim(h.journal);
  ASSERT_TRUE(waitUntil([&] { return sweep.stage() == SweepStage::done; }));
  settle();
  EXPECT_EQ(node(h.path(".cache/opera/Cache")), nullptr);
  EXPECT_EQ(m().spaceTree()->root.bytes, scanned.root.bytes);  // in the home's Trash

  std::optional<PutBackSummary> back;
  sweep.putBack(h.journal, [&](const PutBackSummary& summary) { back = summary; });
  ASSERT_TRUE(waitUntil([&] { return back.has_value(); }));
  settle();
  EXPECT_GT(back->restoredCount, 0);
  EXPECT_FALSE(m().spaceTreeIsStale());
  EXPECT_EQ(*m().spaceTree(), scanned);
}

// The tree measured with items already in the Trash: their Put Back brings
// them home in the tree too, and emptying takes what the Trash held.
TEST_F(FiguresAfterActionsTest, ItemsInTheTrashBeforeTheScanFollowTheJournalToo) {
  const Uuid moved = moveFromTheMap({pip});
  m().returnToBrowsing();
  ASSERT_TRUE(h.scan());
  settle();
  const SpaceTree scannedWithPipInTrash = *m().spaceTree();
  ASSERT_EQ(node(pip), nullptr);

  putBackFromActivity(moved);
  ASSERT_NE(node(pip), nullptr);
  EXPECT_FALSE(m().spaceTreeIsStale());

  // What the scan finds now is what the followed tree said (the Trash's
  // note of the item went with it).
  const uint64_t followedCache = node(h.path(".cache"))->bytes;
  const SpaceNode followedRoot = m().spaceTree()->root;
  EXPECT_LT(followedRoot.bytes, scannedWithPipInTrash.root.bytes);
  ASSERT_TRUE(h.scan());
  EXPECT_EQ(node(h.path(".cache"))->bytes, followedCache);
  EXPECT_EQ(m().spaceTree()->root.bytes, followedRoot.bytes);
  EXPECT_EQ(m().spaceTree()->root.fileCount, followedRoot.fileCount);
}

// A Put Back that lands after the walk saw the item in the Trash and before
// the scan's result arrives still brings it home in the tree.
TEST_F(FiguresAfterActionsTest, APutBackWhileTheScanRunsReachesItsTree) {
  const Uuid moved = moveFromTheMap({pip});
  m().returnToBrowsing();
  auto walked = std::make_shared<std::promise<void>>();
  auto resume = std::make_shared<std::promise<void>>();
  auto service = std::make_shared<SpaceScanService>(test::fixtureHomePaths());
  h.scanFolder = [service, walked, resume](const std::string& folder, DistributionMode distribution, double budget,
                                           SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
    SpaceScanResult result = service->scan(folder, distribution, budget, std::move(progress), stop);
    walked->set_value();
    resume->get_future().wait();
    return result;
  };
  h.makeModel();
  m().startScan(DistributionMode::direct, true, 300);
  walked->get_future().wait();
  putBackFromActivity(moved);
  resume->set_value();
  ASSERT_TRUE(waitUntil([&] { return !m().isScanning(); }));
  settle();
  ASSERT_NE(node(pip), nullptr);
  EXPECT_FALSE(m().spaceTreeIsStale());
  const uint64_t followedCache = node(h.path(".cache"))->bytes;
  const uint64_t followedPip = node(pip)->bytes;

  // A scan now finds what the followed tree says.
  h.scanFolder = nullptr;
  h.makeModel();
  ASSERT_TRUE(h.scan());
  EXPECT_EQ(node(h.path(".cache"))->bytes, followedCache);
  EXPECT_EQ(node(pip)->bytes, followedPip);
}

// Today's System and the System Data sheet's total are one quantity (the
// used space less the home folder and the Apps figure Today's ring shows),
// so they read the same; Home, Apps and System add up to the used space, and
// what the Apps page counts (its apps in the home folder too) plays no part.
// A swap file Linux uses in the home folder is System's on both: Home is the
// home scan's figure less it.
TEST_F(FiguresAfterActionsTest, TodaysSystemIsTheSystemDataSheetsTotal) {
  StorageReport disk;
  disk.totalCapacity = 251'000'000'000;
  disk.available = 65'800'000'000;
  disk.reservedBytes = 12'550'000'000;
  h.storage->set(disk);
  m().refreshStorage(true);
  ASSERT_TRUE(waitUntil([&] { return m().storage() == disk; }));
  m().setApplicationsBytes(579 * MiB);

  for (const uint64_t swapInHome : {uint64_t{0}, 3 * MiB}) {
    SCOPED_TRACE(swapInHome);
    SystemDataMeasurement& measured = *h.outsideHome;
    measured.locations = {{SystemDataPart::Kind::systemCaches, 1'930'000'000}};
    if (swapInHome > 0) measured.locations[SystemDataPart::Kind::virtualMemory] = 512 * MiB + swapInHome;
    measured.systemInHomeBytes = swapInHome;
    measured.applicationsBytes = 118 * MiB;
    const std::optional<SystemDataBreakdown> sheet = SystemData::breakdownFor(systemDataScanFacts(m()), measured);
    ASSERT_TRUE(sheet && sheet->totalBytes);

    const std::vector<StorageBarPiece> ring = m().storageSegments();
    auto piece = [&](StoragePieceRole role) {
      const auto found =
          std::find_if(ring.begin(), ring.end(), [role](const StorageBarPiece& one) { return one.role == role; });
      return found == ring.end() ? std::optional<uint64_t>() : std::optional<uint64_t>(found->bytes);
    };
    EXPECT_EQ(piece(StoragePieceRole::system), *sheet->totalBytes);
    EXPECT_EQ(piece(StoragePieceRole::apps), 118 * MiB);
    EXPECT_EQ(piece(StoragePieceRole::home), m().knownHomeFootprintBytes().value_or(0) - swapInHome);
    EXPECT_EQ(piece(StoragePieceRole::home).value_or(0) + piece(StoragePieceRole::apps).value_or(0) +
                  piece(StoragePieceRole::system).value_or(0),
              disk.totalCapacity - disk.available - disk.reservedBytes);
  }
}

}  // namespace
}  // namespace bm
