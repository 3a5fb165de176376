/*
 * Checks that finished scans and Sweeps leave folder snapshots in the growth history, and that two
 * scans a week apart give a folder its growth. The window's models form the link between them: the
 * tests only scan or sweep and then read the history. The files are real but small, with the
 * scanned sizes multiplied, and the week passes by moving the fixture's clock. The volume readings
 * come back empty, so the tests rest on folder snapshots alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <fstream>
#include <memory>

#include "app/AppContext.h"
#include "app/AppTestContext.h"
#include "app/WindowModels.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "model/AppState.h"
#include "model/ScanModel.h"
#include "scan/SpaceScanService.h"
#include "support/FixturePaths.h"
#include "support/WaitUntil.h"
#include "sweep/qt/SweepModelFixture.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"

namespace bm {
namespace {

using test::waitUntil;

constexpr uint64_t MiB = 1024 * 1024;
// At this factor the 3 MiB and 2.5 MiB files below count as 384 MiB and 320 MiB, both over the 256
// MiB a folder needs to be listed.
constexpr uint64_t magnification = 128;
constexpr double day = 86400;

// Every node is multiplied by the same factor, so a folder's total still agrees with the sizes of
// what lies in it.
void magnify(SpaceNode& node) {
  node.bytes *= magnification;
  node.otherBytes *= magnification;
  for (SpaceNode& child : node.children) magnify(child);
}

// The real measurement of the folder with every byte read as 128, so a
// fixture of a few MiB stands for folders of the size a growth snapshot
// lists (256 MiB and more).
ScanModel::ScanFolder magnifiedScan(std::shared_ptr<const PathPolicy> paths) {
  // Shared and captured by value, so the service lives as long as the returned function, which
  // outlasts this call.
  auto service = std::make_shared<SpaceScanService>(std::move(paths));
  return [service](const std::string& folder, DistributionMode distribution, double budget,
                   SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
    SpaceScanResult result = service->scan(folder, distribution, budget, std::move(progress), stop);
    magnify(result.tree.root);
    return result;
  };
}

// Opening for append keeps the old content, so the file grows by exactly the given number of
// bytes.
void append(const std::string& path, size_t bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::app);
  file << std::string(bytes, 'y');
}

// The window's models over a fixture home with a growth history of their
// own and a clock the test moves; the Sweep is the fixture's.
class GrowthRecordingTest : public test::SweepModelFixture {
 protected:
  // The base fixture is set up first and torn down last, because what is made here works on its
  // home, preferences, journal and workers.
  void SetUp() override {
    SweepModelFixture::SetUp();
    clock = Date::now();
    GrowthHistory::Environment growthEnv;
    growthEnv.now = [this] { return clock; };
    // No volume reading ever succeeds here, so the real disk of the machine has no part in the
    // result.
    growthEnv.readVolume = [](Date) { return std::optional<GrowthReading>(); };
    growthEnv.runInBackground = [](std::function<void()> work) { work(); };
    history = std::make_unique<GrowthHistory>(std::nullopt, growthEnv);

    CompanionCenter::Environment companionEnv;
    companionEnv.preferences = &prefs;
    companionEnv.now = [] { return Date::now(); };
    companionEnv.runInBackground = workers.runner();
    // The model leaves its unique_ptr and belongs to the given parent from then on; without that
    // parent nobody would delete it.
    companionEnv.makeSweep = [this](DistributionMode, QObject* parent) {
      SweepModel* model = makeModel().release();
      model->setParent(parent);
      return model;
    };
    companion = std::make_unique<CompanionCenter>(companionEnv);

    const std::shared_ptr<const PathPolicy> paths = test::pathsOf(home);
    WindowModels::Dependencies deps = WindowModels::Dependencies::live(context);
    deps.makeScan = [this, paths](QObject* parent) {
      ScanModel::Environment env =
          ScanModel::Environment::live(paths, AppServices{journal, center, prefs, context.workers(), *trash});
      env.outsideHomeBytes = [] { return uint64_t{0}; };
      // Only the scan model's measurement is multiplied; the Sweep does not pass through this
      // function.
      env.scanFolder = magnifiedScan(paths);
      return new ScanModel(std::make_shared<VaultService>(VaultService::makeDefault(paths, *trash)), journal, {}, env,
                           parent);
    };
    deps.companion = [this]() -> CompanionCenter& { return *companion; };
    deps.journal = [this]() -> ReclaimJournal& { return journal; };
    deps.workCenter = [this]() -> WorkCenter& { return center; };
    deps.preferences = [this]() -> PreferenceStore& { return prefs; };
    deps.growth = [this]() -> GrowthHistory& { return *history; };
    // Has to be the same clock the history uses: the first test expects a snapshot's date to equal
    // it exactly.
    deps.now = [this] { return clock; };
    models = std::make_unique<WindowModels>(appState, deps);
  }

  void TearDown() override {
    // Expects rather than asserts, so that after a timeout the lines below still take everything
    // down. The models refer to the companion and go before it.
    EXPECT_TRUE(waitUntil([&] { return !models->scan().isScanning() && workersIdle(); }));
    models.reset();
    companion.reset();
    SweepModelFixture::TearDown();
  }

  // Returns false if the scan is still running when the wait gives up, so callers have to assert
  // the result before they read the history.
  bool scan() {
    models->scan().startScan(DistributionMode::direct, true, 300);
    return waitUntil([&] { return !models->scan().isScanning(); });
  }

  // The models come last among the members and are therefore destroyed first, before the history,
  // companion and context they use.
  Date clock;
  AppState appState{prefs};
  AppContext context = test::appContext();
  std::unique_ptr<GrowthHistory> history;
  std::unique_ptr<CompanionCenter> companion;
  std::unique_ptr<WindowModels> models;
};

TEST_F(GrowthRecordingTest, TwoScansAWeekApartGiveTheGrownFolderItsGrowth) {
  const std::string render = tree.sizedFile("home/Projects/render.bin", 3 * MiB);
  tree.sizedFile("home/Music/album.bin", 5 * MiB / 2);
  const std::string projects = home + "/Projects";
  const std::string music = home + "/Music";

  ASSERT_TRUE(scan());
  ASSERT_EQ(history->snapshots().size(), 1u);
  EXPECT_EQ(history->snapshots()[0].source, FolderSnapshot::Source::scan);
  EXPECT_EQ(history->snapshots()[0].date, clock);
  EXPECT_FALSE(history->growth(projects));  // nothing a week older yet

  // Seven days of 86,400 s, the distance at which the first snapshot becomes old enough to compare
  // with.
  clock = clock.addingSeconds(7 * day);
  append(render, 2 * MiB);
  ASSERT_TRUE(scan());
  ASSERT_EQ(history->snapshots().size(), 2u);
  EXPECT_TRUE(history->hasWeekOfHistory());
  const std::optional<int64_t> grown = history->growth(projects);
  ASSERT_TRUE(grown);
  // The file went from 3 to 5 MiB, so the growth is 2 MiB times 128, or 256 MiB. The upper bound
  // of 384 MiB leaves room for what the file system adds, yet fails if the whole new size of 640
  // MiB were given as growth.
  EXPECT_GE(*grown, static_cast<int64_t>(2 * MiB * magnification));
  EXPECT_LT(*grown, static_cast<int64_t>(3 * MiB * magnification));
  // An unknown growth would be empty and not equal to 0, so this also proves that the unchanged
  // folder was found in both snapshots.
  EXPECT_EQ(history->growth(music), 0);
}

TEST_F(GrowthRecordingTest, ASweepWithResultsLeavesItsTargetsInTheHistory) {
  // 40 KiB is enough here: a Sweep's target is expected in its snapshot although it is far below
  // the size a scanned folder needs.
  cacheFile("ide_caches", ".config/Code/Cache/blob.bin", 40960);
  models->setUp();
  SweepModel* sweepModel = models->sweep();
  ASSERT_TRUE(sweepModel);
  sweep(*sweepModel);
  ASSERT_EQ(sweepModel->stage(), SweepStage::results);

  const std::vector<FolderSnapshot>& snapshots = history->snapshots();
  // Looks for the snapshot by its source and not by its position, so the test does not depend on
  // what else was recorded.
  const auto swept = std::find_if(snapshots.begin(), snapshots.end(),
                                  [](const FolderSnapshot& s) { return s.source == FolderSnapshot::Source::sweep; });
  ASSERT_NE(swept, snapshots.end());
  // A target's key is the word "target:" followed by its id, while its path is checked separately
  // to lie inside the fixture home.
  const auto ide = std::find_if(swept->folders.begin(), swept->folders.end(),
                                [](const FolderSnapshot::Folder& f) { return f.key == "target:ide_caches"; });
  ASSERT_NE(ide, swept->folders.end());
  EXPECT_TRUE(ide->path.starts_with(home + "/"));
  EXPECT_GT(ide->bytes, 0u);
  // One Sweep, one snapshot, however many of its signals arrived.
  EXPECT_EQ(std::count_if(snapshots.begin(), snapshots.end(),
                          [](const FolderSnapshot& s) { return s.source == FolderSnapshot::Source::sweep; }),
            1);
}

}  // namespace
}  // namespace bm
