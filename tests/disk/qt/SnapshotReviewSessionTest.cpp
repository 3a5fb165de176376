/*
 * Drives the review session and the snapshots model that owns it with a scripted runner, so no
 * real snapper is called. A test queues the runner's answers, ticks and confirms snapshots, and
 * starts a run; the work goes to a pool thread, and the test waits for the session or the model to
 * show the result. The work center is checked alongside, since a run has one row there from start
 * to closing line. Later tests refresh the model itself, to see which tool it settles on and which
 * listing it keeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "disk/FakeSnapshotRunner.h"
#include "disk/qt/LocalSnapshotsModel.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "support/WaitUntil.h"
#include "vault/FakeNotifier.h"

namespace bm {
namespace {

using Stage = SnapshotReviewSession::Stage;

LocalSnapshot snapshot(const std::string& number) {
  return test::listedSnapshot(number);
}

// As text these sort the other way round, "12" before "14". A std::set of ticks therefore begins
// with s3, which lets the tests tell the model's order from the set's.
const std::string s1 = "14";
const std::string s2 = "13";
const std::string s3 = "12";

// The returned runner holds the pool by reference, so the pool has to outlive every model given
// it.
BMJob::Runner on(WorkerPool& workers) {
  return [&workers](std::function<void()> work) { workers.submit(std::move(work)); };
}

class SnapshotReviewSessionTest : public ::testing::Test {
 protected:
  // The center gets a fixed clock and a schedule that drops its work, so nothing the center puts
  // off for later runs during a test.
  SnapshotReviewSessionTest() {
    WorkCenter::Environment env;
    env.now = [] { return Date::fromSeconds(1000); };
    env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
    env.isBrindlemoorApplication = [] { return false; };
    env.applicationExists = [] { return true; };
    env.isApplicationActive = [] { return true; };
    env.notifier = [this]() -> Notifier& { return notifier; };
    center = std::make_unique<WorkCenter>(env);
    model = std::make_unique<LocalSnapshotsModel>(runner, *center, on(workers));
    model->setSnapshots({snapshot(s1), snapshot(s2), snapshot(s3)});
  }

  SnapshotReviewSession& session() { return model->session(); }

  // Takes the session through what startDeletion() asks for: ticks, the confirming stage and the
  // acknowledgement. It starts nothing itself, so a test can still change the list or script the
  // runner afterwards.
  void confirm(std::set<std::string> ticked) {
    session().setSelection(std::move(ticked));
    session().askToConfirm(model->snapshots());
    session().setAcknowledged(true);
  }

  // Members are destroyed in reverse order: the model goes first, while the pool and the center it
  // refers to still exist, and the notifier outlives the center that reaches it through a
  // reference.
  test::FakeNotifier notifier;
  std::unique_ptr<WorkCenter> center;
  std::shared_ptr<test::FakeRunner> runner = std::make_shared<test::FakeRunner>();
  WorkerPool workers;
  std::unique_ptr<LocalSnapshotsModel> model;
};

TEST_F(SnapshotReviewSessionTest, ARunDeletesConsentedSnapshotsAsOneJob) {
  // The answers are used in order: one for each of the two deletions, then the listing read
  // afterwards. That listing has just s3, which confirms that s1 and s2 are gone.
  runner->add(0, "");
  runner->add(0, "");
  runner->add(0, test::listingOf({s3}));
  confirm({s1, s2});
  model->startDeletion();
  // Nothing is waited for here, so the stage, the progress and the row must be in place when
  // startDeletion() returns.
  EXPECT_EQ(session().stage(), Stage::deleting);
  ASSERT_TRUE(session().progress());
  EXPECT_EQ(session().progress()->total, 2);
  // Deletion follows the model's order, not the set's: the set {"14", "13"} begins with s2, yet s1
  // goes first.
  EXPECT_EQ(session().progress()->current, s1);
  ASSERT_EQ(center->jobs().size(), 1u);
  EXPECT_EQ(center->jobs()[0].title, "Deleting 2 snapshots");
  EXPECT_TRUE(center->jobs()[0].canStop);

  ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::done; }));
  ASSERT_TRUE(session().outcome());
  EXPECT_EQ(session().outcome()->deleted, (std::vector<std::string>{s1, s2}));
  EXPECT_TRUE(session().selection().empty());
  EXPECT_FALSE(session().acknowledged());
  EXPECT_FALSE(session().progress());
  EXPECT_FALSE(session().job());
  EXPECT_EQ(model->snapshots(), std::vector<LocalSnapshot>{snapshot(s3)});
  ASSERT_TRUE(center->jobs()[0].outcome);
  EXPECT_EQ(center->jobs()[0].outcome->kind, WorkCenter::Job::Outcome::Kind::done);
  EXPECT_EQ(center->jobs()[0].outcome->line,
            "Deleted 2 snapshots. btrfs hands their space back over the next few minutes.");
  session().finish();
  EXPECT_EQ(session().stage(), Stage::browsing);
  EXPECT_FALSE(session().outcome());
}

// The first runner call is held at a gate, so the stop surely arrives while s1 is being deleted.
// That deletion is allowed to finish, s2 and s3 are never begun, and the list is then read again.
TEST_F(SnapshotReviewSessionTest, StopEndsTheRunAfterTheSnapshotBeingDeleted) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> first{true};
  std::atomic<bool> deleting{false};
  runner->onRun = [&] {
    // exchange() returns true for the first call alone, so the later calls, the closing listing
    // among them, pass without waiting.
    if (!first.exchange(false)) return;
    deleting = true;
    gate.wait();
  };
  // Three snapshots are ticked but one deletion is scripted, because the second answer is already
  // the listing taken after the stop.
  runner->add(0, "");
  runner->add(0, test::listingOf({s2, s3}));
  confirm({s1, s2, s3});
  model->startDeletion();
  // Without this wait the stop could come before s1 was begun, and s1 would then count as left
  // over too.
  ASSERT_TRUE(test::waitUntil([&] { return deleting.load(); }));
  session().stop();
  // The gate is still shut, so the run cannot have ended and the stopping state can be read
  // without a race.
  EXPECT_TRUE(session().stopping());
  release.set_value();
  ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::done; }));
  EXPECT_EQ(session().outcome()->deleted, std::vector<std::string>{s1});
  EXPECT_EQ(session().outcome()->stopped, (std::vector<std::string>{s2, s3}));
  EXPECT_EQ(center->jobs()[0].outcome->line, "Deleted 1 snapshot; stopped, 2 left.");
  EXPECT_FALSE(session().stopping());
  // Only the snapshots the user ticked and the run left stay ticked.
  EXPECT_EQ(session().selection(), (std::set<std::string>{s2, s3}));
  EXPECT_EQ(session().tickedAmong(model->snapshots()), (std::vector<LocalSnapshot>{snapshot(s2), snapshot(s3)}));

  // A new run starts with the stop lowered.
  session().finish();
  runner->add(0, "");
  runner->add(0, test::listingOf({s3}));
  confirm({s2});
  model->startDeletion();
  ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::done; }));
  EXPECT_EQ(session().outcome()->deleted, std::vector<std::string>{s2});
}

// The exception leaves the runner on a pool thread, yet the session must still reach done and the
// row must close as failed. An int carries no message, so the closing line falls back on "Unknown
// error".
TEST_F(SnapshotReviewSessionTest, WhatARunThrowsEndsItsRowAsAFailure) {
  runner->onRun = [] { throw 42; };  // not a std::exception: nothing below catches it
  confirm({s1});
  model->startDeletion();
  ASSERT_TRUE(test::waitUntil([&] { return session().stage() == Stage::done; }));
  ASSERT_EQ(center->jobs().size(), 1u);
  ASSERT_TRUE(center->jobs()[0].outcome);
  EXPECT_EQ(center->jobs()[0].outcome->kind, WorkCenter::Job::Outcome::Kind::failed);
  EXPECT_EQ(center->jobs()[0].outcome->line, "Nothing was deleted \u2014 Unknown error");
}

TEST_F(SnapshotReviewSessionTest, ARunsRowGoesWithItsSession) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<bool> deleting{false};
  runner->onRun = [&] {
    deleting = true;
    gate.wait();
  };
  runner->add(0, "");
  confirm({s1});
  model->startDeletion();
  ASSERT_TRUE(test::waitUntil([&] { return deleting.load(); }));
  ASSERT_EQ(center->jobs().size(), 1u);
  // The worker is still held inside the runner here. The row must go at once with the model, not
  // when the work returns.
  model.reset();
  EXPECT_TRUE(center->jobs().empty());
  // The worker has to be let go and waited for before the test ends, because the hook refers to
  // the gate and the flag on this stack.
  release.set_value();
  ASSERT_TRUE(test::waitUntil([&] { return workers.idle(); }));
}

TEST_F(SnapshotReviewSessionTest, TicksOfSnapshotsNoLongerListedStartNothing) {
  confirm({s1});
  // A new list takes away the ticks it no longer covers, even while the session is confirming.
  model->setSnapshots({snapshot(s2), snapshot(s3)});
  EXPECT_TRUE(session().selection().empty());
  session().setSelection({s1});  // a stale tick set by hand
  // The tick names no listed snapshot, so the run is refused before a row is added or the runner
  // is called, and the stage stays where it was.
  model->startDeletion();
  EXPECT_EQ(session().stage(), Stage::confirming);
  EXPECT_TRUE(center->jobs().empty());
  EXPECT_TRUE(runner->calls.empty());
  session().cancelConfirm();
  // With no tick that matches the list there is nothing to confirm, so the session stays at
  // browsing.
  session().askToConfirm(model->snapshots());
  EXPECT_EQ(session().stage(), Stage::browsing);
}

// Ticks alone do not start a run, and neither does the confirming stage without the
// acknowledgement. Cancelling withdraws the acknowledgement, so a later confirmation needs a new
// one.
TEST_F(SnapshotReviewSessionTest, NothingStartsWithoutConfirmationAndAcknowledgement) {
  session().setSelection({s1});
  model->startDeletion();
  EXPECT_EQ(session().stage(), Stage::browsing);
  session().askToConfirm(model->snapshots());
  EXPECT_EQ(session().stage(), Stage::confirming);
  model->startDeletion();
  EXPECT_EQ(session().stage(), Stage::confirming);
  EXPECT_TRUE(center->jobs().empty());
  session().setAcknowledged(true);
  session().cancelConfirm();
  EXPECT_FALSE(session().acknowledged());
  EXPECT_EQ(session().stage(), Stage::browsing);
}

TEST_F(SnapshotReviewSessionTest, ClosingLinesAndTimeLeft) {
  SnapshotDeletionOutcome outcome;
  EXPECT_EQ(SnapshotReviewSession::closingLine(outcome), "Nothing was deleted.");
  // With several failures the closing line quotes the first in the list, whatever the snapshot
  // numbers are.
  outcome.failed = {{s2, SnapperFailure::saying("first tried")}, {s1, SnapperFailure::saying("second tried")}};
  EXPECT_EQ(SnapshotReviewSession::closingLine(outcome), "Nothing was deleted — snapper said: first tried");
  // What Brindlemoor saw itself is never put in snapper's mouth.
  outcome.failed = {{s2, SnapperFailure::of(SnapperFailure::Kind::stillListed)}};
  EXPECT_EQ(SnapshotReviewSession::closingLine(outcome), "Nothing was deleted — still listed after deleting");
  // The failure of s2 is still in the outcome, but once something was deleted the line reports the
  // deletion and leaves the failure out.
  outcome.deleted = {s3};
  EXPECT_EQ(SnapshotReviewSession::closingLine(outcome),
            "Deleted 1 snapshot. btrfs hands their space back over the next few minutes.");

  // The estimate is the average time per finished snapshot times those left. Of 4 begun at 100,
  // one finished by 140 gives 40 s x 3 = 120; three finished by 190 give 90 / 3 x 1 = 30. The one
  // marked false counts as finished too. With none finished, or none left, there is no estimate.
  SnapshotReviewSession::Progress progress{4, Date::fromSeconds(100), s1, {}};
  EXPECT_FALSE(progress.estimatedRemaining(Date::fromSeconds(140)));
  progress.finished[s1] = true;
  EXPECT_DOUBLE_EQ(*progress.estimatedRemaining(Date::fromSeconds(140)), 120);
  progress.finished[s2] = true;
  progress.finished[s3] = false;
  EXPECT_DOUBLE_EQ(*progress.estimatedRemaining(Date::fromSeconds(190)), 30);
  progress.finished["x"] = true;
  EXPECT_FALSE(progress.estimatedRemaining(Date::fromSeconds(190)));
}

TEST(LocalSnapshotsModelTest, TheToolFollowsWhatTheSystemHas) {
  using Tool = LocalSnapshotsModel::Tool;
  struct Case {
    const char* name;
    bool snapper;
    std::function<void(test::FakeRunner&)> answer;
    bool timeshift;
    Tool tool;
    bool refused;
  };
  // Both snapper failures exit with 1 and are told apart by their text: an unknown config hands
  // over to timeshift, while missing permissions keep snapper as the tool and mark it as refused.
  const Case cases[] = {
      {"neither", false, {}, false, Tool::none, false},
      {"timeshift only", false, {}, true, Tool::timeshift, false},
      {"snapper without a root config, timeshift", true, [](test::FakeRunner& r) { r.add(1, "", "Unknown config.\n"); },
       true, Tool::timeshift, false},
      {"snapper lists", true, [](test::FakeRunner& r) { r.add(0, test::listingOf({s1})); }, true, Tool::snapper, false},
      {"snapper refuses this user", true, [](test::FakeRunner& r) { r.add(1, "", "No permissions.\n"); }, false,
       Tool::snapper, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto runner = std::make_shared<test::FakeRunner>();
    runner->available = c.snapper;
    if (c.answer) c.answer(*runner);
    WorkCenter center;
    WorkerPool workers;
    LocalSnapshotsModel model(runner, center, on(workers));
    // Before the first refresh the tool rests just on whether the runner is available; timeshift
    // is found by the refresh.
    const Tool before = c.snapper ? Tool::snapper : Tool::none;
    EXPECT_EQ(model.tool(), before);
    model.timeshiftProbe = [&c] { return c.timeshift; };
    int changes = 0;
    QObject::connect(&model, &LocalSnapshotsModel::toolChanged, [&] { ++changes; });
    bool landed = false;
    QObject::connect(&model, &LocalSnapshotsModel::listingApplied, [&] { landed = true; });
    model.refresh();
    ASSERT_TRUE(test::waitUntil([&] { return landed; }));
    // The signal comes once when the tool really changes: "timeshift only" goes from none to
    // timeshift and counts 1, "neither" stays at none and counts 0.
    EXPECT_EQ(changes, c.tool != before ? 1 : 0);
    EXPECT_EQ(model.tool(), c.tool);
    EXPECT_EQ(model.refused(), c.refused);
    if (!c.snapper) {
      EXPECT_TRUE(runner->calls.empty());
    }
  }
}

TEST(LocalSnapshotsModelTest, AListingLandsOrItsFailureShows) {
  auto runner = std::make_shared<test::FakeRunner>();
  runner->add(0, test::listingOf({s3, s1}));
  runner->add(1, "", "no disk");
  WorkCenter center;
  WorkerPool workers;
  LocalSnapshotsModel model(runner, center, on(workers));
  model.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return model.snapshots().size() == 2; }));
  // The listing was built from s3 and then s1, yet s1 comes first in the model.
  EXPECT_EQ(model.snapshots()[0].number, s1);
  model.refresh();
  ASSERT_TRUE(test::waitUntil([&] { return model.listError().has_value(); }));
  EXPECT_EQ(*model.listError(), SnapperFailure::saying("no disk"));
  // A failed refresh also drops the snapshots of the earlier listing, so an old list never stands
  // beside the error.
  EXPECT_TRUE(model.snapshots().empty());
}

TEST(LocalSnapshotsModelTest, OnlyTheNewestListingLands) {
  auto runner = std::make_shared<test::FakeRunner>();
  runner->add(0, test::listingOf({s3, s1}));
  runner->add(0, test::listingOf({s2}));
  std::vector<std::function<void()>> queued;  // run when the test says
  WorkCenter center;
  // Work is collected instead of run, so the test decides when each of the two refreshes is
  // carried out.
  LocalSnapshotsModel model(runner, center, [&](std::function<void()> work) { queued.push_back(std::move(work)); });
  int landed = 0;
  QObject::connect(&model, &LocalSnapshotsModel::listingApplied, [&] { ++landed; });
  model.refresh();
  model.refresh();
  ASSERT_EQ(queued.size(), 2u);
  queued[0]();  // the older listing: read, then dropped
  // Delivers whatever the older listing may have posted, so the zero below means it was dropped
  // and not merely still on its way.
  QCoreApplication::processEvents();
  EXPECT_EQ(landed, 0);
  EXPECT_TRUE(model.snapshots().empty());
  queued[1]();
  ASSERT_TRUE(test::waitUntil([&] { return landed == 1; }));
  ASSERT_EQ(model.snapshots().size(), 1u);
  EXPECT_EQ(model.snapshots()[0].number, s2);
}

}  // namespace
}  // namespace bm
