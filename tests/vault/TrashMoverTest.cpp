#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/LstatIdentityToken.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/ScriptedTrash.h"
#include "support/TempTree.h"
#include "vault/PendingMoves.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashMover.h"

namespace bm {
namespace {

std::vector<MountEntry> noMounts() {
  return {};
}

class TrashMoverTest : public ::testing::Test {
 protected:
  MoveItem item(const std::string& relative, uint64_t bytes = 10) {
    const std::string path = test::pathExists(tree.path(relative)) ? tree.path(relative) : tree.file(relative, "x");
    const FileStatus status = *statPath(path);
    MoveItem moving;
    moving.path = path;
    moving.identity = ExpectedIdentity{status.device, status.inode, status.changed, std::nullopt};
    moving.physicalBytes = bytes;
    moving.freeableBytes = bytes / 2;
    return moving;
  }

  test::TempTree tree;
  FreedesktopTrash trash{tree.path("home/.local/share/Trash"), noMounts};
  ReclaimJournal journal{tree.path("support/journal.json")};
};

// The caller names the Trash and, for a journalled move, the journal: a move
// without them refuses every item and leaves it where it is.
TEST_F(TrashMoverTest, AMoveWithoutItsTrashOrJournalMovesNothing) {
  struct Case {
    const char* name;
    bool trash;
    bool journal;
  };
  for (const Case& c : {Case{"no Trash", false, true}, Case{"journalled without a journal", true, false}}) {
    SCOPED_TRACE(c.name);
    const MoveItem kept = item("home/kept");
    TrashMover::Request request;
    request.items = {kept};
    if (c.trash) request.trash = &trash;
    if (c.journal) request.journal = &journal;
    request.opening = TrashMover::Opening{"findings", JournalEntry::Kind::findings};
    const MoveRecord record = TrashMover::move(request);
    ASSERT_EQ(record.items.size(), 1u);
    EXPECT_EQ(record.items[0].kind, MoveItemKind::refused);
    EXPECT_EQ(record.movedCount(), 0);
    EXPECT_FALSE(record.problems.empty());
    EXPECT_TRUE(test::pathExists(kept.path));
    EXPECT_TRUE(journal.entries().empty());
  }
}

// One record for the whole move: per item what became of it, the errno of
// what failed and the Trash name of what moved; the byte sums; each moved
// item journalled under its Trash name; nothing left noted.
TEST_F(TrashMoverTest, OneRecordSaysWhatBecameOfEachItem) {
  MoveItem moved = item("home/moved", 100);
  moved.targetID = "npm";
  MoveItem refused = item("home/refused");
  refused.check = [] { return std::optional<MoveRefusal>({MoveItemKind::refused, std::nullopt, "not now"}); };
  MoveItem changed = item("home/changed");
  tree.file("home/changed.new", "another");
  std::filesystem::rename(tree.path("home/changed.new"), tree.path("home/changed"));
  MoveItem missing = item("home/missing");
  std::filesystem::remove(tree.path("home/missing"));
  MoveItem nested = item("home/folder/inner", 30);
  nested.group = "its own group";

  const Uuid entry = journal.beginEntry("findings", JournalEntry::Kind::findings);
  TrashMover::Request request;
  request.items = {moved, refused, changed, missing, nested};
  request.trash = &trash;
  request.journal = &journal;
  request.context = JournalContext{entry, "findings"};
  std::vector<MoveProgress> progress;
  request.progress = [&](const MoveProgress& p) { progress.push_back(p); };
  const MoveRecord record = TrashMover::move(request);

  ASSERT_EQ(record.items.size(), 5u);
  EXPECT_EQ(record.items[0].kind, MoveItemKind::moved);
  EXPECT_EQ(record.items[0].trashPath, trash.homeTrash() + "/files/moved");
  EXPECT_TRUE(record.items[0].verified);
  EXPECT_EQ(record.items[1].kind, MoveItemKind::refused);
  EXPECT_EQ(record.items[1].failure, (MoveFailure{MoveFailure::Step::checkThrew, {}, "not now"}));
  EXPECT_EQ(record.items[2].kind, MoveItemKind::changed);
  EXPECT_EQ(record.items[2].refusal, Refusal(RefusalKind::identityChanged));
  EXPECT_EQ(record.items[3].kind, MoveItemKind::failed);
  EXPECT_EQ(record.items[3].error, ENOENT);
  EXPECT_EQ(record.items[3].failure,
            (MoveFailure{MoveFailure::Step::trash, TrashFailure{TrashStep::readItem, ENOENT, {}, {}}, {}}));
  EXPECT_EQ(record.items[4].kind, MoveItemKind::moved);
  EXPECT_EQ(record.movedCount(), 2);
  EXPECT_EQ(record.movedBytes, 130u);
  EXPECT_EQ(record.freeableBytes, 65u);
  EXPECT_FALSE(record.stopped);
  EXPECT_EQ(record.journalEntryID, entry);
  EXPECT_EQ(record.problems.size(), 3u);
  EXPECT_EQ(record.problems[0], (MoveProblem{refused.path, *record.items[1].failure}));
  EXPECT_EQ(record.problems[1].failure.step, MoveFailure::Step::trash);  // the Trash's own refusal of the swap
  EXPECT_EQ(record.problems[1].failure.trash.step, TrashStep::changed);
  EXPECT_EQ(progress.size(), 2u);
  EXPECT_EQ(progress.back(), (MoveProgress{2, 5, 5, 130, 160}));

  journal.flush();
  ReclaimJournal reread(tree.path("support/journal.json"));
  reread.load();
  const std::vector<TrashedItem> items = reread.entry(entry)->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].originalPath, moved.path);  // largest first
  EXPECT_EQ(items[0].targetID, "npm");
  EXPECT_EQ(items[0].group, "findings");
  EXPECT_EQ(items[0].identityToken, deviceInodeText(moved.identity->device, moved.identity->inode));
  EXPECT_EQ(items[1].group, "its own group");
  EXPECT_FALSE(test::pathExists(tree.path("support/journal.pending")));
  EXPECT_TRUE(trash.strayInformation().empty());
}

// A move that opens its own entry opens it only once something moved.
TEST_F(TrashMoverTest, AnOpenedEntryStaysOnlyWhenSomethingMoved) {
  for (bool moves : {false, true}) {
    TrashMover::Request request;
    MoveItem one = item(moves ? "home/one" : "home/gone");
    if (!moves) std::filesystem::remove(one.path);
    request.items = {one};
    request.trash = &trash;
    request.journal = &journal;
    request.opening = TrashMover::Opening{"Uninstalled Foo", JournalEntry::Kind::uninstall};
    request.group = "Foo";
    const MoveRecord record = TrashMover::move(request);
    EXPECT_EQ(record.journalEntryID.has_value(), moves);
    EXPECT_EQ(journal.entries().size(), moves ? 1u : 0u);
  }
  EXPECT_EQ(journal.entries().front().items.front().group, "Foo");
}

// A stop before the move: the checks running end, nothing moves, every item
// is skipped; the caller's check before each batch keeps a batch in place.
TEST_F(TrashMoverTest, StopsAndTheCallersLastWordKeepItemsInPlace) {
  std::stop_source stop;
  TrashMover::Request request;
  MoveItem first = item("home/a");
  first.check = [&]() -> std::optional<MoveRefusal> {
    stop.request_stop();
    return std::nullopt;
  };
  request.items = {first, item("home/b")};
  request.trash = &trash;
  request.stop = stop.get_token();
  MoveRecord record = TrashMover::move(request);
  EXPECT_TRUE(record.stopped);
  EXPECT_EQ(record.count(MoveItemKind::skipped), 2);
  EXPECT_TRUE(test::pathExists(tree.path("home/a")));

  TrashMover::Request kept;
  kept.items = {item("home/a"), item("home/b")};
  kept.trash = &trash;
  kept.beforeEachBatch = [] { return std::optional<std::string>("exclusions changed"); };
  record = TrashMover::move(kept);
  EXPECT_EQ(record.count(MoveItemKind::refused), 2);
  EXPECT_EQ(record.problems,
            (std::vector<MoveProblem>{{"", MoveFailure{MoveFailure::Step::batchKept, {}, "exclusions changed"}}}));
  EXPECT_TRUE(test::pathExists(tree.path("home/b")));
}

// The mover appends from its own thread; observers hear of it on the
// journal's owner thread only, through its poster.
TEST_F(TrashMoverTest, ObserversHearOfAMoveOnTheOwnersThread) {
  std::vector<std::function<void()>> posted;
  std::mutex postedLock;
  journal.writeInBackground([&](std::function<void()> task) {
    std::lock_guard guard(postedLock);
    posted.push_back(std::move(task));
  });
  const std::thread::id owner = std::this_thread::get_id();
  int heard = 0;
  bool elsewhere = false;
  journal.addObserver([&] {
    ++heard;
    elsewhere = elsewhere || std::this_thread::get_id() != owner;
  });
  const Uuid entry = journal.beginEntry("findings", JournalEntry::Kind::findings);
  heard = 0;
  std::thread mover([&] {
    TrashMover::Request request;
    request.items = {item("home/a"), item("home/b")};
    request.trash = &trash;
    request.journal = &journal;
    request.context = JournalContext{entry, "findings"};
    TrashMover::move(request);
  });
  mover.join();
  journal.flush();
  EXPECT_EQ(heard, 0);
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard guard(postedLock);
    tasks.swap(posted);
  }
  for (auto& task : tasks) task();
  EXPECT_GE(heard, 1);
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(journal.entry(entry)->items.size(), 2u);
}

// A cache that regrows the same names between two Sweeps: from the second
// move on, every name is taken in the Trash and each item goes a second
// naming round. Every round's notes settle with its batch, so no later move
// of the session is refused for notes left under way.
TEST_F(TrashMoverTest, TheSameNamesMoveAgainAndAgainInOneSession) {
  constexpr int kNames = 2000;
  constexpr int kMoves = 8;
  const Uuid entry = journal.beginEntry("sweep", JournalEntry::Kind::sweep);
  int64_t moved = 0;
  for (int run = 0; run < kMoves; ++run) {
    TrashMover::Request request;
    for (int i = 0; i < kNames; ++i) request.items.push_back(item("home/cache/f" + std::to_string(i), 1));
    request.trash = &trash;
    request.journal = &journal;
    request.context = JournalContext{entry, "sweep"};
    const MoveRecord record = TrashMover::move(request);
    moved += record.movedCount();
    ASSERT_TRUE(record.problems.empty()) << "move " << run + 1 << ": " << record.problems[0].path << " "
                                         << record.problems[0].failure.trash.detail
                                         << record.problems[0].failure.detail;
  }
  EXPECT_EQ(moved, kMoves * kNames);
  EXPECT_EQ(journal.entry(entry)->items.size(), size_t{kMoves * kNames});
  EXPECT_FALSE(test::pathExists(tree.path("support/journal.pending")));
}

// With the journal writing in the background, as in the app, each move
// reports its own save: one whose save failed says so, and the next, whose
// save landed, is clean (the failure reaches lastSaveError only later, on
// the owner's thread).
TEST_F(TrashMoverTest, EachMoveReportsItsOwnSave) {
  std::vector<std::function<void()>> posted;
  std::mutex postedLock;
  journal.writeInBackground([&](std::function<void()> task) {
    std::lock_guard guard(postedLock);
    posted.push_back(std::move(task));
  });
  const auto ownerTurn = [&] {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard guard(postedLock);
      tasks.swap(posted);
    }
    for (auto& task : tasks) task();
  };
  const auto moveOne = [&](const std::string& name) {
    TrashMover::Request request;
    request.items = {item("home/" + name)};
    request.trash = &trash;
    request.journal = &journal;
    request.opening = TrashMover::Opening{"findings", JournalEntry::Kind::findings};
    return TrashMover::move(request);
  };
  const auto unsaved = [](const MoveRecord& record) {
    return std::any_of(record.problems.begin(), record.problems.end(), [](const MoveProblem& problem) {
      return problem.failure.step == MoveFailure::Step::journalSave;
    });
  };
  // A folder where journal.json should go: its save fails on the writer.
  tree.file("support/journal.json/inside", "x");
  const MoveRecord failed = moveOne("first");
  EXPECT_EQ(failed.movedCount(), 1);
  EXPECT_TRUE(unsaved(failed)) << "the save of this move failed";
  ownerTurn();
  ASSERT_TRUE(journal.lastSaveError());

  std::filesystem::remove_all(tree.path("support/journal.json"));
  const MoveRecord saved = moveOne("second");
  EXPECT_EQ(saved.movedCount(), 1);
  EXPECT_FALSE(unsaved(saved)) << "this move's save landed";
  ownerTurn();
  EXPECT_FALSE(journal.lastSaveError());
  ReclaimJournal reader(tree.path("support/journal.json"));
  reader.load();
  EXPECT_EQ(reader.entries().size(), 2u) << "the second save holds both moves";
}

}  // namespace
}  // namespace bm
