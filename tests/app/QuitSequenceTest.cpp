#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/QuitSequence.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

int filesIn(const std::string& folder) {
  std::error_code error;
  int count = 0;
  for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::end(it);
       it.increment(error))
    ++count;
  return count;
}

// Quitting while a move runs: the move stops at an item boundary, the quit
// waits for it, then the journal is flushed; read back from its file, the
// journal holds exactly the items that reached the Trash.
TEST(QuitSequenceTest, QuittingDuringAMoveJournalsEveryMovedItem) {
  test::TempTree tree{"bm-quit-"};
  const std::string home = tree.dir("home");
  constexpr int kItems = 12;
  std::vector<std::string> paths;
  for (int i = 0; i < kItems; ++i) {
    tree.file("home/item" + std::to_string(i), "x");
    paths.push_back("~/item" + std::to_string(i));
  }
  FreedesktopTrash trash{tree.path("home/.local/share/Trash")};
  const std::string journalPath = tree.path("journal.json");
  auto journal = std::make_unique<ReclaimJournal>(journalPath);
  journal->writeInBackground([](std::function<void()> step) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
  });
  const Uuid entry = journal->beginEntry("Findings", JournalEntry::Kind::findings);

  std::stop_source stopMove;
  std::mutex heldMutex;
  std::condition_variable_any held;
  auto policy = [&] {
    std::vector<std::string> roots;
    for (const std::string& root : systemFolders())
      if (root != "/tmp") roots.push_back(root);
    return VaultPolicy(test::pathsOf(home), roots, VCSIgnoreCheck{});
  };
  const VaultService service([&](const std::vector<std::string>& items, const std::vector<std::string>& roots,
                                 const VaultMeterRef& meter) { return policy().makePlan(items, roots, meter); },
                             [&](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                               policy().revalidate(item, nonce, meter);
                               // The first item moves alone; the others wait for the
                               // quit, which wakes them. Their checks run on threads of
                               // their own, so the first item's batch moves meanwhile.
                               if (item.requestedPath != home + "/item0") {
                                 std::unique_lock lock(heldMutex);
                                 held.wait(lock, stopMove.get_token(), [] { return false; });
                               }
                             },
                             &trash);
  const VaultPlan plan = service.plan(paths, {"~"}, nullptr);
  ASSERT_EQ(plan.items.size(), static_cast<size_t>(kItems));

  std::atomic<bool> moving = true;
  QuitSequence quit;
  quit.addWork({"the move", [&] { stopMove.request_stop(); }, [&] { return moving.load(); }});
  quit.addFlush([&] { journal->flush(); });
  bool quitDone = false;

  VaultService::MoveRequest request;
  request.items = plan.items;
  request.planNonce = plan.planNonce;
  request.context = JournalContext{entry, "Findings"};
  request.journal = journal.get();
  request.stop = stopMove.get_token();
  std::mutex checkersMutex;
  std::vector<std::jthread> checkers;
  request.startElsewhere = [&](const std::function<void()>& task) {
    std::lock_guard lock(checkersMutex);
    checkers.emplace_back(task);
    return true;
  };
  // The user quits as soon as the first item is reported moved. Posted to an
  // object of this test, so a report still queued when it ends is dropped.
  QObject window;
  request.progress = [&](const VaultMoveProgress& progress) {
    if (progress.moved < 1) return;
    QMetaObject::invokeMethod(&window, [&] {
      if (!quit.isRunning() && !quitDone) quit.run([&] { quitDone = true; });
    });
  };
  VaultMoveResult result;
  std::thread worker([&] {
    result = service.moveToTrash(request);
    moving = false;
  });
  const bool finished = test::waitUntil([&] { return quitDone; });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(quit.gaveUpOn().empty());

  const int inTrash = filesIn(tree.path("home/.local/share/Trash/files"));
  EXPECT_GE(inTrash, 1);
  EXPECT_LT(inTrash, kItems);  // stopped at a boundary, not run to the end
  EXPECT_EQ(result.movedPaths.size(), static_cast<size_t>(inTrash));
  journal.reset();
  ReclaimJournal reread(journalPath);
  reread.load();
  const std::optional<JournalEntry> saved = reread.entry(entry);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->items.size(), static_cast<size_t>(inTrash));
}

// Work that never stops is given up on at the time limit, and the state
// files are still flushed.
TEST(QuitSequenceTest, WorkThatNeverStopsIsGivenUpOnAndTheFlushesStillRun) {
  QuitSequence quit(std::chrono::milliseconds(50));
  int stops = 0;
  quit.addWork({"stuck", [&] { ++stops; }, [] { return true; }});
  quit.addWork({"idle", [&] { ADD_FAILURE() << "idle work is not stopped"; }, [] { return false; }});
  int flushes = 0;
  quit.addFlush([&] { ++flushes; });
  int done = 0;
  quit.run([&] { ++done; });
  quit.run([&] { ++done; });  // a second quit while waiting adds nothing
  ASSERT_TRUE(test::waitUntil([&] { return done == 2; }));
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(flushes, 1);
  EXPECT_EQ(quit.gaveUpOn(), std::vector<std::string>{"stuck"});
  quit.run([&] { ++done; });  // after the end: done at once, no second flush
  EXPECT_EQ(done, 3);
  EXPECT_EQ(flushes, 1);
}

}  // namespace
}  // namespace bm
