#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FakeTrash.h"
#include "base/CleanerError.h"
#include "support/ProcessHelpers.h"
#include "support/ScriptedTrash.h"
#include "support/Stops.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

// Starts each task on a thread of its own (none when threads are refused),
// joined when this goes.
class TaskThreads {
 public:
  // The returned starter holds a pointer to this object, so it must not be called after the object
  // is gone.
  VaultService::TaskStarter starter() {
    return [this](const std::function<void()>& task) {
      std::lock_guard guard(lock_);
      try {
        // Starting a thread throws std::system_error when the system refuses one. The false below
        // tells the service that the task was not started, so it has to run the work some other
        // way.
        threads_.emplace_back(task);
      } catch (const std::system_error&) {
        return false;
      }
      return true;
    };
  }

 private:
  std::mutex lock_;
  std::vector<std::jthread> threads_;
};

class VaultServiceTest : public ::testing::Test {
 protected:
  // An allowed item for a real file, with the identity the plan would record.
  VaultPlanItem planned(const std::string& relative, uint64_t bytes = 100) {
    // Something already at the path is planned as it is, which lets a test plan a folder it made
    // with tree.dir; otherwise a one-byte file is created.
    const std::string path = test::pathExists(tree.path(relative)) ? tree.path(relative) : tree.file(relative, "x");
    struct stat st {};
    // lstat describes a link itself rather than its target. The device and inode read here are
    // what a later replacement of the file no longer matches.
    lstat(path.c_str(), &st);
    VaultPlanItem item;
    item.requestedPath = "~/" + relative;
    item.resolvedPath = path;
    item.dev = st.st_dev;
    item.ino = st.st_ino;
    item.physicalBytes = item.displayedBytes = item.freeableBytes = bytes;
    item.planNonce = nonce;
    item.classification = VaultClassification::uncataloguedLarge;
    item.friction = VaultFriction::uncataloguedMedium;
    return item;
  }

  // By default the validator accepts every item by returning quietly; a test refuses one by
  // throwing. The planner returns an empty plan, since the fixture's tests build their items by
  // hand.
  VaultService service(VaultService::Validator validator = [](const VaultPlanItem&, const std::string&,
                                                              const VaultMeterRef&) {}) {
    return VaultService([](const std::vector<std::string>&, const std::vector<std::string>&,
                           const VaultMeterRef&) { return VaultPlan{}; },
                        std::move(validator), &trash);
  }

  VaultService::MoveRequest request(std::vector<VaultPlanItem> items) {
    VaultService::MoveRequest r;
    r.items = std::move(items);
    r.planNonce = nonce;
    r.journal = &journal;
    // Reports pile up in the fixture's vector, so reports.front() is the state before the move and
    // reports.back() the final one.
    r.progress = [this](const VaultMoveProgress& p) { reports.push_back(p); };
    r.startElsewhere = threads.starter();
    return r;
  }

  // The order of these members matters. The Trash root needs the tree, and the Trash needs its
  // root. Destruction runs in reverse, so the threads are joined while the journal and the reports
  // they might reach still exist.
  test::TempTree tree;
  // Creates trash/files, then cuts the returned path back to the length of the trash path, so the
  // Trash gets the parent folder while its files folder already exists.
  std::string trashRoot = tree.dir("trash/files").substr(0, tree.path("trash").size());
  test::FakeTrash trash{trashRoot};
  ReclaimJournal journal{std::nullopt};
  std::string nonce = "42-0";
  std::vector<VaultMoveProgress> reports;
  TaskThreads threads;  // last: joined first
};

TEST_F(VaultServiceTest, RefusedItemsAreNeverTouched) {
  VaultPlanItem refused = planned("a");
  refused.denied = Refusal(ProtectionReason::personalPlace);
  int validations = 0;
  auto svc = service([&](const VaultPlanItem&, const std::string&, const VaultMeterRef&) { ++validations; });
  const VaultMoveResult result = svc.moveToTrash(request({refused}));
  // A refused item is dropped before validation, so the validator never sees it.
  EXPECT_EQ(validations, 0);
  EXPECT_EQ(result, VaultMoveResult{});
  // A run with nothing to move still sends one report, with all its counts at zero.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], VaultMoveProgress{});
  EXPECT_TRUE(test::pathExists(refused.resolvedPath));
  EXPECT_EQ(svc.moveToTrash(request({})), VaultMoveResult{});
}

TEST_F(VaultServiceTest, MovesJournalsAndReportsEachBatch) {
  tree.dir("folder");
  VaultPlanItem folder = planned("folder", 1000);
  // Planned for its side effect of creating the file; it is left out of the request, so its 100
  // bytes appear in no total.
  VaultPlanItem inside = planned("folder/file", 100);  // moves with its folder
  VaultPlanItem other = planned("other", 10);
  // The entry has to exist before the move, because the request's context names it as the place to
  // record the trashed items.
  const Uuid entry = journal.beginEntry("findings", JournalEntry::Kind::findings);
  auto r = request({other, folder});
  r.context = JournalContext{entry, "findings"};
  const VaultMoveResult result = service().moveToTrash(r);

  EXPECT_TRUE(result.record.problems.empty());
  // 1000 for the folder plus 10 for the other file.
  EXPECT_EQ(result.movedBytes, 1010u);
  EXPECT_EQ(result.movedPaths, (std::set<std::string>{"~/other", "~/folder"}));
  EXPECT_EQ(result.skippedCount, 0);
  EXPECT_FALSE(test::pathExists(tree.path("other")));
  EXPECT_EQ(test::readFile(tree.path("trash/files/folder/file")), "x");

  ASSERT_EQ(reports.size(), 2u);  // before the move, then after its one batch
  EXPECT_EQ(reports.front(), (VaultMoveProgress{0, 0, 2, 0, 1010}));
  // In order: items moved, items dealt with, items in all, bytes moved, bytes in all. The first
  // two differ when items are refused or fail.
  EXPECT_EQ(reports.back(), (VaultMoveProgress{2, 2, 2, 1010, 1010}));

  const JournalEntry recorded = *journal.entry(entry);
  ASSERT_EQ(recorded.items.size(), 2u);
  for (const TrashedItem& item : recorded.items) {
    EXPECT_EQ(item.group, "findings");
    EXPECT_FALSE(item.identityToken.empty());
    // Each item lands directly in the Trash's files folder under its last path component, whatever
    // folder it came from.
    EXPECT_EQ(item.trashPath, tree.path("trash/files/") + item.originalPath.substr(item.originalPath.rfind('/') + 1));
  }
  (void)inside;
}

TEST_F(VaultServiceTest, FreeableCountsNestedPathsOnce) {
  tree.dir("f");
  VaultPlanItem file = planned("f/x", 100);
  VaultPlanItem folder = planned("f", 1000);
  // The file goes first, then its (now emptier) folder: both moved, the
  // file's freeable bytes inside the folder's.
  auto svc = service([&](const VaultPlanItem& item, const std::string&, const VaultMeterRef&) {
    // The folder's validation waits until the file has left its place. This needs the file to be
    // validated and moved while the folder is still being checked; a service that moved nothing
    // until every validation had ended would hang here.
    if (item.resolvedPath == folder.resolvedPath)
      while (test::pathExists(file.resolvedPath)) std::this_thread::yield();
  });
  const VaultMoveResult result = svc.moveToTrash(request({file, folder}));
  EXPECT_EQ(result.movedBytes, 1100u);
  EXPECT_EQ(result.movedPaths.size(), 2u);
  // movedBytes adds both items, 1000 + 100, while freeableBytes counts the folder alone, because
  // f/x lies inside f.
  EXPECT_EQ(result.freeableBytes, 1000u);
}

TEST_F(VaultServiceTest, RefusalsAndReplacedObjectsStayInPlace) {
  VaultPlanItem refusedNow = planned("refused");
  VaultPlanItem swapped = planned("swapped");
  VaultPlanItem fine = planned("fine");
  auto svc = service([&](const VaultPlanItem& item, const std::string&, const VaultMeterRef&) {
    if (item.resolvedPath == refusedNow.resolvedPath)
      throw RefusedError("vault denied: identityChanged", RefusalKind::identityChanged);
    if (item.resolvedPath == swapped.resolvedPath) {
      // Replaced after its validation, before its move.
      tree.file("swapped.new", "other");
      std::rename(tree.path("swapped.new").c_str(), swapped.resolvedPath.c_str());
    }
  });
  const VaultMoveResult result = svc.moveToTrash(request({refusedNow, swapped, fine}));
  std::set<std::string> problems;
  for (const MoveProblem& problem : result.record.problems) problems.insert(problem.path);
  // Both failures are listed under the resolved path, while movedPaths uses the requested "~/"
  // form.
  EXPECT_EQ(problems, (std::set<std::string>{refusedNow.resolvedPath, swapped.resolvedPath}));
  EXPECT_EQ(result.movedPaths, (std::set<std::string>{"~/fine"}));
  // The record carries each refusal as itself, for the screens to word.
  ASSERT_TRUE(result.record.find(refusedNow.resolvedPath) && result.record.find(swapped.resolvedPath));
  EXPECT_EQ(result.record.find(refusedNow.resolvedPath)->kind, MoveItemKind::refused);
  EXPECT_EQ(result.record.find(refusedNow.resolvedPath)->refusal, Refusal(RefusalKind::identityChanged));
  // The two items carry the same refusal but differ in kind: one was turned down by the validator,
  // the other was found replaced when its move came.
  EXPECT_EQ(result.record.find(swapped.resolvedPath)->kind, MoveItemKind::changed);
  EXPECT_EQ(result.record.find(swapped.resolvedPath)->refusal, Refusal(RefusalKind::identityChanged));
  EXPECT_EQ(result.record.find(fine.resolvedPath)->refusal, std::nullopt);
  EXPECT_EQ(test::readFile(swapped.resolvedPath), "other");
  EXPECT_TRUE(test::pathExists(refusedNow.resolvedPath));
  // One item moved, but all three are dealt with: 100 of 300 bytes.
  EXPECT_EQ(reports.back(), (VaultMoveProgress{1, 3, 3, 100, 300}));
}

TEST_F(VaultServiceTest, TrashErrorsAreReportedAndNothingCounted) {
  // The fake Trash now fails each move, and the failure must come through with its step and its
  // errno intact.
  trash.refuseEverything = true;
  const VaultMoveResult result = service().moveToTrash(request({planned("a")}));
  ASSERT_EQ(result.record.problems.size(), 1u);
  EXPECT_EQ(result.record.problems[0].failure.trash, (TrashFailure{TrashStep::rename, EPERM, {}, {}}));
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_EQ(result.movedBytes, 0u);
}

// A Trash that throws leaves its batch where it was, one line per item, and
// the run still ends with its report.
TEST_F(VaultServiceTest, ATrashThatThrowsLeavesItsBatchAndTheRunEnds) {
  VaultPlanItem first = planned("first");
  VaultPlanItem second = planned("second");
  test::ScriptedTrash throwing([](const std::vector<TrashRequest>&) -> std::vector<TrashMoveOutcome> {
    throw std::runtime_error("the Trash is gone");
  });
  // Built by hand instead of through service(), which would wire in the fixture's own Trash.
  VaultService svc([](const std::vector<std::string>&, const std::vector<std::string>&,
                      const VaultMeterRef&) { return VaultPlan{}; },
                   [](const VaultPlanItem&, const std::string&, const VaultMeterRef&) {}, &throwing);
  auto r = request({first, second});
  VaultMoveResult result;
  // The Trash's exception has to be turned into problems inside the service; the message survives
  // as the failure's text.
  ASSERT_NO_THROW(result = svc.moveToTrash(r));
  EXPECT_EQ(result.record.problems.size(), 2u);
  for (const MoveProblem& problem : result.record.problems)
    EXPECT_EQ(problem.failure, (MoveFailure{MoveFailure::Step::trashThrew, {}, "the Trash is gone"}));
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_TRUE(test::pathExists(first.resolvedPath));
  // Failed items still count as dealt with, so the progress ends at 2 of 2 even though nothing
  // moved.
  EXPECT_EQ(reports.back(), (VaultMoveProgress{0, 2, 2, 0, 200}));
}

TEST_F(VaultServiceTest, SumsSaturate) {
  // Plain addition would wrap: UINT64_MAX + 5 gives 4. Both the total announced up front and the
  // moved sum have to stay at the maximum.
  const VaultMoveResult result = service().moveToTrash(request({planned("a", UINT64_MAX), planned("b", 5)}));
  EXPECT_EQ(result.movedBytes, UINT64_MAX);
  EXPECT_EQ(reports.front().totalBytes, UINT64_MAX);
}

TEST_F(VaultServiceTest, StopLetsTheRunningValidationsEndAndMovesNothingMore) {
  std::mutex lock;
  std::condition_variable all;
  int started = 0;
  std::stop_source run;
  auto meter = std::make_shared<VaultMeter>(5, nullptr, run.get_token());
  auto svc = service([&](const VaultPlanItem&, const std::string&, const VaultMeterRef&) {
    std::unique_lock guard(lock);
    // The third validation raises the stop before it wakes the others, so none of the three can
    // return before the stop is set. The remaining two items must then never start.
    if (++started == 3) {
      run.request_stop();
      all.notify_all();
    }
    // Holds each validation until three are running at once; with fewer side by side this would
    // wait forever. The predicate also lets the third pass straight through, since the count is
    // already 3.
    all.wait(guard, [&] { return started >= 3; });
  });
  auto r = request({planned("a"), planned("b"), planned("c"), planned("d"), planned("e")});
  r.meter = meter;
  const VaultMoveResult result = svc.moveToTrash(r);
  EXPECT_EQ(started, 3);
  EXPECT_TRUE(result.movedPaths.empty());
  // All five are skipped: the three whose validation finished after the stop, and the two that
  // never began.
  EXPECT_EQ(result.skippedCount, 5);
  ASSERT_FALSE(result.record.problems.empty());
  // A stop is recorded as a last problem with an empty path, since it belongs to the run and not
  // to one item.
  EXPECT_EQ(result.record.problems.back(), (MoveProblem{"", MoveFailure{MoveFailure::Step::stopped, {}, {}}}));
  EXPECT_TRUE(test::pathExists(tree.path("a")));
}

// The caller's own check is handed the move's stop: a Stop raised while it
// runs reaches it, and an item whose check ended by the stop stays, skipped.
TEST_F(VaultServiceTest, TheCallersCheckSeesAStopRaisedWhileItRuns) {
  std::stop_source run;
  auto r = request({planned("a")});
  r.meter = std::make_shared<VaultMeter>(1, nullptr, run.get_token());
  // Takes away the fixture's starter, so the move gets no threads from this test.
  r.startElsewhere = {};
  bool before = true;
  bool after = false;
  r.alsoCheck = [&](const VaultPlanItem&, const std::function<bool()>& stopped) -> std::optional<Refusal> {
    // Asking before and after the request within one call shows that the callable reads the live
    // stop; a value copied when the check began would stay false.
    before = stopped();
    run.request_stop();
    after = stopped();
    // Ending the check with the cancellation error makes the item skipped, not refused.
    if (after) throw CleanerError::operationCancelled();
    return std::nullopt;
  };
  const VaultMoveResult result = service().moveToTrash(r);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_TRUE(result.movedPaths.empty());
  EXPECT_EQ(result.skippedCount, 1);
  EXPECT_EQ(result.record.items[0].kind, MoveItemKind::skipped);
  ASSERT_FALSE(result.record.problems.empty());
  EXPECT_EQ(result.record.problems.back(), (MoveProblem{"", MoveFailure{MoveFailure::Step::stopped, {}, {}}}));
  EXPECT_TRUE(test::pathExists(tree.path("a")));
}

TEST_F(VaultServiceTest, CancellingTheCallerSaysSo) {
  // This stop belongs to the caller and reaches the move through r.stop, with no meter set. It is
  // reported as cancelled, where a stop seen through the meter is reported as stopped.
  std::stop_source caller;
  auto svc = service([&](const VaultPlanItem& item, const std::string&, const VaultMeterRef&) {
    if (item.requestedPath == "~/b") caller.request_stop();
  });
  auto r = request({planned("a"), planned("b")});
  r.stop = caller.get_token();
  const VaultMoveResult result = svc.moveToTrash(r);
  ASSERT_FALSE(result.record.problems.empty());
  EXPECT_EQ(result.record.problems.back(), (MoveProblem{"", MoveFailure{MoveFailure::Step::cancelled, {}, {}}}));
  // Whether the first item has already moved when the second one's validation raises the stop
  // depends on timing, so the test checks bounds instead of exact counts.
  EXPECT_GE(result.skippedCount, 1);
  EXPECT_LE(result.movedPaths.size(), 1u);
}

// Quick items move in one batch: one report before the move and one after
// it, whatever the number of items, all on the calling thread.
TEST_F(VaultServiceTest, ProgressComesOncePerBatchOnTheCallingThread) {
  std::vector<VaultPlanItem> items;
  for (int i = 0; i < 50; ++i) items.push_back(planned("item" + std::to_string(i), 1));
  auto r = request(items);
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  r.progress = [&](const VaultMoveProgress& p) {
    reports.push_back(p);
    // Once a report arrives on another thread the flag stays set, so later reports on the right
    // thread cannot hide it.
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  };
  const VaultMoveResult result = service().moveToTrash(r);
  EXPECT_EQ(result.movedPaths.size(), 50u);
  ASSERT_EQ(reports.size(), 2u);
  // Each item is one byte, so the counts and the byte sums are all 50.
  EXPECT_EQ(reports.back(), (VaultMoveProgress{50, 50, 50, 50, 50}));
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(trash.batches.size(), 1u);
}

TEST(VaultServicePlanTest, TheMeterReadsTheRunsStopAndAStoppedPlanIsDropped) {
  test::ScriptedTrash neverAsked(test::ScriptedTrash::everythingMoves);  // only plans run here
  std::stop_source caller;
  std::atomic<bool> plannerSawStop = false;
  VaultService svc(
      [&](const std::vector<std::string>&, const std::vector<std::string>&, const VaultMeterRef& meter) {
        caller.request_stop();  // the caller gives up while this runs
        // The meter was built from the same stop source, so the planner sees the caller's stop
        // through it while still running.
        plannerSawStop = meter->isStopped();
        return VaultPlan{{}, "n"};
      },
      nullptr, &neverAsked);
  auto meter = std::make_shared<VaultMeter>(1, nullptr, caller.get_token());
  // The planner returns a complete plan in spite of the stop; the service must throw all the same
  // and not hand that plan out.
  EXPECT_THROW(svc.plan({"/x"}, {}, meter, caller.get_token()), CleanerError);
  EXPECT_TRUE(plannerSawStop);
  EXPECT_TRUE(meter->isStopped());

  int calls = 0;
  VaultService counting(
      [&](const std::vector<std::string>&, const std::vector<std::string>&, const VaultMeterRef&) {
        ++calls;
        return VaultPlan{{}, "n"};
      },
      nullptr, &neverAsked);
  // With a token that is already stopped the planner is not even called, so the count stays 0. The
  // call below passes no token and runs normally.
  EXPECT_THROW(counting.plan({"/x"}, {}, nullptr, test::stoppedToken()), CleanerError);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(counting.plan({"/x"}, {}, nullptr).planNonce, "n");
  EXPECT_EQ(calls, 1);
}

// In a process that may start no further thread (an unprivileged child
// allowed one process), planning and moving still run, on the caller's thread.
TEST(VaultServiceThreadsTest, WithoutThreadsToSpareEverythingRunsHere) {
  auto allowOneProcess = [] {
    const rlimit one{1, 1};
    // Linux does not enforce this limit for privileged users, which is why it is set inside an
    // unprivileged child. The child also keeps the limit away from the rest of the tests.
    return setrlimit(RLIMIT_NPROC, &one) == 0;
  };
  // A trial run first: if a thread still starts under the limit, the test below would prove
  // nothing, so it is skipped.
  const bool threadsRefused = test::runUnprivileged([&] {
    if (!allowOneProcess()) return false;
    try {
      std::thread([] {}).join();
    } catch (const std::system_error&) {
      return true;
    }
    return false;
  });
  if (!threadsRefused) GTEST_SKIP() << "thread creation cannot be refused here";

  std::string whyNot;
  const bool ran = test::runUnprivileged(
      [&] {
        if (!allowOneProcess()) return false;
        struct stat root {};
        if (lstat("/", &root) != 0) return false;
        std::vector<VaultPlanItem> items(2);
        for (size_t i = 0; i < items.size(); ++i) {
          items[i].requestedPath = "~/" + std::to_string(i);
          // The root folder exists without any setup in the child, and its real device and inode
          // make the identity match. The scripted Trash only pretends to move it. Both items share
          // this path, so the requested paths tell them apart in the result.
          items[i].resolvedPath = "/";
          items[i].dev = root.st_dev;
          items[i].ino = root.st_ino;
          items[i].planNonce = "n";
        }
        // A plain int is enough, since no second thread can exist in this process.
        int validated = 0;
        test::ScriptedTrash pretend(test::ScriptedTrash::everythingMoves);
        VaultService svc(
            [](const std::vector<std::string>&, const std::vector<std::string>&, const VaultMeterRef&) {
              return VaultPlan{{}, "planned"};
            },
            [&](const VaultPlanItem&, const std::string&, const VaultMeterRef&) { ++validated; }, &pretend);
        try {
          if (svc.plan({"/x"}, {}, nullptr).planNonce != "planned") return false;
          TaskThreads threads;
          VaultService::MoveRequest request;
          request.items = items;
          request.planNonce = "n";
          // Each call of this starter fails to create a thread and returns false, so the service
          // has to fall back to validating on the calling thread.
          request.startElsewhere = threads.starter();
          const VaultMoveResult result = svc.moveToTrash(request);
          // The child reports back a single bool, so every condition is folded into it: both items
          // validated, no problems, and both paths moved.
          return validated == 2 && result.record.problems.empty() &&
                 result.movedPaths == std::set<std::string>{"~/0", "~/1"};
        } catch (const std::exception&) {
          return false;
        }
      },
      &whyNot);
  EXPECT_TRUE(ran) << whyNot;
}

}  // namespace
}  // namespace bm
