#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/ByteFormat.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Trash.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {
namespace {

// Files moved into a fixture trash through the real freedesktop Trash and
// journalled as every mover journals them.
class PutBackTest : public ::testing::Test {
 protected:
  Uuid reclaim(const std::vector<std::pair<std::string, std::string>>& fileAndGroup) {
    const Uuid entry = journal.beginEntry("findings", JournalEntry::Kind::findings);
    for (const auto& [relative, group] : fileAndGroup) {
      const std::string path = tree.file("home/" + relative, relative);
      const TrashMoveOutcome outcome = trash.trashItems({path}).at(0);
      EXPECT_TRUE(outcome.trashedPath) << static_cast<int>(outcome.failure.value_or(TrashFailure{}).step);
      journal.appendItems(trashedItemsFromMoves({{path, outcome.trashedPath.value_or("")}}, {{path, 1000}}, group, {}),
                          entry);
    }
    return entry;
  }

  PutBackSummary run(const Uuid& entry, std::optional<std::string> group = std::nullopt) {
    PutBackSummary summary;
    bool finished = false;
    QEventLoop loop;
    putBack(
        journal, entry, group,
        [&](const PutBackSummary& s) {
          summary = s;
          finished = true;
          loop.quit();
        },
        center, trash, home, workers);
    if (!finished) loop.exec();
    return summary;
  }

  const WorkCenter::Job& lastJob() { return center.jobs().back(); }

  test::TempTree tree;
  FreedesktopTrash trash{tree.path("data/Trash")};
  std::shared_ptr<const PathPolicy> home =
      std::make_shared<PathPolicy>(HomePaths{tree.path("home"), tree.path("data/Trash")});
  ReclaimJournal journal{tree.path("support/journal.json")};
  WorkCenter center;
  // Before the journal and the Trash go, the runs on it end.
  WorkerPool workers;
};

TEST_F(PutBackTest, UnknownEntryReturnsAtOnceWithoutAJob) {
  EXPECT_EQ(run(Uuid::random()), PutBackSummary{});
  EXPECT_TRUE(center.jobs().empty());
}

TEST_F(PutBackTest, OneItemGoesBackAndLeavesTheTrashListing) {
  const Uuid entry = reclaim({{"docs/report.log", "findings"}});
  const std::string trashed = journal.entry(entry)->items[0].trashPath;
  ASSERT_TRUE(test::pathExists(tree.path("data/Trash/info/report.log.trashinfo")));

  const PutBackSummary summary = run(entry);
  EXPECT_EQ(summary.restoredCount, 1);
  EXPECT_EQ(summary.restoredBytes, 1000u);
  EXPECT_EQ(summary.restoredPaths, (std::set<std::string>{tree.path("home/docs/report.log")}));
  EXPECT_TRUE(summary.skippedPaths.empty());
  EXPECT_EQ(test::readFile(tree.path("home/docs/report.log")), "docs/report.log");
  EXPECT_FALSE(test::pathExists(trashed));
  EXPECT_FALSE(test::pathExists(tree.path("data/Trash/info/report.log.trashinfo")));

  EXPECT_EQ(lastJob().title, "Put back 1 item");  // the card left behind speaks of what happened
  EXPECT_EQ(lastJob().detail, "Each goes back exactly where it was.");
  EXPECT_EQ(lastJob().origin, BMSection::activity);
  EXPECT_FALSE(lastJob().canStop);
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::done(QString::fromStdString(
                                   "Put back 1 item · " + formatByteCount(1000) + " where it was.")));
  EXPECT_TRUE(journal.entry(entry)->items[0].restored);
  ReclaimJournal reloaded(journal.filePath());
  reloaded.load();
  EXPECT_TRUE(reloaded.entry(entry)->items[0].restored);
}

TEST_F(PutBackTest, AnOccupiedPlaceKeepsItsItemInTheTrash) {
  const Uuid entry = reclaim({{"a.txt", "g"}, {"b.txt", "g"}, {"c.txt", "g"}});
  tree.file("home/b.txt", "new b, not ours");

  PutBackSummary summary = run(entry);
  EXPECT_EQ(summary.restoredCount, 2);
  EXPECT_EQ(summary.skippedPaths, (std::vector<std::string>{tree.path("home/b.txt")}));
  EXPECT_EQ(summary.skippedReasons, std::vector<PutBackReason>{{PutBackReason::Kind::nameTaken}});
  EXPECT_EQ(test::readFile(tree.path("home/b.txt")), "new b, not ours");
  EXPECT_EQ(lastJob().title, "Put back 2 of 3 items");
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::stopped(QString::fromStdString(
                                   "Put back 2 items · " + formatByteCount(2000) + "; 1 couldn’t — see Activity.")));
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 1);

  // The next attempt tries only what stayed.
  std::remove(tree.path("home/b.txt").c_str());
  summary = run(entry);
  EXPECT_EQ(summary.restoredPaths, (std::set<std::string>{tree.path("home/b.txt")}));
  EXPECT_EQ(lastJob().title, "Put back 1 item");
  EXPECT_EQ(test::readFile(tree.path("home/b.txt")), "b.txt");
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 0);
}

// Another program (a file manager, `gio trash --restore`) put items back
// first, as it does: the item renamed to its place, its information gone.
// Put Back says they were already back, never that it brought them back.
TEST_F(PutBackTest, WhatAnotherProgramPutBackIsSaidToBeAlreadyBack) {
  const Uuid entry = reclaim({{"a.txt", "g"}, {"b.txt", "g"}, {"c.txt", "g"}});
  auto restoreElsewhere = [&](const std::string& name) {
    ASSERT_EQ(std::rename(tree.path("data/Trash/files/" + name).c_str(), tree.path("home/" + name).c_str()), 0);
    ASSERT_EQ(std::remove(tree.path("data/Trash/info/" + name + ".trashinfo").c_str()), 0);
  };
  restoreElsewhere("a.txt");
  restoreElsewhere("b.txt");

  PutBackSummary summary = run(entry);
  EXPECT_EQ(summary.restoredCount, 1);
  EXPECT_EQ(summary.restoredPaths, (std::set<std::string>{tree.path("home/c.txt")}));
  EXPECT_EQ(summary.alreadyBackPaths, (std::set<std::string>{tree.path("home/a.txt"), tree.path("home/b.txt")}));
  EXPECT_EQ(lastJob().outcome,
            WorkCenter::Job::Outcome::done(QString::fromStdString("Put back 1 item · " + formatByteCount(1000) +
                                                                  " where it was; 2 were already back.")));
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 0);

  const Uuid second = reclaim({{"d.txt", "g"}});
  restoreElsewhere("d.txt");
  summary = run(second);
  EXPECT_EQ(summary.restoredCount, 0);
  EXPECT_EQ(summary.alreadyBackPaths.size(), 1u);
  EXPECT_EQ(lastJob().title, "Already back");
  EXPECT_EQ(lastJob().outcome, WorkCenter::Job::Outcome::done("1 item was already back where it was."));
  EXPECT_EQ(journal.entry(second)->remainingCount(), 0);
}

TEST_F(PutBackTest, NothingPendingFailsAndStillSaves) {
  const Uuid entry = reclaim({{"a.txt", "g"}});
  run(entry);
  std::remove(journal.filePath()->c_str());
  const PutBackSummary summary = run(entry);
  EXPECT_EQ(summary, PutBackSummary{});
  EXPECT_EQ(lastJob().title, "Nothing was put back");
  EXPECT_EQ(lastJob().outcome,
            WorkCenter::Job::Outcome::failed("Nothing could go back — the Trash may have been emptied."));
  EXPECT_TRUE(test::pathExists(*journal.filePath()));
}

TEST_F(PutBackTest, AGroupPutsBackOnlyItsOwnItems) {
  const Uuid entry = reclaim({{"x.bin", "Caches"}, {"y.bin", "Logs"}});
  const PutBackSummary summary = run(entry, "Logs");
  EXPECT_EQ(summary.restoredPaths, (std::set<std::string>{tree.path("home/y.bin")}));
  EXPECT_FALSE(test::pathExists(tree.path("home/x.bin")));
  EXPECT_EQ(journal.entry(entry)->remainingBytesInGroup("Caches"), 1000u);
  EXPECT_EQ(journal.entry(entry)->remainingBytesInGroup("Logs"), 0u);
}

TEST_F(PutBackTest, AfterTheTrashWasEmptiedNothingComesBack) {
  const Uuid entry = reclaim({{"a.txt", "g"}, {"b.txt", "g"}});
  EXPECT_TRUE(trash.empty({}).errors.empty());
  const PutBackSummary summary = run(entry);
  EXPECT_EQ(summary.restoredCount, 0);
  EXPECT_EQ(summary.skippedPaths.size(), 2u);
  EXPECT_EQ(lastJob().outcome->kind, WorkCenter::Job::Outcome::Kind::failed);
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 2);
}

TEST_F(PutBackTest, OverlappingRunsOfOneEntryPutEachItemBackOnce) {
  const Uuid entry = reclaim({{"a.txt", "Caches"}, {"b.txt", "Logs"}, {"c.txt", "Logs"}});
  std::vector<PutBackSummary> summaries;
  std::vector<bool> busyWhenDone;
  auto record = [&](const PutBackSummary& summary) {
    summaries.push_back(summary);
    busyWhenDone.push_back(PutBackQueue::of(center).isPuttingBack(entry));
  };
  int changes = 0;
  journal.addObserver([&] { ++changes; });
  // A group, the whole entry and the whole entry again, asked for at once.
  putBack(journal, entry, std::string("Logs"), record, center, trash, home, workers);
  putBack(journal, entry, std::nullopt, record, center, trash, home, workers);
  putBack(journal, entry, std::nullopt, record, center, trash, home, workers);
  EXPECT_TRUE(PutBackQueue::of(center).isPuttingBack(entry));
  QEventLoop loop;
  while (summaries.size() < 3) loop.processEvents(QEventLoop::WaitForMoreEvents);

  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(summaries[0].restoredPaths, (std::set<std::string>{tree.path("home/b.txt"), tree.path("home/c.txt")}));
  EXPECT_EQ(summaries[1].restoredPaths, (std::set<std::string>{tree.path("home/a.txt")}));
  EXPECT_EQ(summaries[2], PutBackSummary{});  // nothing was left, and nothing "stayed in the Trash"
  for (const PutBackSummary& summary : summaries) EXPECT_TRUE(summary.skippedPaths.empty());
  EXPECT_EQ(busyWhenDone, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(PutBackQueue::of(center).isPuttingBack(entry));
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 0);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) EXPECT_EQ(test::readFile(tree.path("home/") + name), name);
  // Two jobs: the third run had nothing to do and said nothing failed.
  ASSERT_EQ(center.jobs().size(), 2u);
  EXPECT_EQ(center.jobs()[0].title, "Put back 2 items");
  EXPECT_EQ(center.jobs()[1].title, "Put back 1 item");
  EXPECT_GT(changes, 0);
}

// The app quits while a run works: its work center (and the run's job with
// it) goes first. What came back stays back and nothing lands: the journal
// still holds the items as in the Trash, and the next start's run finds them
// already back.
TEST_F(PutBackTest, AQuitMidRunLosesNothing) {
  const Uuid entry = reclaim({{"a.txt", "g"}, {"b.txt", "g"}});
  bool landed = false;
  {
    WorkCenter leaving;
    putBack(
        journal, entry, std::nullopt, [&](const PutBackSummary&) { landed = true; }, leaving, trash, home, workers);
    ASSERT_EQ(leaving.jobs().size(), 1u);
  }
  workers.finishAll();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(landed);
  for (const char* name : {"a.txt", "b.txt"}) EXPECT_EQ(test::readFile(tree.path("home/") + name), name);
  EXPECT_EQ(journal.entry(entry)->remainingCount(), 2);
}

// Put Back with the disk refusing the journal's write (its folder made
// read-only): the job says the record could not be saved, and the journal
// writes it once it can, without another change.
TEST_F(PutBackTest, ARecordThatCannotBeSavedIsSaidAndWrittenLater) {
  if (::geteuid() != 0) GTEST_SKIP() << "making the journal's folder read-only takes a bind mount, which needs root";
  journal.retryAfter = std::chrono::milliseconds(20);
  ownJournalOnMainThread(journal);
  const Uuid entry = reclaim({{"a.txt", "g"}});
  journal.flush();
  const std::string folder = tree.path("support");
  test::ScopedBindMount bind(folder, folder);
  ASSERT_TRUE(bind.mounted()) << bind.whyNot();
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  const PutBackSummary summary = run(entry);
  EXPECT_EQ(summary.restoredCount, 1);
  EXPECT_EQ(test::readFile(tree.path("home/a.txt")), "a.txt");
  ASSERT_TRUE(journal.lastSaveError());
  ASSERT_TRUE(lastJob().outcome);
  EXPECT_EQ(lastJob().outcome->kind, WorkCenter::Job::Outcome::Kind::stopped);
  EXPECT_EQ(lastJob().outcome->line.toStdString(), "Put back 1 item · " + formatByteCount(1000) +
                                                       " where it was. The record of it couldn’t be saved (" +
                                                       *journal.lastSaveError() + "); Brindlemoor keeps trying.");
  ReclaimJournal before(journal.filePath());
  before.load();
  EXPECT_FALSE(before.entry(entry)->items[0].restored);

  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_TRUE(test::waitUntil([&] { return !journal.lastSaveError(); }));
  ReclaimJournal after(journal.filePath());
  after.load();
  EXPECT_TRUE(after.entry(entry)->items[0].restored);
}

// The journal's folder read-only since the start: the writer's lock was
// never taken, and each try of the save takes it again, so the job's "keeps
// trying" is true: once the folder takes files, the record is written.
TEST_F(PutBackTest, AJournalReadOnlySinceItsStartKeepsTryingAndWritesOnceItCan) {
  if (::geteuid() != 0) GTEST_SKIP() << "making the journal's folder read-only takes a bind mount, which needs root";
  const Uuid entry = reclaim({{"a.txt", "g"}});
  journal.flush();
  const std::string folder = tree.dir("state");
  tree.file("state/journal.json", test::readFile(*journal.filePath()));
  test::ScopedBindMount bind(folder, folder);
  ASSERT_TRUE(bind.mounted()) << bind.whyNot();
  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  ReclaimJournal readOnly(folder + "/journal.json");
  readOnly.retryAfter = std::chrono::milliseconds(20);
  readOnly.load();
  ASSERT_TRUE(readOnly.writerRefusal());
  ownJournalOnMainThread(readOnly);

  bool finished = false;
  putBack(
      readOnly, entry, std::nullopt, [&](const PutBackSummary&) { finished = true; }, center, trash, home, workers);
  ASSERT_TRUE(test::waitUntil([&] { return finished; }));
  EXPECT_EQ(test::readFile(tree.path("home/a.txt")), "a.txt");
  ASSERT_TRUE(lastJob().outcome);
  EXPECT_EQ(lastJob().outcome->kind, WorkCenter::Job::Outcome::Kind::stopped);
  const std::string line = lastJob().outcome->line.toStdString();
  EXPECT_NE(line.find("journal.lock cannot be made: its folder is read-only"), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with("Brindlemoor keeps trying.")) << line;

  ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_TRUE(test::waitUntil([&] { return !readOnly.lastSaveError(); }));
  readOnly.flush();
  ReclaimJournal after(folder + "/journal.json");
  after.load();
  EXPECT_TRUE(after.entry(entry)->items[0].restored);
}

// The Trash swapped for a link after the move: nothing goes back, and the
// closing line says why, not that the Trash may have been emptied.
TEST_F(PutBackTest, TheClosingLineSaysWhyNothingWentBack) {
  const Uuid entry = reclaim({{"a.txt", "g"}, {"b.txt", "g"}});
  ASSERT_EQ(::rename(tree.path("data/Trash").c_str(), tree.path("data/Elsewhere").c_str()), 0);
  tree.symlink(tree.path("data/Elsewhere"), "data/Trash");
  const PutBackSummary summary = run(entry);
  EXPECT_EQ(summary.restoredCount, 0);
  ASSERT_EQ(summary.skippedReasons.size(), 2u);
  EXPECT_EQ(summary.skippedReasons[0].kind, PutBackReason::Kind::trashPlaceLinked);
  EXPECT_EQ(lastJob().outcome,
            WorkCenter::Job::Outcome::failed("Nothing could go back — a folder of the Trash is a symbolic link."));
  EXPECT_FALSE(test::pathExists(tree.path("home/a.txt")));
}

TEST(PutBackWordsTest, AnUnsavedRecordIsNeverAPlainSuccess) {
  PutBackSummary summary;
  summary.restoredCount = 2;
  summary.restoredBytes = 2048;
  using Outcome = WorkCenter::Job::Outcome;
  EXPECT_EQ(putBackOutcome(summary, std::nullopt), Outcome::done("Put back 2 items · 2.0 KB where they were."));
  EXPECT_EQ(putBackOutcome(summary, std::string("Saving /s/journal.json: No space left on device")),
            Outcome::stopped("Put back 2 items · 2.0 KB where they were. The record of it couldn’t be saved (Saving "
                             "/s/journal.json: No space left on device); Brindlemoor keeps trying."));
  // A journal that never writes again says so.
  EXPECT_EQ(putBackOutcome(summary, std::string("journal.json changed since it was read"), false),
            Outcome::stopped("Put back 2 items · 2.0 KB where they were. The record of it couldn’t be saved "
                             "(journal.json changed since it was read), and this Brindlemoor won’t write it; the "
                             "items are back all the same."));
}

// The closing line words each count in its own number.
TEST(PutBackWordsTest, OutcomeLinesPickTheirForm) {
  const auto summary = [](int64_t restored, int64_t alreadyBack, size_t skipped) {
    PutBackSummary value;
    value.restoredCount = restored;
    value.restoredBytes = 2048;
    value.alreadyBackCount = alreadyBack;
    value.skippedPaths.assign(skipped, "/h/x");
    return value;
  };
  using Outcome = WorkCenter::Job::Outcome;
  const std::pair<PutBackSummary, Outcome> cases[] = {
      {summary(1, 0, 0), Outcome::done("Put back 1 item · 2.0 KB where it was.")},
      {summary(3, 0, 0), Outcome::done("Put back 3 items · 2.0 KB where they were.")},
      {summary(2, 1, 0), Outcome::done("Put back 2 items · 2.0 KB where they were; 1 was already back.")},
      {summary(1, 2, 0), Outcome::done("Put back 1 item · 2.0 KB where it was; 2 were already back.")},
      {summary(1, 0, 2), Outcome::stopped("Put back 1 item · 2.0 KB; 2 couldn’t — see Activity.")},
      {summary(0, 2, 0), Outcome::done("2 items were already back where they were.")},
      {summary(0, 1, 1), Outcome::stopped("1 item was already back where it was; 1 couldn’t — see Activity.")},
      {summary(0, 0, 1), Outcome::failed("Nothing could go back — the Trash may have been emptied.")},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(putBackOutcome(value), expected) << expected.line.toStdString();

  // Nothing back: the reasons the items gave, each kind once.
  using Kind = PutBackReason::Kind;
  const std::pair<std::vector<PutBackReason>, const char*> reasons[] = {
      {{Kind::goneFromTrash, Kind::emptied}, "Nothing could go back — the Trash may have been emptied."},
      {{Kind::nameTaken, Kind::nameTaken}, "Nothing could go back — items of the same names are already there."},
      {{Kind::wayBackLinked, {Kind::systemError, ENOSPC}},
       "Nothing could go back — a folder on the way back is a symbolic link; Linux reported: No space left on "
       "device."},
      {{Kind::outsideHome, Kind::personal},
       "Nothing could go back — Brindlemoor puts nothing back where they were recorded."},
      {{{Kind::wayBackMoved, EEXIST, "/tmp/out/a"}, {Kind::wayBackMoved}},
       "Nothing could go back — a folder on the way back was moved meanwhile, and what went into it could not "
       "return to the Trash — see Activity for where it lies; a folder on the way back was moved meanwhile."},
      {{{Kind::leftElsewhere, 0, "/tmp/out/a"}},
       "Nothing could go back — an earlier Put Back could not return them to the Trash — see Activity for where "
       "they lie."},
  };
  for (const auto& [why, line] : reasons) {
    PutBackSummary value = summary(0, 0, why.size());
    value.skippedReasons = why;
    EXPECT_EQ(putBackOutcome(value), Outcome::failed(line)) << line;
  }

  // What left the Trash without getting back, counted apart.
  EXPECT_EQ(leftOutsideSentence({Kind::nameTaken}), QString());
  EXPECT_EQ(leftOutsideSentence({{Kind::wayBackMoved, EEXIST, "/tmp/a"}, Kind::nameTaken}),
            "1 item left the Trash but could not go back — see Activity for where it lies.");
  EXPECT_EQ(leftOutsideSentence({{Kind::wayBackMoved, EEXIST, "/tmp/a"}, {Kind::leftElsewhere, 0, "/tmp/b"}}),
            "2 items left the Trash but could not go back — see Activity for where they lie.");
}

}  // namespace
}  // namespace bm
