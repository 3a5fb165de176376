/*
 * Tests the model against fake finders and a fake snapshot runner. A test sets what the fakes will
 * answer, calls start, cancel or pickDuplicateFolder, waits, and then reads the phases, reports
 * and protection marks back from the model. Gates hold background work at a known point, and their
 * entered counts tell when it got there, so a cancel, a second start or a folder pick falls in the
 * middle of a run. To show that a late result is dropped, a test opens the gate, waits for idle
 * workers and runs the event loop once more before it looks.
 */
#include <gtest/gtest.h>

#include "WorthALookHarness.h"
#include "disk/FakeSnapshotRunner.h"
#include "model/FixtureHome.h"
#include "support/SignalCounter.h"

namespace bm {
namespace {

using test::duplicateAt;
using test::groupOf;
using test::homePath;
using test::largeOldItemAt;
using test::makeFile;
using test::SignalCounter;
using test::waitUntil;
using Kind = ReviewPhase::Kind;

// GoogleTest builds a new fixture object for each test, so the model starts at generation 0 with
// no report left over from the test before.
class WorthALookModelTest : public testing::Test {
 protected:
  test::WorthALookHarness h;
  WorthALookModel& m() { return h.m(); }
  test::FakeFinders& fakes() { return h.fakes; }
};

// Keeps the order of the paths, which tests lean on when they read items[0].
LargeOldReport largeOldOf(std::vector<std::string> paths) {
  LargeOldReport report;
  for (const std::string& path : paths) report.items.push_back(largeOldItemAt(path));
  return report;
}

TEST_F(WorthALookModelTest, AStartLandsEveryReviewAndChecksTheirProtection) {
  // a and b get the same size and fill, so they are true copies of each other; old differs from
  // both in size.
  const std::string a = makeFile("Start/a.bin", 4096, 'a');
  const std::string b = makeFile("Start/b.bin", 4096, 'a');
  const std::string old = makeFile("Start/old.bin", 8192);
  fakes().largeOld = largeOldOf({old});
  fakes().duplicates = test::reportOf({groupOf({a, b})});
  fakes().refused = {{b, Refusal(ProtectionReason::personalPlace)}};
  fakes().runner->answer = {0, test::listingOf({"42"}), ""};
  EXPECT_EQ(m().generation(), 0);
  m().start();
  // A start adds two to the generation and a cancel adds one: a start and a cancel give 3 further
  // down, and two starts give 4.
  EXPECT_EQ(m().generation(), 2);
  EXPECT_TRUE(m().isRunning());
  EXPECT_EQ(m().largeOldPhase().kind, Kind::running);
  ASSERT_TRUE(h.settled());
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::done());
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::done());
  EXPECT_EQ(m().snapshotsPhase(), ReviewPhase::done());
  ASSERT_EQ(m().snapshots().size(), 1u);
  EXPECT_EQ(m().snapshots()[0].number, "42");
  EXPECT_EQ(m().protection(), fakes().refused);
  // Both list models get the whole map and not just the paths they show: b is no large old file,
  // yet its refusal is expected there too.
  EXPECT_EQ(m().largeOldModel().protection(), fakes().refused);
  EXPECT_EQ(m().duplicatesModel().protection(), fakes().refused);
  // Of a pair one copy counts, since the other has to stay. The sum is therefore old plus one
  // copy, and as a and b are equally large it holds whichever of them is kept.
  EXPECT_EQ(m().worthBytes(), largeOldItemAt(old).physicalBytes + duplicateAt(b).physicalBytes);
  EXPECT_FALSE(m().walkProgress());
}

TEST_F(WorthALookModelTest, EmptyReportsAreCheckedWithoutTheVault) {
  m().start();
  ASSERT_TRUE(h.settled());
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::done());
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::done());
  // Zero calls show that the check was skipped for lack of paths, not that it ran and came back
  // with nothing.
  EXPECT_EQ(fakes().protectionCalls, 0);
}

TEST_F(WorthALookModelTest, CancelPutsRunningPhasesBackAndDropsTheRun) {
  // The snapshot listing waits too, so it is still running when cancelled.
  fakes().walkGate->close();
  fakes().runner->gate->close();
  fakes().largeOld = largeOldOf({makeFile("Cancel/old.bin", 100)});
  m().start();
  // Without this wait the cancel could come before the walk has begun, and the test would not meet
  // a search under way.
  ASSERT_TRUE(waitUntil([&] { return fakes().walkGate->entered > 0; }));
  m().cancel();
  // Two from the start and one from the cancel.
  EXPECT_EQ(m().generation(), 3);
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::notRun());
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::notRun());
  EXPECT_EQ(m().snapshotsPhase(), ReviewPhase::notRun());
  // The walk ends anyway: nothing of it lands.
  fakes().walkGate->release();
  fakes().runner->gate->release();
  ASSERT_TRUE(waitUntil([&] { return h.workers.idle(); }));
  QCoreApplication::processEvents();
  // The fake had a file to report, so a missing report here means the finished walk's result was
  // dropped.
  EXPECT_FALSE(m().largeOld());
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::notRun());
  EXPECT_FALSE(m().protectionChecked());

  // Cancelling a second run keeps the first run's reports shown.
  m().start();
  ASSERT_TRUE(h.settled());
  fakes().walkGate->close();
  fakes().runner->gate->close();
  m().start();
  ASSERT_TRUE(waitUntil([&] { return fakes().walkGate->entered > 1; }));
  m().cancel();
  fakes().runner->gate->release();
  // A cancelled phase falls back to what the model still holds: the earlier run left both reports,
  // so these two return to done instead of notRun. The snapshot phase goes to notRun even after a
  // settled run.
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::done());
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::done());
  EXPECT_EQ(m().snapshotsPhase(), ReviewPhase::notRun());
  // Nothing running: only the generation grows.
  const int64_t before = m().generation();
  m().cancel();
  EXPECT_EQ(m().generation(), before + 1);
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::done());
}

TEST_F(WorthALookModelTest, OnlyTheLatestStartLands) {
  const std::string first = makeFile("Twice/first.bin", 100);
  const std::string second = makeFile("Twice/second.bin", 100);
  fakes().walkGate->close();
  fakes().largeOld = largeOldOf({first});
  m().start();
  ASSERT_TRUE(waitUntil([&] { return fakes().walkGate->entered > 0; }));
  m().start();
  EXPECT_EQ(m().generation(), 4);
  // Both walks have entered the gate before the report is swapped, so two runs are truly in flight
  // when it opens.
  ASSERT_TRUE(waitUntil([&] { return fakes().walkGate->entered > 1; }));
  {
    // Worker threads are busy with the fakes at this point, so the swap is made under their mutex.
    std::lock_guard lock(fakes().mutex);
    fakes().largeOld = largeOldOf({second});
  }
  fakes().walkGate->release();
  ASSERT_TRUE(h.settled());
  ASSERT_TRUE(waitUntil([&] { return h.workers.idle(); }));
  QCoreApplication::processEvents();
  ASSERT_TRUE(m().largeOld());
  ASSERT_EQ(m().largeOld()->items.size(), 1u);
  EXPECT_EQ(m().largeOld()->items[0].path, second);
}

TEST_F(WorthALookModelTest, AFailedSearchSaysWhyWhileTheOtherLands) {
  fakes().largeOldError = "disk on fire";
  m().start();
  ASSERT_TRUE(h.settled());
  // The error text is carried into the phase after a fixed lead-in, while the duplicates search of
  // the same run still ends as done.
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::unavailable("couldn't finish: disk on fire"));
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::done());

  fakes().largeOldError.reset();
  // An error of the walk itself takes down both reviews, unlike the search error above, which
  // stopped one.
  fakes().walkError = "no home";
  m().start();
  ASSERT_TRUE(waitUntil([&] { return !m().isRunning(); }));
  EXPECT_EQ(m().largeOldPhase(), ReviewPhase::unavailable("couldn't finish: no home"));
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::unavailable("couldn't finish: no home"));
}

TEST_F(WorthALookModelTest, ProgressCarriesWalkAndComparisonButNotDating) {
  fakes().walkGate->close();
  // Two reports come in while the gate is still closed: a walking one with 1234 items and a dating
  // one with 9. The expected 1234 means that dating does not replace the walk's numbers, and the
  // empty comparison progress that neither stage is taken for a comparison.
  fakes().walkReports = {{ReviewProgress::Stage::walking, 1234, "/h/x", 0.25},
                         {ReviewProgress::Stage::dating, 9, std::nullopt, 0.5}};
  m().start();
  ASSERT_TRUE(waitUntil([&] { return m().walkProgress().has_value(); }));
  EXPECT_EQ(m().walkProgress()->itemsSeen, 1234u);
  EXPECT_FALSE(m().compareProgress());
  fakes().walkGate->release();
  ASSERT_TRUE(h.settled());
  EXPECT_FALSE(m().walkProgress());
}

TEST_F(WorthALookModelTest, APickedFolderMustLieWithinHome) {
  const std::string home = test::fixtureHome();
  struct Case {
    std::string picked;
    bool accepted;
    std::string root;
  };
  std::filesystem::create_directories(home + "/Pick/inner");
  // The sibling folder begins with the same text as the home path, so a plain prefix test would
  // let it in; the match has to end at a path separator. The accepted inner path comes out without
  // its dot-dot part and trailing slash, and the home folder itself counts as within home.
  const std::vector<Case> cases = {
      {"/usr/share", false, ""},    {home + "-sibling", false, ""},
      {"relative/path", false, ""}, {home + "/Pick/inner/../inner/", true, home + "/Pick/inner"},
      {home, true, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picked);
    EXPECT_EQ(m().pickDuplicateFolder(c.picked), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(m().duplicateScope().root, c.root);
      EXPECT_EQ(m().duplicateScope().home, home);
      // An accepted pick starts a search, and waiting it out keeps it from running into the next
      // case.
      ASSERT_TRUE(waitUntil([&] { return m().duplicatesPhase().kind == Kind::done; }));
    }
  }
}

TEST_F(WorthALookModelTest, APickedFolderOwnsTheDuplicatesReport) {
  const std::string folder = homePath("Folder");
  const std::string a = makeFile("Folder/a.bin", 100, 'f');
  const std::string b = makeFile("Folder/b.bin", 100, 'f');
  const std::string old = makeFile("Folder/old.bin", 100);
  fakes().largeOld = largeOldOf({old});
  fakes().duplicates = test::reportOf({groupOf({old, makeFile("Folder/home-copy.bin", 100)})});
  fakes().folders[folder] = test::reportOf({groupOf({a, b})});
  // Holds the home run in its walk, so that the folder search, which has a gate of its own, can
  // finish first.
  fakes().walkGate->close();
  m().start();
  ASSERT_TRUE(waitUntil([&] { return fakes().walkGate->entered > 0; }));
  ASSERT_TRUE(m().pickDuplicateFolder(folder));
  EXPECT_EQ(m().duplicatesPhase().kind, Kind::running);
  ASSERT_TRUE(waitUntil([&] { return m().duplicatesPhase().kind == Kind::done; }));
  fakes().walkGate->release();
  ASSERT_TRUE(h.settled());
  ASSERT_TRUE(waitUntil([&] { return h.workers.idle(); }));
  QCoreApplication::processEvents();
  // The home run's duplicates were dropped; its large old files landed.
  ASSERT_TRUE(m().duplicates());
  // The home report's group begins with old, so finding a here tells the folder's report from the
  // home run's.
  EXPECT_EQ(m().duplicates()->groups[0].files[0].path, a);
  ASSERT_TRUE(m().largeOld());
  EXPECT_EQ(m().largeOld()->items[0].path, old);

  // Folder A then folder B: only B lands.
  const std::string other = homePath("Other");
  std::filesystem::create_directories(other);
  fakes().folders[other] = test::reportOf({});
  // Keeps folder A's search from finishing before folder B is picked.
  fakes().folderGate->close();
  ASSERT_TRUE(m().pickDuplicateFolder(folder));
  ASSERT_TRUE(m().pickDuplicateFolder(other));
  fakes().folderGate->release();
  ASSERT_TRUE(waitUntil([&] { return m().duplicatesPhase().kind == Kind::done; }));
  ASSERT_TRUE(waitUntil([&] { return h.workers.idle(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(m().duplicateScope().root, other);
  // B's report has no groups and A's has one, so an empty list proves whose result landed.
  EXPECT_TRUE(m().duplicates()->groups.empty());

  // A start takes the scope back to the home folder.
  m().start();
  // Read before the run has settled: the scope changes with the start, not with its result.
  EXPECT_EQ(m().duplicateScope().root, test::fixtureHome());
  ASSERT_TRUE(h.settled());
}

// The home run's check of its copies may end after a picked folder's: the
// folder's copies keep their own verdicts.
TEST_F(WorthALookModelTest, AHomeCheckThatEndsLateLeavesAPickedFoldersVerdicts) {
  const std::string homeCopy = makeFile("Late/a.bin", 100);
  const std::string homeOther = makeFile("Late/b.bin", 100);
  const std::string folder = homePath("Picked");
  const std::string x = makeFile("Picked/x.bin", 100);
  const std::string y = makeFile("Picked/y.bin", 100);
  fakes().duplicates = test::reportOf({groupOf({homeCopy, homeOther})});
  fakes().folders[folder] = test::reportOf({groupOf({x, y})});
  fakes().refused = {{x, Refusal(ProtectionReason::personalPlace)}};
  // Holds back the first protection check, which here is the home run's, so the folder's check can
  // overtake it.
  fakes().firstProtectionGate->close();
  m().start();
  ASSERT_TRUE(waitUntil([&] { return fakes().firstProtectionGate->entered > 0; }));
  ASSERT_TRUE(m().pickDuplicateFolder(folder));
  // Waits for the verdict on x and not for the phase, because the marks are what the late home
  // check could overwrite.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::processEvents();
    return m().duplicatesModel().protection().contains(x);
  }));
  fakes().firstProtectionGate->release();
  ASSERT_TRUE(waitUntil([&] { return h.workers.idle(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(m().duplicateScope().root, folder);
  EXPECT_EQ(m().duplicatesModel().protection(),
            (std::map<std::string, Refusal>{{x, Refusal(ProtectionReason::personalPlace)}}));
  // x is refused and can't be moved, so it is the copy to keep.
  EXPECT_EQ(m().duplicates()->groups.at(0).suggestedKeep, x);
}

TEST_F(WorthALookModelTest, CancelStopsAFolderSearch) {
  const std::string folder = homePath("Stopped");
  std::filesystem::create_directories(folder);
  fakes().folders[folder] = test::reportOf({groupOf({makeFile("Stopped/a", 10), makeFile("Stopped/b", 10)})});
  fakes().folderGate->close();
  ASSERT_TRUE(m().pickDuplicateFolder(folder));
  ASSERT_TRUE(waitUntil([&] { return fakes().folderGate->entered > 0; }));
  m().cancel();
  // No earlier duplicates report exists to fall back on, so the phase is notRun.
  EXPECT_EQ(m().duplicatesPhase(), ReviewPhase::notRun());
  fakes().folderGate->release();
  ASSERT_TRUE(waitUntil([&] { return h.workers.idle(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(m().duplicates());
}

TEST_F(WorthALookModelTest, SnapshotListingOutcomes) {
  struct Case {
    SnapshotCommandResult answer;
    ReviewPhase phase;
    std::optional<SnapperFailure> error;
    size_t listed;
  };
  // An empty listing with exit status 0 is a success. A failure without a message keeps its exit
  // status, here 1; with a message the error is that text with its blanks and line end trimmed, so
  // "  No permission\n" becomes "No permission".
  const std::vector<Case> cases = {
      {{0, test::listingOf({}), ""}, ReviewPhase::done(), std::nullopt, 0},
      {{1, "", ""},
       ReviewPhase::unavailable("couldn't list them"),
       SnapperFailure{SnapperFailure::Kind::exitStatus, "", 1},
       0},
      {{1, "", "  No permission\n"},
       ReviewPhase::unavailable("couldn't list them"),
       SnapperFailure::saying("No permission"),
       0},
      {{0, test::listingOf({"42", "41"}), ""}, ReviewPhase::done(), std::nullopt, 2},
  };
  // The cases run in order on one model, so the last one, which follows two failures, also shows
  // that a good listing clears the error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.standardOutput);
    fakes().runner->answer = c.answer;
    m().start();
    ASSERT_TRUE(h.settled());
    EXPECT_EQ(m().snapshotsPhase(), c.phase);
    EXPECT_EQ(m().snapshotListError(), c.error);
    EXPECT_EQ(m().snapshots().size(), c.listed);
  }
  // A tick of a snapshot no longer listed goes; a listed one stays.
  m().snapshotReview().setSelection({"42", "41"});
  fakes().runner->answer = {0, test::listingOf({"42"}), ""};
  m().start();
  EXPECT_TRUE(m().snapshotReview().selection().empty());  // a start drops the ticks
  ASSERT_TRUE(h.settled());
  EXPECT_EQ(m().snapshots().size(), 1u);
}

TEST_F(WorthALookModelTest, SnapshotsAreUnavailableWithoutTheTool) {
  fakes().runner->available = false;
  m().start();
  ASSERT_TRUE(h.settled());
  // Just the kind is compared, which leaves the wording of the reason free.
  EXPECT_EQ(m().snapshotsPhase().kind, Kind::unavailable);
  EXPECT_TRUE(m().snapshots().empty());
  EXPECT_FALSE(m().snapshotsModel().isAvailable());
}

TEST_F(WorthALookModelTest, RefusalsJoinTheProtectionMarks) {
  SignalCounter changes(&m(), &WorthALookModel::protectionChanged);
  m().mergeRefusals({{"/h/a", RefusalKind::systemPath}});
  m().mergeRefusals({{"/h/a", RefusalKind::identityChanged}, {"/h/b", RefusalKind::gitWorkingTree}});
  m().mergeRefusals({});
  // The empty merge signals as well, which makes three. For a path already marked the newer
  // refusal wins: /h/a goes from systemPath to identityChanged.
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(m().protection(), (std::map<std::string, Refusal>{{"/h/a", RefusalKind::identityChanged},
                                                              {"/h/b", RefusalKind::gitWorkingTree}}));
  EXPECT_EQ(m().duplicatesModel().protection(), m().protection());
}

}  // namespace
}  // namespace bm
