#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/LstatIdentityToken.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "support/TempTree.h"
#include "vault/PendingMoves.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashMover.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

std::vector<MountEntry> noMounts() {
  return {};
}

MoveAhead aheadOf(const TrashPlacement& placement, uint64_t bytes = 7) {
  return MoveAhead{placement.originalPath,
                   deviceInodeText(placement.device, placement.inode),
                   bytes,
                   "npm",
                   "g",
                   placement.trashFolder,
                   placement.name,
                   placement.infoTemporary,
                   placement.information};
}

// A fixture home, its Trash and a journal beside which moves are noted.
class PendingMovesTest : public ::testing::Test {
 protected:
  std::unique_ptr<ReclaimJournal> open() {
    auto journal = std::make_unique<ReclaimJournal>(journalPath);
    journal->load();
    return journal;
  }
  // The place the Trash would give `path`, noted nowhere and moving nothing.
  TrashPlacement placementOf(const std::string& path) {
    std::vector<TrashPlacement> chosen;
    trash.trashItems({TrashRequest{path, std::nullopt}}, [&](const std::vector<TrashPlacement>& placements) {
      chosen = placements;
      return std::optional<std::string>("stop here");
    });
    EXPECT_EQ(chosen.size(), 1u);
    return chosen.empty() ? TrashPlacement{} : chosen[0];
  }
  // Moves `path` with its batch noted in `journal` under `entry`, as the
  // mover does, and never records the move: a crash right after it.
  std::string movedUnrecorded(ReclaimJournal& journal, const Uuid& entry, const std::string& path) {
    uint64_t batch = 0;
    const TrashMoveOutcome outcome = trash
                                         .trashItems({TrashRequest{path, std::nullopt}},
                                                     [&](const std::vector<TrashPlacement>& placements) {
                                                       std::vector<MoveAhead> aheads;
                                                       for (const TrashPlacement& placement : placements)
                                                         aheads.push_back(aheadOf(placement));
                                                       return journal.noteMovesAhead(entry, aheads, batch);
                                                     })
                                         .at(0);
    EXPECT_TRUE(outcome.trashedPath) << static_cast<int>(outcome.failure.value_or(TrashFailure{}).step);
    return outcome.trashedPath.value_or("");
  }

  // What the app judges a noted move by: the fixture home's places.
  ReclaimJournal::Recovery recover(ReclaimJournal& journal) {
    return journal.recoverInterruptedMoves(
        trash, interruptedMoveJudge(std::make_shared<const PathPolicy>(HomePaths{tree.path("home"), trashPath})));
  }

  test::TempTree tree;
  std::string journalPath = tree.path("support/journal.json");
  std::string pendingPath = tree.path("support/journal.pending");
  std::string trashPath = tree.path("home/.local/share/Trash");
  FreedesktopTrash trash{trashPath, noMounts};
};

// Notes go to the file before the move and leave it once journal.json holds
// the items, or once they turn out to have stayed where they were.
TEST_F(PendingMovesTest, NotesLastUntilTheJournalHoldsTheMove) {
  auto journal = open();
  const Uuid entry = journal->beginEntry("findings", JournalEntry::Kind::findings);
  const std::string moved = tree.file("home/moved", "m");
  const std::string stayed = tree.file("home/stayed", "s");
  const TrashPlacement movedPlace = placementOf(moved), stayedPlace = placementOf(stayed);
  uint64_t batch = 0;
  EXPECT_FALSE(journal->noteMovesAhead(entry, {aheadOf(movedPlace), aheadOf(stayedPlace)}, batch));
  const std::vector<PendingMove> notes = PendingMoves(pendingPath).read();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].originalPath, moved);
  EXPECT_EQ(notes[0].entryID, entry);
  EXPECT_EQ(notes[0].entryTitle, "findings");
  EXPECT_EQ(notes[0].group, "g");
  EXPECT_EQ(notes[0].targetID, "npm");
  EXPECT_EQ(notes[0].placement(), movedPlace);

  journal->settleMoves(entry,
                       {TrashedItem{moved, movedPlace.trashFolder + "/files/" + movedPlace.name, 7,
                                    *lstatIdentityToken(moved), "g", false, "npm"}},
                       batch);
  EXPECT_FALSE(test::pathExists(pendingPath));
  EXPECT_EQ(open()->entry(entry)->items.size(), 1u);

  // Nothing to note without a file, or for an entry that is not there.
  EXPECT_FALSE(journal->noteMovesAhead(Uuid::random(), {aheadOf(stayedPlace)}, batch));
  EXPECT_FALSE(ReclaimJournal(std::nullopt).noteMovesAhead(entry, {aheadOf(stayedPlace)}, batch));
  EXPECT_FALSE(test::pathExists(pendingPath));
}

// The mover's mark, its temporary beside each moved item's information,
// lasts until journal.json holds the move, and goes then.
TEST_F(PendingMovesTest, TheMoversMarksGoOnceTheJournalHoldsTheMove) {
  auto journal = open();
  const Uuid entry = journal->beginEntry("findings", JournalEntry::Kind::findings);
  TrashMover::Request request;
  for (const char* name : {"a", "b"}) {
    MoveItem item;
    item.path = tree.file(std::string("home/") + name, name);
    request.items.push_back(std::move(item));
  }
  request.trash = &trash;
  request.journal = journal.get();
  request.context = JournalContext{entry, "g"};
  const MoveRecord record = TrashMover::move(request);
  ASSERT_EQ(record.movedCount(), 2);
  EXPECT_EQ(open()->entry(entry)->items.size(), 2u);
  for (const auto& item : std::filesystem::directory_iterator(trashPath + "/info"))
    EXPECT_EQ(item.path().extension(), ".trashinfo") << "a mark stayed: " << item.path();
}

TEST_F(PendingMovesTest, NotesThatCannotBeWrittenSayWhy) {
  tree.file("support", "a file where the folder should be");
  auto journal = open();
  const Uuid entry = journal->beginEntry("findings", JournalEntry::Kind::findings);
  uint64_t batch = 0;
  const auto why = journal->noteMovesAhead(entry, {aheadOf(placementOf(tree.file("home/x", "x")))}, batch);
  ASSERT_TRUE(why);
  EXPECT_NE(why->find(tree.path("support")), std::string::npos) << *why;
}

// What a crash between a move and its journal entry leaves behind is settled
// at the next start, each note at the exact place it names: moved items are
// journalled again (their entry made anew when it never reached the file),
// the information of an item that never arrived goes (under its own name as
// a link to its temporary, or still only under its temporary name), and
// everything the notes do not name stays: another program's information
// with the same Path=, an item under a noted name that is another object.
TEST_F(PendingMovesTest, RecoverySettlesEachNoteAtItsOwnPlace) {
  const Uuid gone = Uuid::random();
  const std::string lost = tree.file("home/lost dir/inner", "l");
  const std::string neverArrived = tree.file("home/never", "n");
  const std::string halfWritten = tree.file("home/half", "h");
  const std::string taken = tree.file("home/taken", "t");
  {
    // The entry never reached the file: the notes carry it.
    PendingMoves notes(pendingPath);
    auto note = [&](const TrashPlacement& placement) {
      MoveAhead ahead = aheadOf(placement);
      return PendingMove{gone,
                         "Crashed",
                         JournalEntry::Kind::findings,
                         Date::fromSeconds(1'800'000'000),
                         ahead.group,
                         ahead.originalPath,
                         ahead.identityToken,
                         ahead.bytes,
                         ahead.targetID,
                         ahead.trashFolder,
                         ahead.trashName,
                         ahead.infoTemporary,
                         ahead.information};
    };
    tree.dir("support");
    const TrashPlacement neverPlace = placementOf(neverArrived);
    const TrashPlacement halfPlace = placementOf(halfWritten);
    const TrashPlacement takenPlace = placementOf(taken);
    notes.append({note(neverPlace), note(halfPlace), note(takenPlace)});
    // Its information was written whole and given its name, its rename
    // never happened: the name is a second link to the temporary.
    tree.file("home/.local/share/Trash/info/" + neverPlace.infoTemporary, neverPlace.information);
    tree.hardlink("home/.local/share/Trash/info/" + neverPlace.infoTemporary,
                  "home/.local/share/Trash/info/" + neverPlace.name + ".trashinfo");
    // This one was cut short under its temporary name.
    tree.file("home/.local/share/Trash/info/" + halfPlace.infoTemporary, "");
    // Another object took the noted name, with another program's information.
    tree.file("home/.local/share/Trash/files/" + takenPlace.name, "another program's");
    tree.file("home/.local/share/Trash/info/" + takenPlace.name + ".trashinfo",
              "[Trash Info]\nPath=" + encodeTrashInfoPath(taken) + "\nDeletionDate=2020-01-01T00:00:00\n");
    // Unrelated information of another program that names a noted path.
    tree.file("home/.local/share/Trash/info/other.trashinfo",
              "[Trash Info]\nPath=" + encodeTrashInfoPath(neverArrived) + "\nDeletionDate=2020-01-01T00:00:00\n");
    // And one item moved for real, its batch noted, never journalled.
    ReclaimJournal writer(journalPath);
    const Uuid crashed = writer.beginEntry("Crashed", JournalEntry::Kind::findings);
    movedUnrecorded(writer, crashed, tree.path("home/lost dir"));
  }

  auto journal = open();
  // Four of this app's files go: the two temporaries, the information of
  // the item that never arrived, and the mark the moved item kept.
  EXPECT_EQ(recover(*journal), (ReclaimJournal::Recovery{1, 4}));
  EXPECT_FALSE(test::pathExists(pendingPath));
  EXPECT_EQ(test::readFile(neverArrived), "n");
  EXPECT_TRUE(test::pathExists(tree.path("home/.local/share/Trash/info/other.trashinfo")));
  EXPECT_TRUE(test::pathExists(tree.path("home/.local/share/Trash/info/taken.trashinfo")));
  EXPECT_EQ(test::readFile(tree.path("home/.local/share/Trash/files/taken")), "another program's");
  for (const TrashListing& stray : trash.strayInformation())
    EXPECT_EQ(stray.infoPath, tree.path("home/.local/share/Trash/info/other.trashinfo"));
  for (const auto& entry : std::filesystem::directory_iterator(tree.path("home/.local/share/Trash/info")))
    EXPECT_NE(entry.path().filename().string().rfind(".bm-", 0), 0u) << entry.path();

  auto reopened = open();
  std::vector<TrashedItem> recovered;
  for (const JournalEntry& entry : reopened->entries())
    for (const TrashedItem& item : entry.items) recovered.push_back(item);
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(recovered[0].originalPath, tree.path("home/lost dir"));
  EXPECT_EQ(recovered[0].group, "g");
  const TrashRestoreResult back =
      TrashRestore::restoreItems(recovered, trash, PathPolicy(HomePaths{tree.path("home"), trashPath}));
  EXPECT_TRUE(back.skipped.empty());
  EXPECT_EQ(test::readFile(lost), "l");
}

// A move takes an item's own name in the Trash without a look; when another
// program's item holds that name without information, the information's
// link succeeds and only the rename fails. A kill between the two leaves
// this app's information, naming our item's place, on the other item: the
// next start removes it (it is provably ours), whatever that item is, and
// touches nothing else.
TEST_F(PendingMovesTest, AKillInTheTakenNameWindowLeavesNoInformationOnAnotherItem) {
  const std::string info = trashPath + "/info/report-1.odt.trashinfo";
  const std::string theirs = trashPath + "/files/report-1.odt";
  for (const char* kind : {"file", "folder", "link"}) {
    SCOPED_TRACE(kind);
    const std::string ours = tree.file("home/k/report-1.odt", "ours");
    const TrashPlacement place = placementOf(ours);
    ASSERT_EQ(place.name, "report-1.odt");
    if (std::string(kind) == "file") tree.file("home/.local/share/Trash/files/report-1.odt", "theirs");
    if (std::string(kind) == "folder") tree.file("home/.local/share/Trash/files/report-1.odt/inside", "theirs");
    if (std::string(kind) == "link") tree.symlink("/nowhere", "home/.local/share/Trash/files/report-1.odt");
    {
      // Noted ahead, the information written and linked under the item's
      // name; killed before the rename.
      auto writer = open();
      const Uuid entry = writer->beginEntry("Sweep", JournalEntry::Kind::sweep);
      uint64_t batch = 0;
      ASSERT_FALSE(writer->noteMovesAhead(entry, {aheadOf(place)}, batch));
      tree.file("home/.local/share/Trash/info/" + place.infoTemporary, place.information);
      tree.hardlink("home/.local/share/Trash/info/" + place.infoTemporary,
                    "home/.local/share/Trash/info/report-1.odt.trashinfo");
    }
    auto journal = open();
    EXPECT_EQ(recover(*journal), (ReclaimJournal::Recovery{0, 2}));
    EXPECT_FALSE(test::pathExists(info)) << "our information stayed on their item";
    EXPECT_TRUE(std::filesystem::directory_iterator(trashPath + "/info") == std::filesystem::directory_iterator());
    EXPECT_TRUE(std::filesystem::symlink_status(theirs).type() != std::filesystem::file_type::not_found);
    EXPECT_EQ(test::readFile(ours), "ours");
    EXPECT_FALSE(test::pathExists(pendingPath));
    std::filesystem::remove_all(theirs);
  }
}

// No move is noted before the notes of the run before it are settled: the
// first move settles them itself (or waits for the thread that does), so
// an old note never meets a new move's, and the journal says when it is done.
TEST_F(PendingMovesTest, MovesWaitForTheNotesOfTheRunBefore) {
  const auto policy = std::make_shared<const PathPolicy>(HomePaths{tree.path("home"), trashPath});
  for (const bool onAnotherThread : {false, true}) {
    SCOPED_TRACE(onAnotherThread ? "settled on another thread" : "settled by the first move");
    std::filesystem::remove(journalPath);
    const std::string suffix = onAnotherThread ? "2" : "1";
    {
      ReclaimJournal crashed(journalPath);
      crashed.load();
      movedUnrecorded(crashed, crashed.beginEntry("Crashed", JournalEntry::Kind::findings),
                      tree.file("home/lost" + suffix, "l"));
    }
    auto journal = open();
    EXPECT_TRUE(journal->hasNotes());
    std::atomic<int> heard = 0;
    journal->addObserver([&] { ++heard; });
    journal->settleBeforeMoves(trash, interruptedMoveJudge(policy));
    EXPECT_TRUE(journal->isSettling());
    std::thread settling;
    if (onAnotherThread) settling = std::thread([&] { journal->settleInterruptedMoves(); });
    const Uuid entry = journal->beginEntry("Next", JournalEntry::Kind::findings);
    const std::string next = tree.file("home/next" + suffix, "n");
    uint64_t batch = 0;
    ASSERT_FALSE(journal->noteMovesAhead(entry, {aheadOf(placementOf(next))}, batch));
    if (settling.joinable()) settling.join();
    EXPECT_FALSE(journal->isSettling());
    EXPECT_GE(heard, 2);  // settling began, and ended
    // The old note was settled (its item journalled); only the new one is noted.
    const std::vector<PendingMove> notes = PendingMoves(pendingPath).read();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].originalPath, next);
    size_t items = 0;
    for (const JournalEntry& each : journal->entries()) items += each.items.size();
    EXPECT_EQ(items, 1u);
    journal->settleMoves(entry, {}, batch);
    EXPECT_FALSE(journal->hasNotes());
  }
}

// The notes file holds only the notes of moves under way, never more than
// its reader takes: a batch beyond the bounds is refused (it does not move),
// and notes of finished batches make room for new ones.
TEST_F(PendingMovesTest, TheNotesFileStaysWithinItsBounds) {
  auto journal = open();
  const Uuid entry = journal->beginEntry("Many", JournalEntry::Kind::sweep);
  constexpr size_t kBatch = 1024;
  auto batchOf = [&](size_t first) {
    std::vector<MoveAhead> moves;
    for (size_t i = first; i < first + kBatch; ++i)
      moves.push_back(MoveAhead{tree.path("home/item" + std::to_string(i)), "1:" + std::to_string(i), 1, std::nullopt,
                                "g", trashPath, "item" + std::to_string(i), ".bm-b-" + std::to_string(i) + ".part",
                                "[Trash Info]\n"});
    return moves;
  };
  std::vector<uint64_t> batches;
  for (size_t first = 0; first < PendingMoves::kMostNotes; first += kBatch) {
    uint64_t batch = 0;
    ASSERT_FALSE(journal->noteMovesAhead(entry, batchOf(first), batch));
    batches.push_back(batch);
  }
  uint64_t refused = 0;
  const std::optional<std::string> why = journal->noteMovesAhead(entry, batchOf(PendingMoves::kMostNotes), refused);
  ASSERT_TRUE(why);
  EXPECT_NE(why->find("more moves are under way"), std::string::npos) << *why;
  EXPECT_EQ(PendingMoves(pendingPath).read().size(), PendingMoves::kMostNotes);

  // The first batch ends (nothing of it moved): its notes make way.
  journal->settleMoves(entry, {}, batches.front());
  uint64_t batch = 0;
  ASSERT_FALSE(journal->noteMovesAhead(entry, batchOf(PendingMoves::kMostNotes), batch));
  const std::vector<PendingMove> notes = PendingMoves(pendingPath).read();
  ASSERT_EQ(notes.size(), PendingMoves::kMostNotes);
  EXPECT_EQ(notes.front().originalPath, tree.path("home/item" + std::to_string(kBatch)));
  EXPECT_EQ(notes.back().originalPath, tree.path("home/item" + std::to_string(PendingMoves::kMostNotes + kBatch - 1)));
}

// A notes file its writer could not have left is read only as far as the
// bounds: more notes than that are passed over, more bytes are not read.
TEST_F(PendingMovesTest, AFileBeyondTheBoundsIsReadOnlyThatFar) {
  tree.dir("support");
  const std::string line =
      encodePendingMove(PendingMove{Uuid::random(), "T", JournalEntry::Kind::sweep, Date::fromSeconds(1'800'000'000),
                                    "g", "/home/u/x", "1:2", 1, std::nullopt, trashPath, "x", ".bm-x-0.part", "i"}) +
      "\n";
  std::string text;
  for (size_t i = 0; i <= PendingMoves::kMostNotes; ++i) text += line;
  tree.file("support/journal.pending", text);
  EXPECT_EQ(PendingMoves(pendingPath).read().size(), PendingMoves::kMostNotes);

  while (text.size() <= PendingMoves::kMostNoteBytes) text += text;
  tree.file("support/journal.pending", text);
  EXPECT_TRUE(PendingMoves(pendingPath).read().empty());
  EXPECT_FALSE(test::pathExists(pendingPath)) << "moved aside";
}

// A note names an item this app never moved: one another program put in the
// Trash, with its own information. Nothing of it joins the journal.
TEST_F(PendingMovesTest, ANoteOfAnItemThisAppNeverMovedIsNotJournalled) {
  const std::string secret = tree.file("home/.ssh/authorized_keys", "theirs");
  const TrashPlacement real = placementOf(secret);
  // The other program moves it, with information of its own text.
  tree.file("home/.local/share/Trash/info/" + real.name + ".trashinfo",
            "[Trash Info]\nPath=" + encodeTrashInfoPath(secret) + "\nDeletionDate=2020-01-01T00:00:00\n");
  ASSERT_EQ(std::rename(secret.c_str(), (real.trashFolder + "/files/" + real.name).c_str()), 0);
  tree.dir("support");
  const Uuid entry = Uuid::random();
  const MoveAhead ahead = aheadOf(real);
  PendingMoves(pendingPath)
      .append({PendingMove{entry, "Forged", JournalEntry::Kind::findings, Date::fromSeconds(1'800'000'000), "g",
                           ahead.originalPath, ahead.identityToken, 1, std::nullopt, ahead.trashFolder, ahead.trashName,
                           ahead.infoTemporary, ahead.information}});
  auto journal = open();
  EXPECT_EQ(recover(*journal), (ReclaimJournal::Recovery{0, 0}));
  EXPECT_TRUE(journal->entries().empty());
  EXPECT_TRUE(test::pathExists(real.trashFolder + "/info/" + real.name + ".trashinfo"));
}

// Hostile content in journal.pending written by another process: notes that
// name places outside this user's trash folders, odd names, damaged lines,
// a link, a folder or a FIFO at its name. Nothing outside the notes' own
// places is touched, nothing is journalled, and the next move still notes.
TEST_F(PendingMovesTest, AHostileWriteAheadFileChangesNothingElse) {
  const std::string victim = tree.file("outside/victim", "keep me");
  const std::string outsideInfo = tree.file("outside/info/victim.trashinfo", "[Trash Info]\nPath=/x\n");
  tree.dir("outside/files");
  tree.file("outside/.journal.pending.tmp-abcdef", "a temporary beside the link's target");
  tree.dir("support");
  const TrashPlacement home = placementOf(tree.file("home/item", "i"));
  auto forged = [&](std::string folder, std::string name, std::string temporary) {
    return PendingMove{Uuid::random(),
                       "Forged",
                       JournalEntry::Kind::findings,
                       Date::fromSeconds(1'800'000'000),
                       "g",
                       victim,
                       *lstatIdentityToken(victim),
                       1,
                       std::nullopt,
                       std::move(folder),
                       std::move(name),
                       std::move(temporary),
                       "[Trash Info]\nPath=/x\n"};
  };
  const std::vector<PendingMove> notes = {
      forged(tree.path("outside"), "victim", ".bm-x-0.part"),                  // not a trash folder of this user
      forged(home.trashFolder, "../../../../outside/victim", ".bm-x-0.part"),  // not a plain name
      forged(home.trashFolder, "victim", "../info/victim.trashinfo"),          // not a temporary of ours
      forged(home.trashFolder, "victim", ".bm-x-0.part"),                      // nothing there
  };
  std::string text;
  for (const PendingMove& note : notes) text += encodePendingMove(note) + "\n";
  text += "{\"entry\":[[[[[[[[\n" + std::string(100000, '{') + "\nnot json at all\n";

  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"notes", [&] { tree.file("support/journal.pending", text); }},
      {"a link to a file elsewhere",
       [&] {
         tree.file("outside/journal.pending", text);
         tree.symlink(tree.path("outside/journal.pending"), "support/journal.pending");
       }},
      {"a folder", [&] { tree.dir("support/journal.pending"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(pendingPath.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(pendingPath);
    c.make();
    auto journal = open();
    EXPECT_EQ(recover(*journal), (ReclaimJournal::Recovery{0, 0}));
    EXPECT_TRUE(journal->entries().empty());
    EXPECT_EQ(test::readFile(victim), "keep me");
    EXPECT_TRUE(test::pathExists(outsideInfo));
    EXPECT_TRUE(test::pathExists(tree.path("outside/.journal.pending.tmp-abcdef")));
    if (test::pathExists(tree.path("outside/journal.pending"))) {
      EXPECT_EQ(test::readFile(tree.path("outside/journal.pending")), text);
    }
    // The next move notes as usual.
    const Uuid entry = journal->beginEntry("Next", JournalEntry::Kind::findings);
    uint64_t batch = 0;
    EXPECT_FALSE(journal->noteMovesAhead(entry, {aheadOf(home)}, batch));
    EXPECT_EQ(PendingMoves(pendingPath).read().size(), 1u);
    journal->settleMoves(entry, {}, batch);
    EXPECT_FALSE(test::pathExists(pendingPath));
  }
}

TEST(PendingMoveTest, LinesRoundTripAndDamagedOnesArePassedOver) {
  PendingMove move{Uuid::random(),
                   "sweep",
                   JournalEntry::Kind::sweep,
                   Date::fromSeconds(1'800'000'000),
                   "caches",
                   "/home/u/bad\xff name",
                   "2049:77",
                   4096,
                   "npm",
                   "/home/u/.local/share/Trash",
                   "bad\xff name.2",
                   ".bm-abc-3.part",
                   "[Trash Info]\nPath=/home/u/bad%FF%20name\nDeletionDate=2027-01-15T08:00:00\n"};
  EXPECT_EQ(decodePendingMove(encodePendingMove(move)), move);
  EXPECT_EQ(move.placement(), (TrashPlacement{move.originalPath, move.trashFolder, move.trashName, move.infoTemporary,
                                              move.information, 2049, 77}));
  const std::string line = encodePendingMove(move);
  EXPECT_FALSE(decodePendingMove(line.substr(0, line.size() / 2)));
  EXPECT_FALSE(decodePendingMove("{}"));
  EXPECT_FALSE(decodePendingMove(std::string(1000, '[')));
  // A note without its place (as an earlier version wrote them) is passed over.
  nlohmann::json older = nlohmann::json::parse(line);
  older.erase("trashName");
  EXPECT_FALSE(decodePendingMove(older.dump()));
  PendingMove badIdentity = move;
  badIdentity.identityToken = "2049:x";
  EXPECT_FALSE(badIdentity.placement());
}

}  // namespace
}  // namespace bm
