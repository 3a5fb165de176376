/*
 * Kills a child process at a random moment of a move to the Trash or of a Put Back, then checks in
 * the parent that no item was lost. Each test first times one whole run, then draws kill moments
 * from that span. Parent and child share nothing but the disk: the files, the Trash folder and the
 * journal, which is opened afresh after a kill as the next start would do. Each trial needs all
 * items back in place, so the check that ends one also prepares the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <random>

#include "cleanup/CleaningJournal.h"
#include "cleanup/CleaningService.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashMover.h"
#include "vault/TrashRestore.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"

namespace bm {
namespace {

using namespace std::chrono;

enum class Mover { vault, cleaning };

// Gives the Trash an empty mount table, so the machine's real mounts play no part.
std::vector<MountEntry> noMounts() {
  return {};
}

// A home with items to move, its Trash and its journal; each trial moves
// every item in a child process that is killed at some moment of the move.
class InterruptedMoveTest : public ::testing::TestWithParam<Mover> {
 protected:
  static constexpr int kItems = 8;
  static constexpr int kTrials = 8;

  void SetUp() override {
    for (int i = 0; i < kItems; ++i) {
      items.push_back(i % 4 == 0 ? tree.file("home/f" + std::to_string(i) + "/inner", "folder " + std::to_string(i))
                                 : tree.file("home/f" + std::to_string(i), "file " + std::to_string(i)));
      // Items 0 and 4 are folders with one file inside. tree.file returned the inner path, and the
      // folder itself is what has to move.
      if (i % 4 == 0) items.back() = tree.path("home/f" + std::to_string(i));
    }
  }

  // Moves every item as the app's movers do; runs in the child.
  bool moveEverything() {
    // Built inside the child, so a kill takes all of its memory with it and leaves just what
    // reached the disk.
    ReclaimJournal journal(journalPath);
    journal.load();
    FreedesktopTrash trash(trashPath, noMounts);
    if (GetParam() == Mover::vault) {
      const Uuid entry = journal.beginEntry("Findings", JournalEntry::Kind::findings);
      // Journal writes leave the moving thread, as in the app.
      std::mutex lock;
      // Tasks handed over by the journal's background writing wait here until the moving thread
      // runs them in drain. The lock is held while a task runs, so a task must not post another
      // one from the same thread.
      std::deque<std::function<void()>> landed;
      journal.writeInBackground([&](std::function<void()> task) {
        std::lock_guard guard(lock);
        landed.push_back(std::move(task));
      });
      auto drain = [&] {
        std::lock_guard guard(lock);
        for (; !landed.empty(); landed.pop_front()) landed.front()();
      };
      std::vector<std::string> roots;
      // Leaves /tmp out of the protected roots, so a test tree made there is not refused as a
      // system folder.
      for (const std::string& root : systemFolders())
        if (root != "/tmp") roots.push_back(root);
      const VaultPolicy policy(test::pathsOf(tree.path("home")), roots, VCSIgnoreCheck{});
      VaultService service([&](const std::vector<std::string>& paths, const std::vector<std::string>& scope,
                               const VaultMeterRef& meter) { return policy.makePlan(paths, scope, meter); },
                           [&](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
                             policy.revalidate(item, nonce, meter);
                           },
                           &trash);
      const VaultPlan plan = service.plan(items, {tree.path("home")}, nullptr);
      VaultService::MoveRequest request;
      request.items = plan.items;
      request.planNonce = plan.planNonce;
      request.context = JournalContext{entry, "Findings"};
      request.journal = &journal;
      // Runs waiting tasks during the move as well, so a kill can also land between them and the
      // next item.
      request.progress = [&](const VaultMoveProgress&) { drain(); };
      const VaultMoveResult result = service.moveToTrash(request);
      // Flush comes before the last drain, so tasks that the final writes hand over are still run.
      journal.flush();
      drain();
      return result.record.problems.empty();
    }
    const Uuid entry = journal.beginEntry("Sweep", JournalEntry::Kind::sweep);
    CleanPlan plan;
    for (const std::string& path : items) {
      const FileStatus status = *statPath(path);
      // The sizes are nominal, but device and inode must be the real ones, or the check before the
      // move would keep the item as changed.
      plan.paths.push_back(CleanPath{path, 4096, 4096, status.device, status.inode, "caches"});
    }
    CleaningService::Engine engine{[](const std::vector<Target>&, ProgressCallback&) { return ScanResult{}; },
                                   [&](const std::vector<Target>&, ProgressCallback&) { return plan; },
                                   [](const std::string&) {}};
    CleaningService service(engine, &trash);
    const CleanResult result = service.clean(
        {}, journalInto(JournalContext{entry, "caches"}, &journal), [] { return true; }, [](const ProgressEvent&) {});
    return result.errors.empty() && result.record.problems.empty();
  }

  // What the next start sees: every item is where it was or can be put back
  // by the journal, no Trash information describes an item that never
  // arrived, and the state writer left nothing behind. Puts everything back
  // for the next trial.
  void checkAndPutEverythingBack() {
    ReclaimJournal journal(journalPath);
    journal.load();
    FreedesktopTrash trash(trashPath, noMounts);
    // Recovery has to come before the entries are read below, since it settles the moves that were
    // noted but cut short.
    journal.recoverInterruptedMoves(
        trash, interruptedMoveJudge(std::make_shared<const PathPolicy>(HomePaths{tree.path("home"), trashPath})));
    journal.flush();
    for (const auto& entry : std::filesystem::directory_iterator(tree.path("support"))) {
      const std::string name = entry.path().filename();
      EXPECT_TRUE(name == "journal.json" || name == "journal.pending" || name == "journal.lock")
          << name << " left behind";
    }
    // The loop above tolerates this name; here it must be gone, because recovery has dealt with
    // the notes.
    EXPECT_FALSE(test::pathExists(tree.path("support/journal.pending"))) << "notes not cleared";
    EXPECT_TRUE(trash.strayInformation().empty());
    std::vector<TrashedItem> pending;
    for (const JournalEntry& entry : journal.entries())
      for (const TrashedItem& item : entry.items)
        if (!item.restored) pending.push_back(item);
    const TrashRestoreResult restored =
        TrashRestore::restoreItems(pending, trash, PathPolicy(HomePaths{tree.path("home"), trashPath}));
    // The streamed text is evaluated just on failure, so front() is not called on an empty list.
    EXPECT_TRUE(restored.skipped.empty()) << restored.skipped.front();
    for (int i = 0; i < kItems; ++i) {
      const std::string file = items[i] + (i % 4 == 0 ? "/inner" : "");
      // An ASSERT leaves this helper but not the test that called it, which is why the trial loop
      // asks HasFailure().
      ASSERT_TRUE(test::pathExists(file)) << file << " was neither left in place nor put back";
      EXPECT_EQ(test::readFile(file), i % 4 == 0 ? "folder " + std::to_string(i) : "file " + std::to_string(i));
    }
    EXPECT_TRUE(trash.list().empty()) << "an item stayed in the Trash that the journal did not hold";
    // The next trial starts with an empty journal, so entries of this one cannot vouch for its
    // items.
    std::filesystem::remove(journalPath);
  }

  test::TempTree tree;
  std::vector<std::string> items;
  // Both paths are built from tree, which must stay declared before them.
  std::string trashPath = tree.path("home/.local/share/Trash");
  std::string journalPath = tree.path("support/journal.json");
};

TEST_P(InterruptedMoveTest, EveryMovedItemCanBePutBackAfterACrash) {
  tree.dir("support");
  // One whole move first, to know how long one takes here.
  const auto start = steady_clock::now();
  // The limit of 100 seconds is there to let the move finish; its time sets the range of the kill
  // moments.
  ASSERT_EQ(test::runAndKillAfter([&] { return moveEverything(); }, seconds(100)), test::ChildEnd::finished);
  const auto whole = duration_cast<microseconds>(steady_clock::now() - start);
  checkAndPutEverythingBack();

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Any moment from the start to the measured length is equally likely, so kills fall in different
  // stages. A child may also finish first, so the number killed is printed and not asserted.
  std::uniform_int_distribution<int64_t> moment(0, whole.count());
  int killed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const test::ChildEnd end = test::runAndKillAfter([&] { return moveEverything(); }, microseconds(moment(random)));
    ASSERT_NE(end, test::ChildEnd::failed);
    killed += end == test::ChildEnd::killed;
    checkAndPutEverythingBack();
    if (HasFailure()) break;
  }
  std::printf("%d of %d moves were killed before they ended (a whole move took %lld us)\n", killed, kTrials,
              static_cast<long long>(whole.count()));
}

INSTANTIATE_TEST_SUITE_P(Movers, InterruptedMoveTest, ::testing::Values(Mover::vault, Mover::cleaning),
                         [](const ::testing::TestParamInfo<Mover>& info) {
                           return info.param == Mover::vault ? "Vault" : "Cleaning";
                         });

// Put Back killed at any moment: the next Put Back brings back what is still
// in the Trash, counts what already went back as already back (never as a
// failure), and no information file stays for an item that is back.
class InterruptedPutBackTest : public ::testing::Test {
 protected:
  static constexpr int kItems = 8;
  static constexpr int kTrials = 8;

  // Every item into the Trash, journalled.
  Uuid moveEverything() {
    ReclaimJournal journal(journalPath);
    journal.load();
    FreedesktopTrash trash(trashPath, noMounts);
    const Uuid entry = journal.beginEntry("Findings", JournalEntry::Kind::findings);
    TrashMover::Request request;
    for (const std::string& path : items) request.items.push_back(MoveItem{path, std::nullopt, 1, 1, {}, {}, {}});
    request.trash = &trash;
    request.journal = &journal;
    request.context = JournalContext{entry, "Findings"};
    EXPECT_EQ(TrashMover::move(request).movedCount(), kItems);
    return entry;
  }

  // A Put Back of the entry as the app runs it: restore, then mark and save.
  TrashRestoreResult putBack(const Uuid& entry) {
    // Reads the journal from disk on each call, so a second Put Back sees only what the killed one
    // managed to save.
    ReclaimJournal journal(journalPath);
    journal.load();
    FreedesktopTrash trash(trashPath, noMounts);
    std::vector<TrashedItem> pending;
    const JournalEntry recorded = *journal.entry(entry);
    for (const TrashedItem& item : recorded.items)
      if (!item.restored) pending.push_back(item);
    const TrashRestoreResult result =
        TrashRestore::restoreItems(pending, trash, PathPolicy(HomePaths{tree.path("home"), trashPath}));
    // What is back, by this run or by the one a kill ended, as Put Back marks it.
    std::set<std::string> back = result.restoredIDs;
    // A kill between restoring and saving leaves items back in place but unmarked. Marking the
    // already back ones too keeps them from staying pending for good.
    back.insert(result.alreadyBackIDs.begin(), result.alreadyBackIDs.end());
    journal.markRestored(entry, back);
    journal.save();
    return result;
  }

  test::TempTree tree;
  std::vector<std::string> items;
  std::string trashPath = tree.path("home/.local/share/Trash");
  std::string journalPath = tree.path("support/journal.json");
};

TEST_F(InterruptedPutBackTest, AKilledPutBackLeavesEverythingRestorable) {
  for (int i = 0; i < kItems; ++i)
    items.push_back(tree.file("home/f" + std::to_string(i), "file " + std::to_string(i)));
  tree.dir("support");
  Uuid entry = moveEverything();
  const auto start = steady_clock::now();
  // Besides giving the time, this run returns all items to the home folder, where the first trial
  // needs them.
  ASSERT_EQ(test::runAndKillAfter([&] { return putBack(entry).skipped.empty(); }, seconds(100)),
            test::ChildEnd::finished);
  const auto whole = duration_cast<microseconds>(steady_clock::now() - start);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, whole.count());
  int killed = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Opens a new entry in the same journal; the lambda below holds entry by reference and so puts
    // back the new one.
    entry = moveEverything();
    const test::ChildEnd end =
        test::runAndKillAfter([&] { return putBack(entry).skipped.empty(); }, microseconds(moment(random)));
    ASSERT_NE(end, test::ChildEnd::failed);
    killed += end == test::ChildEnd::killed;
    // The second Put Back runs in the parent to its end and has to complete whatever the killed
    // one left.
    const TrashRestoreResult again = putBack(entry);
    EXPECT_TRUE(again.skipped.empty()) << again.skipped.front() << ": " << logText(again.reasons.front());
    ReclaimJournal journal(journalPath);
    journal.load();
    const JournalEntry recorded = *journal.entry(entry);
    for (const TrashedItem& item : recorded.items) EXPECT_TRUE(item.restored) << item.originalPath;
    FreedesktopTrash trash(trashPath, noMounts);
    EXPECT_TRUE(trash.list().empty());
    EXPECT_TRUE(trash.strayInformation().empty()) << trash.strayInformation().front().infoPath;
    for (int i = 0; i < kItems; ++i) EXPECT_EQ(test::readFile(items[i]), "file " + std::to_string(i));
    if (HasFailure()) break;
  }
  std::printf("%d of %d Put Backs were killed before they ended (a whole one took %lld us)\n", killed, kTrials,
              static_cast<long long>(whole.count()));
}

}  // namespace
}  // namespace bm
