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
#include "cleanup/qt/MainThreadRunner.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

using test::waitUntil;

bool onMainThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

TEST(MainThreadRunnerTest, RunsTheStepOnTheMainThreadAndPassesItsFailureBack) {
  auto worker = std::async(std::launch::async, [] {
    bool ranOnMain = false;
    runCleaningStepOnMainThread([&] { ranOnMain = onMainThread(); });
    std::string failure;
    try {
      runCleaningStepOnMainThread([] { throw std::runtime_error("journal could not be saved"); });
    } catch (const std::runtime_error& error) {
      failure = error.what();
    }
    return std::make_pair(ranOnMain, failure);
  });
  ASSERT_TRUE(waitUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  const auto [ranOnMain, failure] = worker.get();
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(failure, "journal could not be saved");
}

// Once the application has quit, its event loop never runs a posted step: the
// waiting worker gives up with the cancellation instead of hanging the exit,
// and the step stays unrun. Runs in a child process: quitting is for good.
TEST(MainThreadRunnerDeathTest, AfterQuitAStepIsAbandonedNotAwaited) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        watchApplicationQuit();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        QCoreApplication::exec();
        bool ran = false;
        bool cancelled = false;
        std::thread worker([&] {
          try {
            runCleaningStepOnMainThread([&] { ran = true; });
          } catch (const CleaningError& error) {
            cancelled = error.kind() == CleaningError::Kind::cancelled;
          }
        });
        worker.join();
        QCoreApplication::processEvents();  // the abandoned step must not run late either
        std::exit(cancelled && !ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The caches page over a fixture home with the app's own pieces: the live
// engine, the Trash (here the fixture's) and the main-thread runner.
class CleaningOnTheMainThreadTest : public test::CleanupHomeFixture {
 protected:
  void SetUp() override {
    CleanupHomeFixture::SetUp();
    trash = std::make_unique<FreedesktopTrash>(xdgDataHome() + "/Trash", [] { return std::vector<MountEntry>{}; });
    preferences.owner = &appState;
    preferences.scanPrefs = [] { return CleanupPreferences::Map{}; };
    preferences.cleanPrefs = [] { return CleanupPreferences::Map{}; };
  }

  std::unique_ptr<FreedesktopTrash> trash;
  QObject appState;
  CleanupPreferences preferences;
};

TEST_F(CleaningOnTheMainThreadTest, PageMeasuresCleansAndVerifiesWithMovesOnTheMainThread) {
  const std::string big = file(".cache/deno/deps/big.bin", 10'100'000);
  const std::string small = file(".cache/pip/p", 8192);
  std::atomic<int> moves{0}, movesOffMain{0};
  auto factory = [&] {
    auto recycle = recycleIntoTrash(*trash);
    return std::make_shared<CleaningService>(
        liveCleaningEngine(),
        [&, recycle](const std::vector<std::string>& paths) {
          ++moves;
          if (!onMainThread()) ++movesOffMain;
          return recycle(paths);
        },
        runCleaningStepOnMainThread);
  };
  CleanerViewModel model(preferences, factory);

  model.startScan();
  ASSERT_TRUE(waitUntil([&] { return model.step() == AppStep::scanned; })) << model.errorMessage()->toStdString();
  ASSERT_EQ(model.targetsWorthClearing().size(), 1u);
  EXPECT_EQ(model.targetsWorthClearing()[0].id, "javascript_tools");

  model.toggleCatalogSelection("javascript_tools");
  model.confirmClean();
  ASSERT_TRUE(waitUntil([&] { return model.step() == AppStep::done; }));

  EXPECT_EQ(moves.load(), 1);
  EXPECT_EQ(movesOffMain.load(), 0);
  ASSERT_TRUE(model.cleanResult().has_value());
  EXPECT_EQ(model.cleanResult()->filesRemoved, 1u);
  EXPECT_GE(model.cleanResult()->bytesRemoved, 10'100'000u);
  EXPECT_FALSE(test::pathExists(big));
  EXPECT_TRUE(test::pathExists(trash->homeTrash() + "/files/deno/deps/big.bin"));
  EXPECT_TRUE(test::pathExists(small));               // not ticked
  EXPECT_TRUE(model.targetsWorthClearing().empty());  // verified: now under 10 MB
  EXPECT_TRUE(model.catalogSelection().empty());
}

TEST_F(CleaningOnTheMainThreadTest, DefaultServiceMeasuresTheHome) {
  file(".cache/pip/p", 8192);
  auto service = defaultCleaningServiceFactory()();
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
