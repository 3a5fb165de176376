#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "base/LstatIdentityToken.h"
#include "fs/PathPolicy.h"
#include "platform/Date.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/ScopedMount.h"
#include "support/ScriptedTrash.h"
#include "support/TempTree.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashMover.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

std::vector<MountEntry> noMounts() {
  return {};
}

std::vector<std::string> entries(const std::string& folder) {
  return test::namesIn(folder);
}

size_t temporariesIn(const std::string& folder) {
  const std::vector<std::string> names = entries(folder);
  return std::count_if(names.begin(), names.end(), [](const std::string& name) { return name.rfind(".bm-", 0) == 0; });
}

// What a same-user program does the moment an item has moved: set by a test
// for the next rename only.
std::function<void()> afterNextRename;
int renameThenInterfere(int fromDir, const char* fromName, int toDir, const char* toName) {
  const int done = renameNoReplace(fromDir, fromName, toDir, toName);
  if (done == 0 && afterNextRename) std::exchange(afterNextRename, {})();
  return done;
}

// A home, its Trash and the journal of the moves into it.
class TrashRacesTest : public ::testing::Test {
 protected:
  MoveItem item(const std::string& path) {
    const FileStatus status = *statPath(path);
    MoveItem moving;
    moving.path = path;
    moving.identity = ExpectedIdentity{status.device, status.inode, status.changed, std::nullopt};
    moving.physicalBytes = 10;
    return moving;
  }
  MoveRecord move(Trash& into, const std::vector<std::string>& paths, const Uuid& entry) {
    TrashMover::Request request;
    for (const std::string& path : paths) request.items.push_back(item(path));
    request.trash = &into;
    request.journal = &*journal;
    request.context = JournalContext{entry, "Caches"};
    return TrashMover::move(request);
  }
  std::vector<TrashedItem> inTrash(const Uuid& entry) {
    std::vector<TrashedItem> items;
    for (const TrashedItem& item : journal->entry(entry).value_or(JournalEntry{}).items)
      if (item.inTrash()) items.push_back(item);
    return items;
  }
  std::shared_ptr<const PathPolicy> policy() const {
    return std::make_shared<const PathPolicy>(HomePaths{home, trashPath});
  }

  test::TempTree tree;
  std::string home = tree.dir("home");
  std::string trashPath = home + "/.local/share/Trash";
  FreedesktopTrash trash{trashPath, noMounts, ::getuid(), home};
  // Reset before another journal of the file takes the writer's part.
  std::optional<ReclaimJournal> journal{std::in_place, tree.path("support/journal.json")};
};

// The Trash holds many items the user agreed to empty; a move of 500 starts
// as the emptying does. Every item of the move is still in the Trash when it
// ends, the journal marks none of them emptied, and each goes back.
TEST_F(TrashRacesTest, AnEmptyingLeavesWhatAMoveBringsInMeanwhile) {
  constexpr int kHeld = 20000;
  constexpr int kMoved = 500;
  tree.dir("home/.local/share/Trash/files");
  tree.dir("home/.local/share/Trash/info");
  for (int i = 0; i < kHeld; ++i) {
    const std::string name = "held-" + std::to_string(i);
    tree.file("home/.local/share/Trash/files/" + name, "x");
    tree.file("home/.local/share/Trash/info/" + name + ".trashinfo",
              "[Trash Info]\nPath=" + home + "/old/" + name + "\nDeletionDate=2026-01-01T00:00:00\n");
  }
  std::vector<std::string> paths;
  for (int i = 0; i < kMoved; ++i) paths.push_back(tree.file("home/.cache/app/f" + std::to_string(i), "mine"));
  journal->load();
  const Uuid entry = journal->beginEntry("Caches", JournalEntry::Kind::caches);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  const TrashEmptying confirmed{Date::now()};
  std::atomic<int> ready{0};
  std::atomic<bool> emptying{true};
  TrashEmptied emptied;
  std::thread emptier([&] {
    FreedesktopTrash other{trashPath, noMounts, ::getuid(), home};
    ++ready;
    while (ready < 2) {
    }
    emptied = other.empty(confirmed);
    emptying = false;
  });
  ++ready;
  while (ready < 2) {
  }
  const MoveRecord record = move(trash, paths, entry);
  const bool landedMeanwhile = emptying;
  emptier.join();
  noteEmptiedTrash(*journal, emptied.erased);
  SCOPED_TRACE(landedMeanwhile ? "the move landed while the emptying ran" : "the emptying ended first");

  EXPECT_EQ(record.movedCount(), kMoved);
  EXPECT_TRUE(emptied.errors.empty());
  EXPECT_EQ(emptied.erased.size(), static_cast<size_t>(kHeld));
  const std::vector<TrashedItem> held = inTrash(entry);
  ASSERT_EQ(held.size(), static_cast<size_t>(kMoved)) << "the journal took moved items for emptied";
  for (const TrashedItem& item : held) ASSERT_TRUE(test::pathExists(item.trashPath)) << item.trashPath;
  EXPECT_EQ(entries(trashPath + "/info").size(), static_cast<size_t>(kMoved)) << "each keeps its information";

  const TrashRestoreResult back = TrashRestore::restoreItems(held, trash, PutBackPlaces(*policy()));
  EXPECT_EQ(back.restoredIDs.size(), static_cast<size_t>(kMoved));
  EXPECT_TRUE(back.skipped.empty());
  for (const std::string& path : paths) EXPECT_EQ(test::readFile(path), "mine");
}

// A move whose item cannot go back once its folder left the home is a
// failure: nothing is counted as moved from the home, nothing journalled,
// and the next start does not take it for a move of the app's either.
TEST_F(TrashRacesTest, AMoveWhoseUndoFailsIsNeitherCountedNorJournalled) {
  const std::string folder = home + "/.cache/app";
  const std::string outside = tree.dir("outside") + "/app";
  const std::string path = tree.file("home/.cache/app/a.bin", "mine");
  journal->load();
  const Uuid entry = journal->beginEntry("Caches", JournalEntry::Kind::caches);
  FreedesktopTrash racing(trashPath, noMounts, ::getuid(), home, renameThenInterfere);
  afterNextRename = [&] {
    ASSERT_EQ(std::rename(folder.c_str(), outside.c_str()), 0);
    tree.file("outside/app/a.bin", "theirs");
  };
  const MoveRecord record = move(racing, {path}, entry);

  EXPECT_EQ(record.movedCount(), 0);
  EXPECT_EQ(record.movedBytes, 0u);
  ASSERT_EQ(record.items.size(), 1u);
  EXPECT_EQ(record.items[0].kind, MoveItemKind::failed);
  ASSERT_TRUE(record.items[0].failure);
  EXPECT_EQ(record.items[0].failure->trash.step, TrashStep::couldNotGoBack);
  EXPECT_EQ(record.items[0].failure->trash.place, trashPath + "/files/a.bin");
  EXPECT_EQ(test::readFile(trashPath + "/files/a.bin"), "mine");
  EXPECT_TRUE(journal->entry(entry).value_or(JournalEntry{}).items.empty());
  journal.reset();

  ReclaimJournal next(tree.path("support/journal.json"));
  next.load();
  const ReclaimJournal::Recovery recovery = next.recoverInterruptedMoves(trash, interruptedMoveJudge(policy()));
  EXPECT_EQ(recovery.recoveredItems, 0);
  for (const JournalEntry& entry : next.entries()) EXPECT_TRUE(entry.items.empty());
}

// A Put Back whose destination folder left the home as the item went in,
// and whose place in the Trash another object took meanwhile, leaves the
// item where it is: the reason says where, the journal records it there,
// its information goes (it would describe the other object), and a later
// Put Back says so again.
TEST_F(TrashRacesTest, APutBackWhoseUndoFailsSaysAndRecordsWhereTheItemLies) {
  const std::string docs = home + "/Notes";
  const std::string outside = tree.dir("outside") + "/Notes";
  const std::string path = tree.file("home/Notes/a.txt", "mine");
  journal->load();
  const Uuid entry = journal->beginEntry("Findings", JournalEntry::Kind::findings);
  ASSERT_EQ(move(trash, {path}, entry).movedCount(), 1);
  const std::vector<TrashedItem> moved = inTrash(entry);
  ASSERT_EQ(moved.size(), 1u);
  const std::string trashed = moved[0].trashPath;
  afterNextRename = [&] {
    ASSERT_EQ(std::rename(docs.c_str(), outside.c_str()), 0);
    tree.file(trashed.substr(tree.root().size() + 1), "theirs");
  };
  const TrashRestoreResult result =
      TrashRestore::restoreItems(moved, trash, PutBackPlaces(*policy()), renameThenInterfere);

  EXPECT_TRUE(result.restoredIDs.empty());
  ASSERT_EQ(result.reasons.size(), 1u);
  EXPECT_EQ(result.reasons[0], (PutBackReason{PutBackReason::Kind::wayBackMoved, EEXIST, outside + "/a.txt"}));
  EXPECT_TRUE(leftOutsideTheTrash(result.reasons[0]));
  EXPECT_EQ(result.strandedAt, (std::map<std::string, std::string>{{trashed, outside + "/a.txt"}}));
  EXPECT_EQ(test::readFile(outside + "/a.txt"), "mine");
  EXPECT_EQ(test::readFile(trashed), "theirs");
  EXPECT_FALSE(trash.recordedOriginalPath(trashed)) << "its information would put the other object at its place";

  journal->markRestored(entry, result.restoredIDs, result.strandedAt);
  const TrashedItem recorded = journal->entry(entry)->items.at(0);
  EXPECT_EQ(recorded.strandedAt, outside + "/a.txt");
  EXPECT_FALSE(recorded.inTrash());
  EXPECT_FALSE(recorded.restored);
  EXPECT_EQ(journal->entry(entry)->counts().stranded, 1);
  EXPECT_EQ(decodeJournal(encodeJournal(journal->entries())).at(0).items.at(0).strandedAt, outside + "/a.txt");

  const TrashRestoreResult again =
      TrashRestore::restoreItems(journal->entry(entry)->items, trash, PutBackPlaces(*policy()));
  EXPECT_EQ(again.reasons, (std::vector<PutBackReason>{{PutBackReason::Kind::leftElsewhere, 0, outside + "/a.txt"}}));
  EXPECT_EQ(test::readFile(trashed), "theirs");
}

// A file system mounted over the destination folder as an item goes back
// hides it: the item returns to the Trash instead, and the run says why.
TEST_F(TrashRacesTest, APutBackUnderAMountPlacedMeanwhileGoesBackToTheTrash) {
  const std::string docs = home + "/Notes";
  const std::string a = tree.file("home/Notes/a.txt", "a");
  const std::string b = tree.file("home/Notes/b.txt", "b");
  journal->load();
  const Uuid entry = journal->beginEntry("Findings", JournalEntry::Kind::findings);
  ASSERT_EQ(move(trash, {a, b}, entry).movedCount(), 2);
  const std::vector<TrashedItem> moved = inTrash(entry);
  std::optional<test::ScopedTmpfs> disk;
  afterNextRename = [&] { disk.emplace(docs); };
  const TrashRestoreResult result =
      TrashRestore::restoreItems(moved, trash, PutBackPlaces(*policy()), renameThenInterfere);
  if (!disk || !disk->mounted()) GTEST_SKIP() << (disk ? disk->whyNot() : "no mount made");

  EXPECT_TRUE(result.restoredIDs.empty()) << "put back under the mount";
  ASSERT_EQ(result.reasons.size(), 2u);
  EXPECT_EQ(result.reasons[0], PutBackReason{PutBackReason::Kind::wayBackMoved});
  EXPECT_TRUE(result.strandedAt.empty());
  for (const TrashedItem& item : moved) EXPECT_TRUE(test::pathExists(item.trashPath)) << item.trashPath;
  disk.reset();
  EXPECT_TRUE(entries(docs).empty());
}

// Killed after a batch's save and before its marks went: the next start
// removes the marks of what the journal holds, and everything goes back.
TEST_F(TrashRacesTest, TheNextStartRemovesTheMarksOfMovesTheJournalHolds) {
  class KilledBeforeTheMarksWent : public test::HookedTrash {
   public:
    using HookedTrash::HookedTrash;
    void dropMoveMarks(const std::vector<TrashPlacement>&) override {}
  };
  KilledBeforeTheMarksWent killed(trash, {});
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(tree.file("home/.cache/app/f" + std::to_string(i), "x"));
  journal->load();
  const Uuid entry = journal->beginEntry("Caches", JournalEntry::Kind::caches);
  ASSERT_EQ(move(killed, paths, entry).movedCount(), 40);
  journal.reset();
  ASSERT_EQ(temporariesIn(trashPath + "/info"), 40u);

  ReclaimJournal next(tree.path("support/journal.json"));
  next.load();
  next.recoverInterruptedMoves(trash, interruptedMoveJudge(policy()));
  EXPECT_EQ(temporariesIn(trashPath + "/info"), 0u);
  const std::vector<TrashedItem> held = next.entry(entry).value_or(JournalEntry{}).items;
  ASSERT_EQ(held.size(), 40u);
  EXPECT_EQ(TrashRestore::restoreItems(held, trash, PutBackPlaces(*policy())).restoredIDs.size(), 40u);
  EXPECT_TRUE(entries(trashPath + "/info").empty());
}

}  // namespace
}  // namespace bm
