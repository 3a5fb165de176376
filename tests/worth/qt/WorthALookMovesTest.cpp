/*
 * Moves real files of a fixture home through the review sessions, with just the search results
 * faked. A test lands reports, ticks paths in a session, plans, confirms the move and then looks
 * at the session's stage, the reports, the journal and the disk. The large-and-old session and the
 * duplicates session work on one model and one journal, so a move through one also changes what
 * the other lists and may end its confirmation. Many tests alter a file between two of these
 * steps, as what may move is checked against the listing both when planning and when moving. The
 * last test needs no session and checks the wording of the notice alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "WorthALookHarness.h"
#include "model/FixtureHome.h"
#include "platform/Trash.h"
#include "reviews/qt/ReviewMoveRun.h"
#include "support/FixturePaths.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::groupOf;
using test::homePath;
using test::largeOldItemAt;
using test::makeFile;
using test::waitUntil;
using Stage = VaultReviewSession::Stage;

// symlink_status doesn't follow links, so a link counts as there even when its target is gone.
bool exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// Ticked files go the way every move goes: planned and checked by the vault,
// confirmed, moved into the Trash with a journal entry, and back with Put
// Back; both reports let them go.
class WorthALookMovesTest : public testing::Test {
 protected:
  test::WorthALookHarness h;
  WorthALookModel& m() { return h.m(); }

  // Replaces both reports, so leaving out the groups lands an empty duplicates report instead of
  // keeping the one before. The files must exist already, since the items are built from their
  // paths. Returns once the run has settled, when paths can be ticked.
  void land(std::vector<std::string> largeOld, std::vector<std::vector<std::string>> groups = {}) {
    LargeOldReport report;
    for (const std::string& path : largeOld) report.items.push_back(largeOldItemAt(path));
    DuplicateReport duplicates;
    for (const auto& paths : groups) duplicates.groups.push_back(groupOf(paths));
    h.fakes.largeOld = report;
    h.fakes.duplicates = duplicates;
    m().start();
    ASSERT_TRUE(h.settled());
  }

  // The prepare call comes in as a function because the two reviews have different ones on the
  // model. It has to put the session into planning before it returns; a prepare with nothing
  // ticked leaves it in browsing and fails here. The stage afterwards is left to the caller to
  // check: confirming when something can move, browsing when nothing can.
  void plan(VaultReviewSession& session, const std::function<void()>& prepare) {
    prepare();
    ASSERT_EQ(session.stage(), Stage::planning);
    ASSERT_TRUE(waitUntil([&] { return session.stage() != Stage::planning; }));
  }

  // The session must be confirming, as confirmMove does nothing in browsing and the check for
  // working would fail. A move can end in done or, when nothing moved, back in browsing.
  void move(VaultReviewSession& session) {
    session.confirmMove();
    ASSERT_EQ(session.stage(), Stage::working);
    ASSERT_TRUE(waitUntil([&] { return session.stage() != Stage::working; }));
  }

  // The newest job, or nothing when no job was ever added, so a test asserts on it before reading
  // the outcome.
  std::optional<WorkCenter::Job> lastJob() const {
    return h.center.jobs().empty() ? std::nullopt : std::optional(h.center.jobs().back());
  }
};

TEST_F(WorthALookMovesTest, TickedLargeOldFilesMoveAndComeBack) {
  const std::string old = makeFile("Moves/old.bin", 64 * 1024);
  const std::string kept = makeFile("Moves/kept.bin", 4096);
  land({old, kept});
  VaultReviewSession& session = m().largeOldReview();
  session.toggle(old);
  plan(session, [&] { m().prepareLargeOldReview(); });
  ASSERT_EQ(session.stage(), Stage::confirming);
  ASSERT_EQ(session.confirmation().items.size(), 1u);
  EXPECT_EQ(session.confirmation().items[0].requestedPath, old);
  EXPECT_EQ(session.confirmation().leftOut, 0);

  move(session);
  EXPECT_EQ(session.stage(), Stage::done);
  // A move that took everything it planned leaves no notice; notices are for what stayed.
  EXPECT_FALSE(session.notice());
  EXPECT_FALSE(exists(old));
  EXPECT_TRUE(session.selection().empty());
  EXPECT_EQ(session.moveProgress().movedCount, 1);
  ASSERT_EQ(m().largeOld()->items.size(), 1u);
  EXPECT_EQ(m().largeOld()->items[0].path, kept);
  ASSERT_TRUE(lastJob());
  ASSERT_TRUE(lastJob()->outcome);
  EXPECT_EQ(lastJob()->outcome->kind, WorkCenter::Job::Outcome::Kind::done);
  EXPECT_EQ(lastJob()->title, "Moving 1 file to the Trash");
  EXPECT_EQ(lastJob()->context, "Large & old files");

  const std::vector<JournalEntry> entries = h.journal.entries();
  // Looked up by path rather than by place in the journal, and an item already put back doesn't
  // match, so what is found is the move just made.
  auto ours = std::find_if(entries.begin(), entries.end(), [&](const JournalEntry& each) {
    return !each.items.empty() && each.items[0].originalPath == old && !each.items[0].restored;
  });
  ASSERT_NE(ours, entries.end());
  const JournalEntry entry = *ours;
  EXPECT_EQ(entry.title, "largeOld");
  EXPECT_EQ(entry.kind, JournalEntry::Kind::findings);
  ASSERT_EQ(entry.items.size(), 1u);
  EXPECT_EQ(entry.items[0].originalPath, old);
  // The put-back ends later and sets this flag through a reference, so the wait below must come
  // before the flag goes out of scope.
  bool back = false;
  putBack(
      h.journal, entry.id, std::nullopt, [&](const PutBackSummary&) { back = true; }, h.center, test::fixtureTrash(),
      test::fixtureHomePaths(), h.workers);
  ASSERT_TRUE(waitUntil([&] { return back; }));
  EXPECT_TRUE(exists(old));
  // The report follows the journal: what came back is listed again.
  EXPECT_TRUE(waitUntil([&] { return m().largeOld()->items.size() == 2; }));

  session.finish();
  // finish takes the session from done back to browsing, from where the next plan can begin.
  EXPECT_EQ(session.stage(), Stage::browsing);
}

// A move the reviews did not make (a Sweep taking an installer that is also a
// copy, the Space Map moving a folder) trims both reports all the same, Put
// Back lists the file again, and a move of an earlier session trims nothing:
// a file found now at that path came after it.
TEST_F(WorthALookMovesTest, MovesMadeElsewhereThisSessionLeaveTheReports) {
  const std::string installer = makeFile("Elsewhere/Tool-1.2.AppImage", 8192, 't');
  const std::string copy = makeFile("Elsewhere/Apps/Tool.AppImage", 8192, 't');
  const std::string inFolder = makeFile("Elsewhere/Old/notes.bin", 64 * 1024);
  const std::string earlier = makeFile("Elsewhere/again.bin", 64 * 1024);
  // Builds a journal record and moves nothing on disk. The reports in this test thus change
  // through the journal alone.
  const auto trashed = [](const std::string& original, const std::string& name) {
    TrashedItem item;
    item.originalPath = original;
    item.trashPath = homePath(".local/share/Trash/files/" + name);
    return item;
  };
  const TrashedItem before = trashed(earlier, "again.bin");
  JournalEntry old;
  old.id = Uuid::random();
  // An hour back puts this entry before the session began, which is what keeps it from trimming
  // the report.
  old.date = Date::now().addingSeconds(-3600);
  old.title = "sweep";
  old.items = {before};
  h.journal.setEntries({old});
  land({inFolder, earlier, installer}, {{installer, copy}});
  // All three are listed, the one with the old journal entry included.
  ASSERT_EQ(m().largeOld()->items.size(), 3u);

  const Uuid sweep = h.journal.beginEntry("sweep", JournalEntry::Kind::sweep);
  const TrashedItem taken = trashed(installer, "Tool-1.2.AppImage");
  // The second item is a folder, and notes.bin goes because it lies inside it. With the installer
  // gone too, three listed files become one, and the pair of copies falls apart since a single
  // file is no group.
  h.journal.appendItems({taken, trashed(homePath("Elsewhere/Old"), "Old")}, sweep);
  ASSERT_TRUE(waitUntil([&] { return m().largeOld()->items.size() == 1; }));
  EXPECT_EQ(m().largeOld()->items[0].path, earlier);
  EXPECT_TRUE(m().duplicates()->groups.empty());

  // Just the installer comes back: the folder of the same entry stays moved, so the list grows
  // from one to two and not to three.
  h.journal.markRestored(sweep, {taken.trashPath});
  ASSERT_TRUE(waitUntil([&] { return m().largeOld()->items.size() == 2; }));
  ASSERT_EQ(m().duplicates()->groups.size(), 1u);
  EXPECT_EQ(m().duplicates()->groups[0].files.size(), 2u);

  // Moved again after coming back: gone again.
  const Uuid again = h.journal.beginEntry("sweep", JournalEntry::Kind::sweep);
  // A new entry with another path in the Trash, so the restored mark on the first move doesn't
  // cover this one.
  h.journal.appendItems({trashed(installer, "Tool-1.2.2.AppImage")}, again);
  EXPECT_TRUE(waitUntil([&] { return m().duplicates()->groups.empty(); }));
}

TEST_F(WorthALookMovesTest, AMoveStartsFromNothingMovedNotFromTheLastMove) {
  const std::string first = makeFile("Moves/first.bin", 64 * 1024);
  const std::string second = makeFile("Moves/second.bin", 8192);
  land({first, second});
  VaultReviewSession& session = m().largeOldReview();
  session.toggle(first);
  plan(session, [&] { m().prepareLargeOldReview(); });
  move(session);
  ASSERT_EQ(session.moveProgress().movedCount, 1);
  // Needed before the second plan, as it brings the session back from done to browsing.
  session.finish();

  session.toggle(second);
  plan(session, [&] { m().prepareLargeOldReview(); });
  ASSERT_EQ(session.confirmation().items.size(), 1u);
  const uint64_t bytes = session.confirmation().items[0].physicalBytes;
  session.confirmMove();
  ASSERT_EQ(session.stage(), Stage::working);
  // Moved count, total count, moved bytes and total bytes. Read right after confirming and before
  // waiting, to catch the starting values: a count left from the first move would show as 1
  // instead of 0. At the end both pairs are equal.
  EXPECT_EQ(session.moveProgress(), (VaultReviewSession::MoveProgress{0, 1, 0, bytes}));
  ASSERT_TRUE(waitUntil([&] { return session.stage() != Stage::working; }));
  EXPECT_EQ(session.moveProgress(), (VaultReviewSession::MoveProgress{1, 1, bytes, bytes}));
}

TEST_F(WorthALookMovesTest, ACopyMovedThroughOneReviewKeepsTheOtherCopy) {
  const std::string a = makeFile("Keep/a.bin", 8192, 'k');
  const std::string b = makeFile("Keep/b.bin", 8192, 'k');
  // Both files are in both reports, so either review could take either copy.
  land({a, b}, {{b, a}});
  VaultReviewSession& duplicates = m().duplicatesReview();
  duplicates.toggle(a);
  // The duplicates review is waiting for the user's confirmation of A ...
  plan(duplicates, [&] { m().prepareDuplicatesReview(); });
  ASSERT_EQ(duplicates.stage(), Stage::confirming);
  // ... when B goes through the large-and-old review.
  VaultReviewSession& largeOld = m().largeOldReview();
  largeOld.toggle(b);
  plan(largeOld, [&] { m().prepareLargeOldReview(); });
  move(largeOld);
  ASSERT_EQ(largeOld.stage(), Stage::done);
  EXPECT_FALSE(exists(b));
  // The group is gone, and with it the confirmation and the tick of A.
  EXPECT_TRUE(m().duplicates()->groups.empty());
  EXPECT_EQ(duplicates.stage(), Stage::browsing);
  EXPECT_TRUE(duplicates.selection().empty());
  // With the confirmation withdrawn, a late click must have no effect: confirmMove outside
  // confirming does nothing, and a prepare without ticks starts no plan.
  duplicates.confirmMove();
  EXPECT_EQ(duplicates.stage(), Stage::browsing);
  m().prepareDuplicatesReview();
  EXPECT_EQ(duplicates.stage(), Stage::browsing);
  EXPECT_TRUE(exists(a));
}

TEST_F(WorthALookMovesTest, BothCopiesTickedInTheirReviewsOneStays) {
  const std::string a = makeFile("Both/a.bin", 8192, 'q');
  const std::string b = makeFile("Both/b.bin", 8192, 'q');
  land({a}, {{a, b}});
  // Duplicates: B ticked and confirmed; large and old: A ticked and confirmed.
  m().duplicatesReview().toggle(b);
  plan(m().duplicatesReview(), [&] { m().prepareDuplicatesReview(); });
  m().largeOldReview().toggle(a);
  plan(m().largeOldReview(), [&] { m().prepareLargeOldReview(); });
  ASSERT_EQ(m().duplicatesReview().stage(), Stage::confirming);
  ASSERT_EQ(m().largeOldReview().stage(), Stage::confirming);
  // Both moves confirmed before either lands: the second never takes the
  // last copy.
  m().duplicatesReview().confirmMove();
  m().largeOldReview().confirmMove();
  ASSERT_TRUE(waitUntil([&] {
    return m().duplicatesReview().stage() != Stage::working && m().largeOldReview().stage() != Stage::working;
  }));
  // True when exactly one copy is left. Which one depends on the move that gets there first, so
  // the test doesn't name it.
  EXPECT_NE(exists(a), exists(b));
}

// Large and old lists both copies of a pair, and both are ticked: one moves,
// the other stays, and the confirmation says so (never that it changed).
TEST_F(WorthALookMovesTest, BothCopiesTickedInLargeOldOneMovesAndTheOtherStaysSaidSo) {
  const std::string a = makeFile("Pair/a.bin", 8192, 'p');
  const std::string b = makeFile("Pair/b.bin", 8192, 'p');
  land({a, b}, {{a, b}});
  VaultReviewSession& session = m().largeOldReview();
  session.toggle(a);
  session.toggle(b);
  plan(session, [&] { m().prepareLargeOldReview(); });
  ASSERT_EQ(session.stage(), Stage::confirming);
  ASSERT_EQ(session.confirmation().items.size(), 1u);
  // The copy held back has a count of its own and is part of leftOut, so the user isn't told that
  // it changed or was refused.
  EXPECT_EQ(session.confirmation().keptCopies, 1);
  EXPECT_EQ(session.confirmation().leftOut, 1);
  EXPECT_EQ(session.confirmation().changed, 0);
  EXPECT_EQ(session.confirmation().refused, 0);
  const std::string going = session.confirmation().items[0].requestedPath;
  // Which copy goes is the plan's choice, so the test reads it from the confirmation.
  const std::string staying = going == a ? b : a;
  // The plan unticks the copy that stays. It gets no protection mark either, since nothing forbids
  // moving it; it is merely the last one left.
  EXPECT_EQ(session.selection(), std::set<std::string>{going});
  EXPECT_FALSE(m().protection().contains(staying));

  move(session);
  EXPECT_EQ(session.stage(), Stage::done);
  EXPECT_FALSE(session.notice());
  EXPECT_FALSE(exists(going));
  EXPECT_TRUE(exists(staying));
  ASSERT_TRUE(lastJob() && lastJob()->outcome);
  EXPECT_EQ(lastJob()->outcome->kind, WorkCenter::Job::Outcome::Kind::done);
}

TEST_F(WorthALookMovesTest, AFileChangedSinceTheReviewStays) {
  const std::string path = makeFile("Changed/file.bin", 4096);
  land({path});
  // Replaced by another file of the same name (the old one kept aside, so
  // its inode is not reused).
  static int replaced = 0;
  // The counter gives the file set aside a new name if the test is repeated within one process.
  std::filesystem::rename(path, homePath("Changed/aside-" + std::to_string(++replaced) + ".bin"));
  makeFile("Changed/file.bin", 4096);
  VaultReviewSession& session = m().largeOldReview();
  session.toggle(path);
  plan(session, [&] { m().prepareLargeOldReview(); });
  EXPECT_EQ(session.stage(), Stage::browsing);
  using Plan = VaultReviewSession::NothingToMove;
  // No refusal reasons and one changed file. With nothing left to move the session skips
  // confirming, says why and returns to browsing.
  EXPECT_EQ(session.notice(), VaultReviewSession::Notice(Plan{{}, 1}));
  EXPECT_EQ(session.confirmation().changed, 1);
  EXPECT_EQ(m().protection().at(path), RefusalKind::identityChanged);
  // The tick goes with the new mark, so preparing again would not plan the same file once more.
  EXPECT_TRUE(session.selection().empty());
  EXPECT_TRUE(exists(path));
}

TEST_F(WorthALookMovesTest, ARefusedFileIsMarkedAndTheNoticeSaysWhy) {
  std::filesystem::create_directories(homePath("Documents"));
  const std::string personal = makeFile("Documents/thesis.bin", 4096);
  const std::string plain = makeFile("Refused/plain.bin", 4096);
  land({personal, plain});
  VaultReviewSession& session = m().largeOldReview();
  session.toggle(personal);
  plan(session, [&] { m().prepareLargeOldReview(); });
  EXPECT_EQ(session.stage(), Stage::browsing);
  using Plan = VaultReviewSession::NothingToMove;
  // One refusal reason and no changed file, the reverse of the notice for a file that changed.
  EXPECT_EQ(session.notice(), VaultReviewSession::Notice(Plan{{Refusal(ProtectionReason::personalPlace)}, 0}));
  EXPECT_TRUE(m().protection().contains(personal));
  // With something movable beside it the refusal is only counted.
  session.setNotice(std::nullopt);
  // Ticks the refused file again on purpose, now beside one that can move.
  session.setSelection({personal, plain});
  plan(session, [&] { m().prepareLargeOldReview(); });
  EXPECT_EQ(session.stage(), Stage::confirming);
  EXPECT_EQ(session.confirmation().refused, 1);
  EXPECT_EQ(session.confirmation().items.size(), 1u);
  session.cancelConfirm();
  EXPECT_EQ(session.stage(), Stage::browsing);
  // Cancelling changes the stage but leaves the last plan's confirmation readable, so its items
  // don't show that a confirmation is open; the stage does.
  EXPECT_EQ(session.confirmation().items.size(), 1u);
}

TEST_F(WorthALookMovesTest, AStartDropsAPlanUnderWayButNotAMove) {
  const std::string first = makeFile("Reset/first.bin", 4096);
  const std::string second = makeFile("Reset/second.bin", 4096);
  land({first, second});
  VaultReviewSession& session = m().largeOldReview();
  session.toggle(first);
  m().prepareLargeOldReview();
  ASSERT_EQ(session.stage(), Stage::planning);
  m().start();
  // The start can't call back a plan the vault is already working on. The ticks go at once, the
  // stage stays planning until the answer comes, and that answer is then thrown away without
  // confirmation or notice.
  EXPECT_EQ(session.stage(), Stage::planning);
  EXPECT_TRUE(session.selection().empty());
  ASSERT_TRUE(waitUntil([&] { return session.stage() != Stage::planning; }));
  EXPECT_EQ(session.stage(), Stage::browsing);
  EXPECT_TRUE(session.confirmation().items.empty());
  EXPECT_FALSE(session.notice());
  // The start above is still running, so its reports have to land before another file is ticked.
  ASSERT_TRUE(h.settled());

  // A move under way finishes its own bookkeeping.
  session.toggle(second);
  plan(session, [&] { m().prepareLargeOldReview(); });
  session.confirmMove();
  ASSERT_EQ(session.stage(), Stage::working);
  m().start();
  // Unlike a plan, a move has already begun to change the disk, so it must reach done and close
  // its job even though a new run has started.
  EXPECT_EQ(session.stage(), Stage::working);
  ASSERT_TRUE(waitUntil([&] { return session.stage() != Stage::working; }));
  EXPECT_EQ(session.stage(), Stage::done);
  EXPECT_FALSE(exists(second));
  ASSERT_TRUE(lastJob() && lastJob()->outcome);
  EXPECT_EQ(lastJob()->outcome->kind, WorkCenter::Job::Outcome::Kind::done);
}

// Rewrites a file in place: the same inode and size, other bytes.
void rewriteInPlace(const std::string& path, char fill) {
  const auto size = static_cast<size_t>(std::filesystem::file_size(path));
  // Opening with the in flag keeps the old content from being cut off, so the bytes are
  // overwritten where they are. The filler is as long as the file, which leaves the size
  // unchanged.
  std::ofstream(path, std::ios::binary | std::ios::in) << std::string(size, fill);
}

// A copy moves only while a copy that stays is still on disk as listed,
// holding the same bytes; a large old file only as it was listed. Every
// change is made after the plan was confirmed, right before the move.
TEST_F(WorthALookMovesTest, NoMoveTakesTheLastCopyOfChangedFiles) {
  // change runs between the confirmation and the move, and moves tells whether the ticked copy may
  // still go. The first case changes nothing and shows that the move works as such, so the
  // refusals in the others come from their change.
  struct Case {
    const char* name;
    std::function<void(const std::string& keep, const std::string& ticked)> change;
    bool moves;
  };
  static int made = 0;
  const std::vector<Case> cases{
      {"keep untouched", [](const std::string&, const std::string&) {}, true},
      {"keep deleted", [](const std::string& keep, const std::string&) { std::filesystem::remove(keep); }, false},
      {"keep rewritten, same size", [](const std::string& keep, const std::string&) { rewriteInPlace(keep, 'z'); },
       false},
      {"keep replaced by a link to an equal file",
       [](const std::string& keep, const std::string&) {
         // Reading through the link would still give equal bytes, so comparing content alone would
         // let the ticked copy go, although the listed file is no longer there.
         const std::string equal = makeFile("LastCopy/elsewhere-" + std::to_string(++made) + ".bin", 8192, 'k');
         std::filesystem::remove(keep);
         std::filesystem::create_symlink(equal, keep);
       },
       false},
      {"keep replaced by an equal file of another identity",
       [](const std::string& keep, const std::string&) {
         // Made while the kept file still exists, so it has another inode. Name, size and bytes
         // all match after the rename, and just the identity differs.
         const std::string equal = makeFile("LastCopy/renamed-" + std::to_string(++made) + ".bin", 8192, 'k');
         std::filesystem::rename(equal, keep);
       },
       false},
      {"ticked copy rewritten, same size",
       [](const std::string&, const std::string& ticked) { rewriteInPlace(ticked, 'z'); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Paths of their own: a path moved before is in the journal.
    const std::string folder = "LastCopy/" + std::to_string(&c - cases.data());
    const std::string keep = makeFile(folder + "/keep.bin", 8192, 'k');
    const std::string ticked = makeFile(folder + "/copy.bin", 8192, 'k');
    land({}, {{keep, ticked}});
    VaultReviewSession& session = m().duplicatesReview();
    session.toggle(ticked);
    plan(session, [&] { m().prepareDuplicatesReview(); });
    ASSERT_EQ(session.stage(), Stage::confirming);
    c.change(keep, ticked);
    move(session);
    EXPECT_EQ(exists(ticked), !c.moves);
    if (c.moves) {
      EXPECT_EQ(session.stage(), Stage::done);
    } else {
      EXPECT_EQ(session.stage(), Stage::browsing);
      // The notice names the ticked file even where it was the kept copy that changed, since the
      // ticked one is what the user asked to move.
      EXPECT_EQ(session.notice(), VaultReviewSession::Notice(QString::fromStdString(
                                      "Nothing moved. " + ticked +
                                      ": changed since Brindlemoor looked. Your disk is exactly as it was.")));
    }
    // Clears the way for the next case, which uses the same session.
    session.finish();
  }
  std::filesystem::remove_all(homePath("LastCopy"));
}

TEST_F(WorthALookMovesTest, ALargeOldFileRewrittenInPlaceStays) {
  // Rewritten after the listing (caught by the plan) or after the plan
  // (caught as it moves): the same inode, the same size, other bytes.
  for (const bool afterPlan : {false, true}) {
    SCOPED_TRACE(afterPlan ? "after the plan" : "before the plan");
    const std::string old = makeFile("Rewritten/old.bin", 64 * 1024, 'o');
    land({old});
    VaultReviewSession& session = m().largeOldReview();
    session.toggle(old);
    // Size and inode stay as listed, so the check can't rest on these two alone.
    if (!afterPlan) rewriteInPlace(old, 'n');
    plan(session, [&] { m().prepareLargeOldReview(); });
    if (afterPlan) {
      // The plan finds the file as listed and asks for confirmation, which leaves the check at the
      // moment of moving to stop it.
      ASSERT_EQ(session.stage(), Stage::confirming);
      rewriteInPlace(old, 'n');
      move(session);
    }
    EXPECT_EQ(session.stage(), Stage::browsing);
    EXPECT_TRUE(exists(old));
    ASSERT_TRUE(session.notice());
    if (!afterPlan) {
      EXPECT_EQ(m().protection().at(old), RefusalKind::identityChanged);
    }
    session.finish();
    // The second round uses the same path, so it begins with a file made anew.
    std::filesystem::remove_all(homePath("Rewritten"));
  }
}

// What stayed of a move that moved something leads with the count, then
// the first problem's line.
TEST(ReviewStayedNoticeTest, LeadsWithTheCountOfWhatStayed) {
  // Sets the failure along with the failed kind, because the loop below reads it without asking
  // whether it is there. The error number matters for the steps that report one and defaults to 0.
  auto problem = [](const std::string& path, MoveFailure::Step step, int error = 0) {
    MovedItemRecord item;
    item.path = path;
    item.kind = MoveItemKind::failed;
    item.failure = MoveFailure{step, TrashFailure{TrashStep::rename, error, {}, {}}, {}};
    return item;
  };
  struct Case {
    std::vector<MovedItemRecord> stayed;
    std::string notice;
  };
  // Nothing stayed gives an empty notice. EBUSY is spelled out in the system's own words. With two
  // files left the count is 2, but just the first one's problem is told, and trashSilent has no
  // system error to quote, so it says that the file did not move.
  const std::vector<Case> cases{
      {{}, ""},
      {{problem("/h/a", MoveFailure::Step::trash, EBUSY)},
       "1 stayed in place \u2014 Linux reported: Moving /h/a to the Trash: Device or resource busy"},
      {{problem("/h/a", MoveFailure::Step::trashSilent), problem("/h/b", MoveFailure::Step::trash, EBUSY)},
       "2 stayed in place \u2014 Moving /h/a to the Trash: it did not move"},
  };
  for (const Case& c : cases) {
    MoveRecord record;
    // Fills items and problems in the same order, as the notice takes its line from the first
    // problem.
    for (const MovedItemRecord& item : c.stayed) {
      record.items.push_back(item);
      record.problems.push_back(MoveProblem{item.path, *item.failure});
    }
    EXPECT_EQ(stayedNotice(record).toStdString(), c.notice);
  }
}

}  // namespace
}  // namespace bm
