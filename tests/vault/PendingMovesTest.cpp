#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <filesystem>

#include "base/LstatIdentityToken.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/TempTree.h"
#include "vault/PendingMoves.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

std::vector<MountEntry> noMounts() {
  return {};
}

// A fixture home, its Trash and a journal beside which moves are noted.
class PendingMovesTest : public ::testing::Test {
 protected:
  std::unique_ptr<ReclaimJournal> open() {
    auto journal = std::make_unique<ReclaimJournal>(journalPath);
    journal->load();
    return journal;
  }
  MoveAhead ahead(const std::string& path) { return MoveAhead{path, *lstatIdentityToken(path), 7, "npm"}; }
  std::string trashed(const std::string& path) {
    const TrashMoveOutcome outcome = trash.trashItems({path}).at(0);
    EXPECT_TRUE(outcome.trashedPath) << outcome.error.value_or("");
    return outcome.trashedPath.value_or("");
  }

  test::TempTree tree;
  std::string journalPath = tree.path("support/journal.json");
  std::string pendingPath = tree.path("support/journal.pending");
  FreedesktopTrash trash{tree.path("home/.local/share/Trash"), noMounts};
};

// Notes go to the file before the move and leave it once journal.json holds
// the item, or once the item turns out to have stayed where it was.
TEST_F(PendingMovesTest, NotesLastUntilTheJournalHoldsTheMove) {
  auto journal = open();
  const Uuid entry = journal->beginEntry("Findings", JournalEntry::Kind::findings);
  const std::string moved = tree.file("home/moved", "m");
  const std::string stayed = tree.file("home/stayed", "s");
  EXPECT_FALSE(journal->noteMovesAhead(entry, "g", {ahead(moved), ahead(stayed)}));
  const std::vector<PendingMove> notes = PendingMoves(pendingPath).read();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].originalPath, moved);
  EXPECT_EQ(notes[0].entryID, entry);
  EXPECT_EQ(notes[0].entryTitle, "Findings");
  EXPECT_EQ(notes[0].group, "g");
  EXPECT_EQ(notes[0].targetID, "npm");

  const std::string inTrash = trashed(moved);
  journal->appendItems(trashedItemsFromMoves({{moved, inTrash}}, {{moved, 7}}, "g", {}), entry);
  EXPECT_FALSE(test::pathExists(pendingPath));

  // Nothing to note without a file, or for an entry that is not there.
  EXPECT_FALSE(journal->noteMovesAhead(Uuid::random(), "g", {ahead(stayed)}));
  EXPECT_FALSE(ReclaimJournal(std::nullopt).noteMovesAhead(entry, "g", {ahead(stayed)}));
  EXPECT_FALSE(test::pathExists(pendingPath));
}

TEST_F(PendingMovesTest, NotesThatCannotBeWrittenSayWhy) {
  tree.file("support", "a file where the folder should be");
  auto journal = open();
  const Uuid entry = journal->beginEntry("Findings", JournalEntry::Kind::findings);
  const auto why = journal->noteMovesAhead(entry, "g", {ahead(tree.file("home/x", "x"))});
  ASSERT_TRUE(why);
  EXPECT_NE(why->find(tree.path("support")), std::string::npos) << *why;
}

// What a crash between a move and its journal entry leaves behind is found
// at the next start: moved items are journalled again (their entry made anew
// when it never reached the file), information of items that never arrived
// is removed, items recorded already or replaced by another object are left
// alone.
TEST_F(PendingMovesTest, RecoveryJournalsWhatACrashLeftInTheTrash) {
  const std::string recorded = tree.file("home/recorded", "r");
  const std::string recordedIdentity = *lstatIdentityToken(recorded);
  const Uuid kept = [&] {
    auto journal = open();
    const Uuid id = journal->beginEntry("Saved before", JournalEntry::Kind::sweep);
    const std::string inTrash = trashed(recorded);
    journal->appendItems(trashedItemsFromMoves({{recorded, inTrash}}, {}, "caches", {}), id);
    return id;
  }();
  const std::string lost = tree.file("home/lost dir/inner", "l");
  const std::string neverArrived = tree.file("home/never", "n");
  const std::string replaced = tree.file("home/replaced", "old");
  const Uuid gone = Uuid::random();
  auto note = [&](const Uuid& id, const std::string& title, const std::string& path) {
    return PendingMove{id,
                       title,
                       JournalEntry::Kind::findings,
                       Date::fromSeconds(1'800'000'000),
                       "g",
                       path,
                       lstatIdentityToken(path).value_or(recordedIdentity),
                       3,
                       std::nullopt};
  };
  PendingMoves(pendingPath)
      .append({note(kept, "Saved before", recorded), note(gone, "Crashed", tree.path("home/lost dir")),
               note(gone, "Crashed", neverArrived), note(gone, "Crashed", replaced)});
  trashed(tree.path("home/lost dir"));
  // The information of the one that never arrived was written, its rename never happened.
  const std::string strayInfo = tree.file("home/.local/share/Trash/info/never.trashinfo",
                                          "[Trash Info]\nPath=" + encodeTrashInfoPath(neverArrived) + "\n");
  // Another object under the replaced one's name went to the Trash (the old
  // one kept, so its inode number is not handed out again).
  ASSERT_EQ(std::rename(replaced.c_str(), tree.path("home/kept aside").c_str()), 0);
  trashed(tree.file("home/replaced", "new"));

  auto journal = open();
  EXPECT_EQ(journal->recoverInterruptedMoves(trash), (ReclaimJournal::Recovery{1, 1}));
  EXPECT_FALSE(test::pathExists(strayInfo));
  EXPECT_EQ(test::readFile(neverArrived), "n");
  EXPECT_FALSE(test::pathExists(pendingPath));

  auto reopened = open();
  const auto crashed = reopened->entry(gone);
  ASSERT_TRUE(crashed);
  EXPECT_EQ(crashed->title, "Crashed");
  ASSERT_EQ(crashed->items.size(), 1u);
  EXPECT_EQ(crashed->items[0].originalPath, tree.path("home/lost dir"));
  EXPECT_EQ(crashed->items[0].group, "g");
  EXPECT_EQ(reopened->entry(kept)->items.size(), 1u);
  const TrashRestoreResult back = TrashRestore::restoreItems(crashed->items, trash);
  EXPECT_TRUE(back.skipped.empty());
  EXPECT_EQ(test::readFile(lost), "l");
}

TEST(PendingMoveTest, LinesRoundTripAndDamagedOnesArePassedOver) {
  PendingMove move{Uuid::random(),
                   "Sweep",
                   JournalEntry::Kind::sweep,
                   Date::fromSeconds(1'800'000'000),
                   "caches",
                   "/home/u/bad\xff name",
                   "2049:77",
                   4096,
                   "npm"};
  EXPECT_EQ(decodePendingMove(encodePendingMove(move)), move);
  const std::string line = encodePendingMove(move);
  EXPECT_FALSE(decodePendingMove(line.substr(0, line.size() / 2)));
  EXPECT_FALSE(decodePendingMove("{}"));
  EXPECT_FALSE(decodePendingMove(std::string(1000, '[')));
}

}  // namespace
}  // namespace bm
