/*
 * Drives a work center through the life of its jobs and checks the job list, the signals, the
 * taskbar badge and the notifications that follow. The fixture stands in for everything the center
 * asks of its surroundings, so no test has to wait. Time moves when a test assigns now, and a
 * timer runs when the test calls fire with its delay: 10 seconds dismisses a finished job, 15 asks
 * about notifications. The two are independent, so moving the clock fires nothing.
 */
#include <gtest/gtest.h>

#include "jobs/qt/WorkCenter.h"
#include "vault/FakeNotifier.h"

namespace bm {
namespace {

using Outcome = WorkCenter::Job::Outcome;

// Counts the emissions of one signal.
struct SignalCounter {
  template <typename Signal>
  SignalCounter(WorkCenter* center, Signal signal) {
    // The lambda holds this object's address, so a counter must stay where it was built; a copy
    // would leave the connection counting into the old one.
    connection = QObject::connect(center, signal, [this] { ++emitted; });
  }
  // The center outlives the counters, which are locals of a test or an inner block. Without the
  // disconnect a later emission would write to a dead counter.
  ~SignalCounter() { QObject::disconnect(connection); }
  int count() const { return emitted; }
  int emitted = 0;
  QMetaObject::Connection connection;
};

// A taskbar that keeps every badge it was given.
struct FakeTaskbar final : TaskbarEntry {
  std::vector<Badge> shown;
  void show(const Badge& badge) override { shown.push_back(badge); }
};

// A work center whose clock, timers, application state and taskbar the test
// drives by hand.
class WorkCenterTest : public ::testing::Test {
 protected:
  struct Timer {
    std::chrono::milliseconds delay;
    std::function<void()> task;
  };

  WorkCenterTest() {
    WorkCenter::Environment env;
    // The lambdas read the fixture's members at each call, so a test changes the clock or the
    // application state by plain assignment, even after the center exists.
    env.now = [this] { return now; };
    env.schedule = [this](std::chrono::milliseconds delay, QObject*, std::function<void()> task) {
      timers.push_back({delay, std::move(task)});
    };
    env.isBrindlemoorApplication = [this] { return brindlemoorApplication; };
    env.applicationExists = [] { return true; };
    env.isApplicationActive = [this] { return active; };
    env.notifier = [this]() -> Notifier& { return notifier; };
    center = std::make_unique<WorkCenter>(env);
    center->setTaskbar(taskbar);
  }

  // Runs the timers of the given delay that are due, in order.
  void fire(std::chrono::milliseconds delay) {
    std::vector<Timer> due;
    std::vector<Timer> rest;
    // The split is complete before a task runs, because a task may push to timers; what it adds
    // waits for the next call.
    for (Timer& t : timers) (t.delay == delay ? due : rest).push_back(std::move(t));
    timers = std::move(rest);
    for (Timer& t : due) t.task();
  }

  const WorkCenter::Job& job(const Uuid& id) {
    // The result refers into the center's own list, so look the job up again after a change rather
    // than keep the reference.
    for (const auto& j : center->jobs())
      if (j.id == id) return j;
    throw std::runtime_error("no such job");
  }

  Date now = Date::fromSeconds(1000);
  bool brindlemoorApplication = true;
  bool active = false;
  std::vector<Timer> timers;
  std::shared_ptr<FakeTaskbar> taskbar = std::make_shared<FakeTaskbar>();
  test::FakeNotifier notifier;
  // Declared last and so destroyed first, while the notifier and the other members its lambdas
  // reach are still there.
  std::unique_ptr<WorkCenter> center;
};

TEST_F(WorkCenterTest, StartAppendsARunningJob) {
  SignalCounter changed(center.get(), &WorkCenter::jobsChanged);
  bool stopped = false;
  const Uuid id =
      center->start("Emptying the Trash", QString("Sweep"), "Starting…", BMSection::activity, [&] { stopped = true; });
  EXPECT_EQ(changed.count(), 1);
  const auto& j = job(id);
  EXPECT_EQ(j.title, "Emptying the Trash");
  EXPECT_EQ(j.context, QString("Sweep"));
  EXPECT_EQ(j.detail, "Starting…");
  EXPECT_FALSE(j.fraction);
  EXPECT_EQ(j.startedAt, now);
  EXPECT_EQ(j.origin, BMSection::activity);
  EXPECT_TRUE(j.canStop);
  EXPECT_FALSE(j.stopping);
  EXPECT_FALSE(j.outcome);
  EXPECT_EQ(center->dockLabel(), "…");
  EXPECT_FALSE(stopped);

  const Uuid plain = center->start("Scanning", std::nullopt, "");
  EXPECT_FALSE(job(plain).canStop);
  EXPECT_EQ(center->currentJob()->id, id);
}

TEST_F(WorkCenterTest, UpdateClampsAndIgnoresFinishedJobs) {
  const Uuid id = center->start("Job", std::nullopt, "a");
  // An argument of nullopt leaves its field alone. A fraction is held between 0 and 1, so 1.7
  // becomes 1.0 and -3.0 becomes 0.0.
  center->update(id, std::nullopt, QString("b"), 1.7);
  EXPECT_EQ(job(id).detail, "b");
  EXPECT_EQ(job(id).fraction, 1.0);
  center->update(id, std::nullopt, std::nullopt, -3.0);
  EXPECT_EQ(job(id).fraction, 0.0);
  center->update(id, std::nullopt, std::nullopt, std::nan(""));
  EXPECT_EQ(job(id).fraction, 0.0);
  // Clearing a fraction needs this special value, since nullopt already means no change.
  center->update(id, std::nullopt, std::nullopt, WorkCenter::indeterminate);
  EXPECT_FALSE(job(id).fraction);
  center->update(id, QString("Renamed"));
  EXPECT_EQ(job(id).title, "Renamed");
  {
    SignalCounter same(center.get(), &WorkCenter::jobsChanged);
    center->update(id, QString("Renamed"), QString("b"), WorkCenter::indeterminate);
    EXPECT_EQ(same.count(), 0);  // nothing changed, nothing reported
  }
  EXPECT_FALSE(job(id).fraction);  // not given: left alone

  center->finish(id, Outcome::done("Done."));
  // After the finish an update changes neither the job nor the badge and sends no signal. An
  // unknown id is ignored in the same way.
  const size_t badgesBefore = taskbar->shown.size();
  SignalCounter changed(center.get(), &WorkCenter::jobsChanged);
  center->update(id, QString("Late"), QString("late"), 0.5);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(job(id).detail, "b");
  EXPECT_EQ(taskbar->shown.size(), badgesBefore);
  center->update(Uuid::random(), QString("x"));
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(WorkCenterTest, BadgeFollowsRunningJobs) {
  using Badge = TaskbarEntry::Badge;
  EXPECT_TRUE(center->dockLabel().isNull());
  EXPECT_TRUE(taskbar->shown.empty());
  const Uuid a = center->start("A", std::nullopt, "");
  EXPECT_EQ(taskbar->shown.back(), (Badge{std::nullopt, 1}));  // one job without a fraction: counted
  struct Case {
    double fraction;
    const char* label;
    double progress;
  };
  // Percentages are cut, not rounded: 0.999 gives 99. The product 0.57 * 100 falls just short of
  // 57 in binary floating point and so gives 56. The progress bar takes the cut value too, 0.56,
  // which keeps it in step with the label.
  for (const Case& c : {Case{0.25, "25%", 0.25}, Case{0.999, "99%", 0.99}, Case{0.57, "56%", 0.56}, Case{0, "0%", 0}}) {
    center->update(a, std::nullopt, std::nullopt, c.fraction);
    EXPECT_EQ(center->dockLabel(), c.label);
    EXPECT_EQ(taskbar->shown.back(), (Badge{c.progress, std::nullopt})) << c.label;
  }
  // The same label again touches the taskbar no more.
  const size_t touched = taskbar->shown.size();
  // The last case left the label at "0%", and 0.004 is 0.4 percent, cut to 0 again.
  center->update(a, std::nullopt, std::nullopt, 0.004);
  center->refreshDockBadge();
  center->refreshDockBadge();
  EXPECT_EQ(taskbar->shown.size(), touched);

  const Uuid b = center->start("B", std::nullopt, "");
  center->update(b, std::nullopt, std::nullopt, 0.5);
  EXPECT_EQ(center->dockLabel(), "…");
  EXPECT_EQ(taskbar->shown.back(), (Badge{std::nullopt, 2}));  // several: how many, whatever their fractions
  const size_t two = taskbar->shown.size();
  center->update(a, std::nullopt, std::nullopt, 0.7);
  EXPECT_EQ(taskbar->shown.size(), two);
  // A third job leaves the label as it is but not the count.
  const Uuid c = center->start("C", std::nullopt, "");
  EXPECT_EQ(center->dockLabel(), "…");
  EXPECT_EQ(taskbar->shown.back(), (Badge{std::nullopt, 3}));
  center->remove(c);
  // With c removed and a finished, b runs alone, so its fraction of 0.5 returns to the label.
  center->finish(a, Outcome::done("x"));
  EXPECT_EQ(center->dockLabel(), "50%");
  EXPECT_EQ(taskbar->shown.back(), (Badge{0.5, std::nullopt}));
  center->remove(b);
  EXPECT_TRUE(center->dockLabel().isNull());
  EXPECT_EQ(taskbar->shown.back(), Badge{});  // both hidden

  // A taskbar handed later is shown what runs at once, and nothing when
  // nothing runs.
  auto later = std::make_shared<FakeTaskbar>();
  center->setTaskbar(later);
  EXPECT_TRUE(later->shown.empty());
  center->start("D", std::nullopt, "");
  auto another = std::make_shared<FakeTaskbar>();
  center->setTaskbar(another);
  EXPECT_EQ(another->shown, (std::vector<Badge>{{std::nullopt, 1}}));
}

TEST_F(WorkCenterTest, FinishKeepsTheFirstOutcomeAndDismissesLater) {
  now = Date::fromSeconds(1000);
  const Uuid id = center->start("Long", QString("Sweep"), "");
  center->update(id, std::nullopt, std::nullopt, 0.3);
  // 6 seconds is past the 5 second limit and the application is not active, so the first finish
  // posts a notification; the second must not post another.
  now = now.addingSeconds(6);
  center->finish(id, Outcome::stopped("Stopped."));
  center->finish(id, Outcome::done("Done."));
  EXPECT_EQ(job(id).outcome, Outcome::stopped("Stopped."));
  EXPECT_EQ(job(id).fraction, 1.0);
  ASSERT_EQ(notifier.posted.size(), 1u);
  EXPECT_EQ(notifier.posted[0].identifier, "work-" + id.uuidString());
  EXPECT_EQ(notifier.posted[0].title, "Long");
  EXPECT_EQ(notifier.posted[0].body, "Sweep\nStopped.");

  EXPECT_EQ(center->currentJob()->id, id);  // only finished jobs: the last one
  fire(std::chrono::seconds(10));
  EXPECT_TRUE(center->jobs().empty());
  EXPECT_FALSE(center->currentJob());
}

TEST_F(WorkCenterTest, NotificationOnlyForLongJobsInTheBackground) {
  // Each block spoils one condition and keeps the others met: the duration, being in the
  // background, an available notifier, and running as the application.
  const Uuid quick = center->start("Quick", std::nullopt, "");
  now = now.addingSeconds(5);  // exactly 5 seconds: not long
  center->finish(quick, Outcome::done("ok"));
  EXPECT_TRUE(notifier.posted.empty());

  const Uuid whileActive = center->start("Active", std::nullopt, "");
  now = now.addingSeconds(60);
  active = true;
  center->finish(whileActive, Outcome::done("ok"));
  EXPECT_TRUE(notifier.posted.empty());

  active = false;
  notifier.isAvailable = false;
  const Uuid noService = center->start("No service", std::nullopt, "");
  now = now.addingSeconds(60);
  center->finish(noService, Outcome::failed("no"));
  EXPECT_TRUE(notifier.posted.empty());

  notifier.isAvailable = true;
  brindlemoorApplication = false;
  const Uuid notApp = center->start("Tool", std::nullopt, "");
  now = now.addingSeconds(60);
  center->finish(notApp, Outcome::done("ok"));
  EXPECT_TRUE(notifier.posted.empty());
}

TEST_F(WorkCenterTest, StopCallsTheHandlerOnce) {
  int calls = 0;
  const Uuid id = center->start("Moving", std::nullopt, "Moving 3 items", std::nullopt, [&] { ++calls; });
  // This handler only counts and doesn't finish the job, which therefore stays in the list marked
  // as stopping. A second request must not reach the handler.
  center->stop(id);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(job(id).stopping);
  EXPECT_EQ(job(id).detail, "Stopping after this step…");
  center->stop(id);
  EXPECT_EQ(calls, 1);

  const Uuid noHandler = center->start("Plain", std::nullopt, "as is");
  center->stop(noHandler);
  EXPECT_FALSE(job(noHandler).stopping);
  EXPECT_EQ(job(noHandler).detail, "as is");
}

TEST_F(WorkCenterTest, AHandlerMayFinishItsJobAtOnce) {
  // Declared before the call because the handler captures it by reference and reads it only when
  // stop runs, by which time start has assigned it.
  Uuid id;
  id = center->start("Moving", std::nullopt, "", std::nullopt,
                     [&] { center->finish(id, Outcome::stopped("Stopped; the rest wasn't moved.")); });
  // Here finish runs inside stop, and the outcome it sets has to survive whatever stop does around
  // the handler.
  center->stop(id);
  EXPECT_EQ(job(id).outcome, Outcome::stopped("Stopped; the rest wasn't moved."));
  EXPECT_FALSE(job(id).canStop && job(id).isRunning());
}

TEST_F(WorkCenterTest, DismissAndRemove) {
  const Uuid running = center->start("Running", std::nullopt, "");
  SignalCounter changed(center.get(), &WorkCenter::jobsChanged);
  // A running job can't be dismissed, but remove takes it out all the same, and its handler is
  // then out of reach of stop.
  center->dismiss(running);
  EXPECT_EQ(center->jobs().size(), 1u);
  EXPECT_EQ(changed.count(), 0);

  center->finish(running, Outcome::done("ok"));
  center->dismiss(running);
  EXPECT_TRUE(center->jobs().empty());
  fire(std::chrono::seconds(10));  // the later dismissal finds nothing
  EXPECT_TRUE(center->jobs().empty());

  int calls = 0;
  const Uuid abandoned = center->start("Scan", std::nullopt, "", std::nullopt, [&] { ++calls; });
  center->remove(abandoned);
  EXPECT_TRUE(center->jobs().empty());
  center->stop(abandoned);
  EXPECT_EQ(calls, 0);
}

TEST_F(WorkCenterTest, AsksOnceWhenAJobRunsLong) {
  SignalCounter asked(center.get(), &WorkCenter::askedToNotifyChanged);
  const Uuid brief = center->start("Brief", std::nullopt, "");
  center->finish(brief, Outcome::done("ok"));
  fire(std::chrono::seconds(15));
  EXPECT_FALSE(center->askedToNotify());

  const Uuid first = center->start("Long", std::nullopt, "");
  center->start("Long too", std::nullopt, "");
  fire(std::chrono::seconds(15));
  EXPECT_TRUE(center->askedToNotify());
  EXPECT_EQ(asked.count(), 1);
  center->start("Later", std::nullopt, "");
  // The 10 second dismissal of the brief job is still queued, so the check looks for the delay and
  // not for an empty list. Once the center has asked, a new job sets no such timer.
  EXPECT_TRUE(timers.empty() || std::none_of(timers.begin(), timers.end(),
                                             [](const Timer& t) { return t.delay == std::chrono::seconds(15); }));
  (void)first;
}

TEST_F(WorkCenterTest, TimeLeft) {
  WorkCenter::Job j;
  j.startedAt = Date::fromSeconds(0);
  auto eta = [&](std::optional<double> fraction, double elapsed) {
    j.fraction = fraction;
    return j.etaText(Date::fromSeconds(elapsed)).value_or("none");
  };
  // Time left is elapsed * (1 - fraction) / fraction: half done after 90 seconds leaves 90 more,
  // or 1.5 minutes, rounded up to 2.
  EXPECT_EQ(eta(0.5, 90), "About 2 min left");
  EXPECT_EQ(eta(0.5, 30), "Under a minute left");
  // There is no estimate while the fraction or the elapsed time is too small to go by, here 2% or
  // 5 seconds, nor for an unknown or full fraction.
  EXPECT_EQ(eta(0.02, 600), "none");
  EXPECT_EQ(eta(0.5, 5), "none");
  EXPECT_EQ(eta(std::nullopt, 600), "none");
  EXPECT_EQ(eta(1, 600), "none");
  // Hours come from the unrounded time: 5341 seconds is 1.48 hours and gives 1, where the rounded
  // 90 minutes would be 1.5 and give 2.
  EXPECT_EQ(eta(0.5, 5341), "About 1 h left");  // 89.02 minutes round up to 90
  EXPECT_EQ(eta(0.5, 9000), "About 3 h left");  // 2.5 hours, half away from zero
  EXPECT_EQ(eta(0.5, 5340), "About 89 min left");
  j.fraction = 0.5;
  j.outcome = Outcome::done("x");
  EXPECT_FALSE(j.etaText(Date::fromSeconds(600)));
}

}  // namespace
}  // namespace bm
