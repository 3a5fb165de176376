/*
 * Drives the caches page's view model, and then the service behind it, against files made in a
 * fixture home. The first test goes through scan, tick, confirm and the check after the clean,
 * pumping the main thread's events between the steps while a hook around the Trash records which
 * thread each move runs on. The second builds the default service from its factory and scans on a
 * thread of its own.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <future>
#include <thread>

#include "cleanup/CleaningError.h"
#include "cleanup/CleaningService.h"
#include "cleanup/CleanupHomeFixture.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "cleanup/qt/DefaultCleaningService.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "support/ScriptedTrash.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using test::waitUntil;

// The application object lives on the main thread, so its thread is the one to compare with. The
// Trash hook below calls this from whichever thread does the move.
bool onMainThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The caches page over a fixture home with the app's own pieces: the live
// engine and the Trash (here the fixture's).
class CleaningOnTheMainThreadTest : public test::CleanupHomeFixture {
 protected:
  void SetUp() override {
    CleanupHomeFixture::SetUp();
    trash = std::make_unique<FreedesktopTrash>(homePolicy->paths().trash, [] { return std::vector<MountEntry>{}; });
    preferences.owner = &appState;
    preferences.scanPrefs = [] { return CleanupPreferences::Map{}; };
    preferences.cleanPrefs = [] { return CleanupPreferences::Map{}; };
  }

  std::unique_ptr<FreedesktopTrash> trash;
  WorkerPool workers;
  QObject appState;
  CleanupPreferences preferences;
};

// Every step of a clean, the move included, runs on the page's worker: the
// window never waits on file work.
TEST_F(CleaningOnTheMainThreadTest, PageMeasuresCleansAndVerifiesWithNoMoveOnTheMainThread) {
  // One file lies just over the 10 MB bar and the other far below it, so the scan must offer
  // exactly one target.
  const std::string big = file(".cache/deno/deps/big.bin", 10'100'000);
  const std::string small = file(".cache/pip/p", 8192);
  // Atomic because the hook may count on a worker thread while the test body reads on the main
  // one.
  std::atomic<int> moves{0}, movesOnMain{0};
  test::HookedTrash counted(*trash, [&](const std::vector<TrashRequest>&) {
    ++moves;
    if (onMainThread()) ++movesOnMain;
  });
  // The service keeps a pointer to the counting Trash, so that wrapper is declared before the
  // model and outlives it.
  auto factory = [&] { return std::make_shared<CleaningService>(liveCleaningEngine(homePolicy), &counted); };
  CleanerViewModel model(preferences, factory, workers);

  model.startScan();
  ASSERT_TRUE(waitUntil([&] { return model.step() == AppStep::scanned; })) << model.errorMessage()->toStdString();
  ASSERT_EQ(model.targetsWorthClearing().size(), 1u);
  EXPECT_EQ(model.targetsWorthClearing()[0].id, "javascript_tools");

  model.toggleCatalogSelection("javascript_tools");
  model.confirmClean();
  ASSERT_TRUE(waitUntil([&] { return model.step() == AppStep::done; }));

  EXPECT_EQ(moves.load(), 1);
  EXPECT_EQ(movesOnMain.load(), 0);
  ASSERT_TRUE(model.cleanResult().has_value());
  EXPECT_EQ(model.cleanResult()->filesRemoved, 1u);
  // A lower bound, because the space a file takes on disk can be more than its length.
  EXPECT_GE(model.cleanResult()->bytesRemoved, 10'100'000u);
  EXPECT_FALSE(test::pathExists(big));
  EXPECT_TRUE(test::pathExists(trash->homeTrash() + "/files/deno/deps/big.bin"));
  EXPECT_TRUE(test::pathExists(small));               // not ticked
  EXPECT_TRUE(model.targetsWorthClearing().empty());  // verified: now under 10 MB
  EXPECT_TRUE(model.catalogSelection().empty());
}

TEST_F(CleaningOnTheMainThreadTest, DefaultServiceMeasuresTheHome) {
  file(".cache/pip/p", 8192);
  auto service = defaultCleaningServiceFactory(homePolicy, *trash)();
  // std::launch::async forces a separate thread; the default policy could put the scan off until
  // get() and run it on the calling thread.
  auto measured = std::async(std::launch::async, [&] {
    Target pip;
    pip.id = "pip";
    pip.paths = {PathSpec{"pip", std::nullopt, std::nullopt, "~/.cache/pip", std::nullopt, {}, true}};
    return service->scan({pip}, [](const ProgressEvent&) {});
  });
  const ScanResult result = measured.get();
  ASSERT_EQ(result.perTargetBytes.size(), 1u);
  EXPECT_GE(result.perTargetBytes[0].bytes, 8192u);
}

}  // namespace
}  // namespace bm
