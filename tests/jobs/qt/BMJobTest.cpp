/*
 * Checks how a job runs work, lands the result on the main thread and keeps a row in the work
 * center up to date. The fixture replaces the worker pool with a list of functions, so a test
 * decides when work runs and, by sending posted events, when its landing arrives. A newer run,
 * abandon, or the loss of the job or its owner makes a run stale, and its result is dropped. Runs
 * come in three shapes: plain work, a followed call finished by another component, and a composite
 * that ends after its last sub-job has landed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <system_error>

#include "base/CleanerError.h"
#include "jobs/JobFailure.h"
#include "jobs/qt/BMJob.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "vault/FakeNotifier.h"

namespace bm {
namespace {

using Outcome = WorkCenter::Job::Outcome;

// A job whose work the test runs by hand, in order, on this thread; its
// landings arrive once the test lets the main thread's queue run.
class BMJobTest : public ::testing::Test {
 protected:
  BMJobTest() {
    WorkCenter::Environment env;
    env.now = [] { return Date::fromSeconds(1000); };
    // Drops what it is given, so nothing the center schedules for later runs during a test.
    env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
    env.isBrindlemoorApplication = [] { return false; };
    env.applicationExists = [] { return true; };
    env.isApplicationActive = [] { return true; };
    env.notifier = [this]() -> Notifier& { return notifier; };
    center = std::make_unique<WorkCenter>(env);
    // The runner stores the work instead of running it. Until a test takes it from the list, a
    // started job counts as running but has done nothing.
    job = std::make_unique<BMJob>(owner.get(), [this](std::function<void()> work) { queued.push_back(work); });
  }

  // Takes the whole list before running it, so work that is queued meanwhile waits for the next
  // call and cannot disturb the loop. Landings and progress are posted to the main thread and
  // arrive with the last line.
  void runQueued() {
    auto work = std::exchange(queued, {});
    for (auto& w : work) w();
    QCoreApplication::sendPostedEvents();
  }

  // Looks the row up anew at each check, as its state changes with the run. An unknown id throws,
  // which fails the test instead of reading a missing row.
  const WorkCenter::Job& row(const Uuid& id) {
    for (const auto& j : center->jobs())
      if (j.id == id) return j;
    throw std::runtime_error("no such row");
  }

  // Members are destroyed in reverse order: the job goes before the owner and the center it was
  // given pointers to, and the notifier, which the center reaches by reference, goes last.
  test::FakeNotifier notifier;
  std::unique_ptr<WorkCenter> center;
  std::unique_ptr<QObject> owner = std::make_unique<QObject>();
  std::vector<std::function<void()>> queued;
  std::unique_ptr<BMJob> job;
  std::vector<BMJob::Result<int>> landed;

  static BMJobRow measuringRow() {
    BMJobRow row;
    row.title = "Measuring";
    row.detail = "Starting…";
    return row;
  }

  // A landing that stores each result, so tests can check both its content and how many arrived.
  std::function<void(BMJob::Result<int>)> keep() {
    return [this](BMJob::Result<int> result) { landed.push_back(std::move(result)); };
  }
};

// What work threw becomes a record the model can word; the text stays as
// it was for those that read it.
TEST(BMJobOutcomeTest, WhatWasThrownBecomesARecord) {
  using Kind = JobFailure::Kind;
  // The record holds kind, code, path and text. A code of the generic category is kept as a number
  // with its text left empty, and a file system error adds its first path. A future error belongs
  // to another category, where the number means nothing as an errno, so the record has code 0 and
  // carries the text.
  const struct {
    const char* name;
    std::function<int()> work;
    JobFailure failure;
    std::string error;
  } cases[] = {
      {"system error",
       []() -> int { throw std::system_error(ENOENT, std::generic_category(), "Reading the extents of a"); },
       {Kind::systemError, ENOENT, {}, {}},
       std::system_error(ENOENT, std::generic_category(), "Reading the extents of a").what()},
      {"file system error",
       []() -> int {
         throw std::filesystem::filesystem_error("Listing", "/home/a/b",
                                                 std::error_code(EACCES, std::generic_category()));
       },
       {Kind::systemError, EACCES, "/home/a/b", {}},
       std::filesystem::filesystem_error("Listing", "/home/a/b", std::error_code(EACCES, std::generic_category()))
           .what()},
      {"error of another category",
       []() -> int { throw std::system_error(std::make_error_code(std::future_errc::no_state)); },
       {Kind::other, 0, {}, std::system_error(std::make_error_code(std::future_errc::no_state)).what()},
       std::system_error(std::make_error_code(std::future_errc::no_state)).what()},
      {"cancellation",
       []() -> int { throw CleanerError::operationCancelled(); },
       {Kind::cancelled, 0, {}, {}},
       "Operation cancelled"},
      {"core error",
       []() -> int { throw CleanerError::accessDenied("No entry"); },
       {Kind::other, 0, {}, "No entry"},
       "No entry"},
      {"other error", []() -> int { throw std::runtime_error("gone"); }, {Kind::other, 0, {}, "gone"}, "gone"},
      {"not an exception", []() -> int { throw 7; }, {Kind::other, 0, {}, {}}, "Unknown error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs the work at once on this thread and turns what it throws into an outcome, so no job,
    // queue or event loop is needed.
    const BMJob::Outcome<int> outcome = BMJob::outcomeOf<int>(c.work);
    // The value must be empty after a throw; a default value of 0 could not be told from a real
    // result.
    EXPECT_FALSE(outcome.value);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.failure, c.failure);
  }
  // The other side of the rule: with a value there is neither error text nor a failure record.
  const BMJob::Outcome<int> done = BMJob::outcomeOf<int>([] { return 4; });
  EXPECT_EQ(done.value, 4);
  EXPECT_EQ(done.error, "");
  EXPECT_FALSE(done.failure);
}

// A landing that takes a record gets the record of what its sub-job threw.
TEST_F(BMJobTest, ASubjobLandingMayTakeTheRecordOfWhatWasThrown) {
  std::vector<JobFailure> failures;
  job->startComposite(
      [&](const BMJob::Context& run) {
        // The parameters of the landing decide what it is given: this one takes a JobFailure,
        // while those in the composite tests take the error text.
        run.subjob<int>([]() -> int { throw std::system_error(EIO, std::generic_category()); },
                        [&](std::optional<int> value, JobFailure failure) {
                          EXPECT_FALSE(value);
                          failures.push_back(failure);
                        });
      },
      [](BMJob::Result<bool>) {});
  runQueued();
  // Comparing the whole list also checks that the landing ran exactly once.
  EXPECT_EQ(failures, (std::vector<JobFailure>{{JobFailure::Kind::systemError, EIO, {}, {}}}));
}

TEST_F(BMJobTest, ANewerRunDropsTheOlderResultAndProgress) {
  std::vector<double> seen;
  // A report without a fraction would be stored as -1, so it could not slip through unseen.
  job->onProgress([&](const BMJob::Progress& p) { seen.push_back(p.fraction.value_or(-1)); });
  job->start<int>(
      [](const BMJob::Context& c) {
        c.progress({0.5, std::nullopt});
        return 1;
      },
      keep());
  // Starts before the first run's work has been taken from the queue. When the queue runs, the
  // first run is already out of date, so its progress of 0.5 and its result of 1 must both vanish.
  const uint64_t second = job->start<int>([](const BMJob::Context&) { return 2; }, keep());
  runQueued();
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].value, 2);
  // The generation returned by start comes back with the result, which lets a caller tell which
  // run has landed.
  EXPECT_EQ(landed[0].generation, second);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(job->isRunning());
}

TEST_F(BMJobTest, TheRowFollowsTheRunAndEndsWithItsOutcome) {
  struct Case {
    const char* name;
    bool stop;
    bool throws;
    Outcome expected;
  };
  const Case cases[] = {
      {"done", false, false, Outcome::done("All measured")},
      {"stopped", true, false, Outcome::stopped("Stopped")},
      {"failed", false, true, Outcome::failed("disk went away")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The job and the list are shared by the three cases, so old results must go before the next
    // run.
    landed.clear();
    BMJobRow shown = measuringRow();
    shown.doneLine = "All measured";
    shown.stoppedLine = "Stopped";
    // Must come before start, because the row is made for the run that begins there.
    job->showIn(center.get(), shown);
    std::optional<Uuid> id;
    job->start<int>(
        [&](const BMJob::Context& context) {
          // Three reports before the main thread looks: one hop, the latest.
          context.progress({0.1, QString("a")});
          context.progress({0.2, QString("b")});
          context.progress({0.3, QString("c")});
          if (c.throws) throw std::runtime_error("disk went away");
          return 7;
        },
        keep());
    // The id is saved while the run lasts; the landing clears it from the job, as the last check
    // shows, but the row stays in the center.
    id = job->rowID();
    ASSERT_TRUE(id);
    EXPECT_TRUE(row(*id).isRunning());
    // The stop comes before the work runs, and the work ignores it and still returns 7. The result
    // is marked stopped all the same, and the row ends with the stopped line.
    if (c.stop) center->stop(*id);
    auto work = std::exchange(queued, {});
    work.front()();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].stopped, c.stop);
    EXPECT_EQ(row(*id).outcome, c.expected);
    EXPECT_FALSE(job->rowID());
  }
}

// A row whose lines read the result stays running past the landing, which
// ends it with its own title and outcome.
TEST_F(BMJobTest, ALandingThatEndsTheRowGivesItsTitleAndOutcome) {
  BMJobRow shown = measuringRow();
  shown.doneLine = "never shown";
  // Without this the row would end by itself with its done line; with it, the landing has to call
  // finishRow.
  shown.endsOnLanding = true;
  job->showIn(center.get(), shown);
  std::optional<bool> runningAtLanding;
  job->start<int>([](const BMJob::Context&) { return 3; },
                  [&](BMJob::Result<int> result) {
                    // The job still has its row id inside the landing, which is what allows
                    // finishRow to work there.
                    runningAtLanding = row(*job->rowID()).isRunning();
                    job->finishRow(Outcome::stopped(QString("%1 of 4").arg(*result.value)), QString("Measured"));
                  });
  // Read before the queue runs, because finishRow takes the id away from the job.
  const Uuid id = *job->rowID();
  runQueued();
  EXPECT_EQ(runningAtLanding, true);
  EXPECT_EQ(row(id).outcome, Outcome::stopped("3 of 4"));
  EXPECT_EQ(row(id).title, "Measured");
  EXPECT_FALSE(job->rowID());
}

TEST_F(BMJobTest, ProgressReachesTheRowOneHopAtATime) {
  job->showIn(center.get(), measuringRow());
  // Two promises keep the threads in step: the work signals that it has reported, then waits until
  // the test has looked at the row.
  std::promise<void> reported;
  std::promise<void> finish;
  std::future<void> finishing = finish.get_future();
  std::vector<QString> details;
  job->onProgress([&](const BMJob::Progress& p) { details.push_back(p.detail.value_or("")); });
  job->start<int>(
      [&](const BMJob::Context& c) {
        c.progress({0.1, QString("first")});
        c.progress({0.4, QString("latest")});
        reported.set_value();
        finishing.wait();
        return 1;
      },
      keep());
  const Uuid id = *job->rowID();
  // The work runs on a real second thread, so progress crosses threads here as it would with a
  // pool.
  std::future<void> running = std::async(std::launch::async, [work = queued.front()] { work(); });
  reported.get_future().wait();
  // Delivers what was posted while the work is still waiting. Two reports were made, but they
  // share one hop, so the listener is called once and sees "latest" with 0.4.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(details, std::vector<QString>{"latest"});
  EXPECT_EQ(row(id).detail, "latest");
  EXPECT_EQ(row(id).fraction, 0.4);
  // Must come before the wait, or both threads would wait for each other. The wait in turn keeps
  // the locals alive until the work, which refers to them, is over.
  finish.set_value();
  running.wait();
}

TEST_F(BMJobTest, AbandonDropsTheResultAndTheRow) {
  job->showIn(center.get(), measuringRow());
  bool sawStop = false;
  job->start<int>(
      [&](const BMJob::Context& c) {
        // The work of an abandoned run is still executed, so it has to ask for itself; both
        // questions must answer yes.
        sawStop = c.stopRequested() && c.stale();
        return 1;
      },
      keep());
  job->abandon();
  // The row is gone at once, before the work has run or an event has been sent.
  EXPECT_TRUE(center->jobs().empty());
  runQueued();
  EXPECT_TRUE(sawStop);
  EXPECT_TRUE(landed.empty());
}

TEST_F(BMJobTest, NothingLandsOnceTheOwnerOrTheJobIsGone) {
  job->start<int>([](const BMJob::Context&) { return 1; }, keep());
  auto work = std::exchange(queued, {});
  // The result is now posted but not delivered. Destroying the owner at this point checks that a
  // landing already on its way is dropped too.
  work.front()();
  owner.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(landed.empty());

  // The second half repeats this with a living owner and a destroyed job, since either one alone
  // must be enough to prevent the landing.
  owner = std::make_unique<QObject>();
  job = std::make_unique<BMJob>(owner.get(), [this](std::function<void()> w) { queued.push_back(w); });
  job->start<int>([](const BMJob::Context&) { return 1; }, keep());
  work = std::exchange(queued, {});
  work.front()();
  job.reset();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(landed.empty());
}

// Uses the real pool in place of the list, so it covers the path over threads that the fixture
// otherwise replaces.
TEST_F(BMJobTest, ThePoolRunsTheWorkAndTheResultLandsOnTheMainThread) {
  WorkerPool workers;
  BMJob pooled(owner.get(), workers);
  std::promise<void> landedHere;
  QThread* landedOn = nullptr;
  pooled.start<int>([](const BMJob::Context&) { return 3; },
                    [&](BMJob::Result<int> result) {
                      landedOn = QThread::currentThread();
                      landed.push_back(result);
                      landedHere.set_value();
                    });
  std::future<void> done = landedHere.get_future();
  // The landing needs the main thread's event loop, so waiting on the future alone would never
  // end. The loop turns it, sleeping until events arrive, and checks the future without blocking.
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].value, 3);
  EXPECT_EQ(landedOn, QCoreApplication::instance()->thread());
}

// A followed run: the other component's call keeps its completion and the
// stop it was handed; the test finishes it by hand.
TEST_F(BMJobTest, AFollowedRunLandsOnlyWhileItIsTheNewest) {
  // Without a runner the job cannot run work; it can only follow calls that others finish.
  BMJob following(owner.get());
  std::vector<std::function<void(int)>> finishes;
  std::vector<std::stop_token> stops;
  // Stands in for the other component: it keeps the stop token and the completion, and nothing
  // finishes until the test calls it.
  auto call = [&](const BMJob::Context& run, std::function<void(int)> finish) {
    stops.push_back(run.stop());
    finishes.push_back(std::move(finish));
  };
  following.follow<int>(call, keep());
  const uint64_t second = following.follow<int>(call, keep());
  ASSERT_EQ(finishes.size(), 2u);
  // Following again asks the older call to stop, but cannot force it to, so its completion may
  // still come and must be ignored.
  EXPECT_TRUE(stops[0].stop_requested());
  EXPECT_TRUE(following.isRunning());
  finishes[0](1);
  EXPECT_TRUE(landed.empty());
  // A followed run lands inside its completion call, so the result is there without sending
  // events.
  finishes[1](2);
  ASSERT_EQ(landed.size(), 1u);
  EXPECT_EQ(landed[0].value, 2);
  EXPECT_EQ(landed[0].generation, second);
  EXPECT_FALSE(landed[0].stopped);
  EXPECT_FALSE(following.isRunning());

  // Abandoned, then its owner gone: nothing more lands.
  following.follow<int>(call, keep());
  following.abandon();
  EXPECT_TRUE(stops.back().stop_requested());
  // Completions stay callable after abandon, and below after the owner is gone; they then do
  // nothing, and the count of landings stays at 1.
  finishes.back()(3);
  following.follow<int>(call, keep());
  owner.reset();
  finishes.back()(4);
  EXPECT_EQ(landed.size(), 1u);
}

TEST_F(BMJobTest, AFollowedRunEndsItsRowAndMayBeStopped) {
  BMJob following(owner.get());
  BMJobRow shown = measuringRow();
  shown.doneLine = "Answered";
  shown.stoppedLine = "Stopped";
  following.showIn(center.get(), shown);
  std::function<void(int)> finish;
  following.follow<int>([&](const BMJob::Context&, std::function<void(int)> f) { finish = std::move(f); }, keep());
  const Uuid first = *following.rowID();
  // Landing and the end of the row both happen in this call, so the row can be checked directly.
  finish(1);
  EXPECT_EQ(row(first).outcome, Outcome::done("Answered"));

  following.follow<int>([&](const BMJob::Context&, std::function<void(int)> f) { finish = std::move(f); }, keep());
  const Uuid second = *following.rowID();
  // A stop does not end a followed run by itself. The run lands when the call finishes, marked as
  // stopped, and the row then takes the stopped line.
  following.stop();
  finish(0);
  ASSERT_EQ(landed.size(), 2u);
  EXPECT_TRUE(landed[1].stopped);
  EXPECT_EQ(row(second).outcome, Outcome::stopped("Stopped"));
}

TEST_F(BMJobTest, AJobThatOnlyFollowsRefusesWorkOfItsOwn) {
  BMJob following(owner.get());
  // Work without a runner throws, as otherwise it would wait for a landing that could not come.
  EXPECT_THROW(following.start<int>([](const BMJob::Context&) { return 1; }, keep()), std::logic_error);
  // Leaving the runner out is allowed, but passing an empty one is refused when the job is built.
  EXPECT_THROW(BMJob(owner.get(), BMJob::Runner{}), std::invalid_argument);
}

// A composite run: two sub-jobs side by side, the second adding a third
// after it (one after another); the run ends once the last has landed, and
// a sub-job's failure reaches its own landing only.
TEST_F(BMJobTest, ACompositeRunEndsOnceItsLastSubjobLanded) {
  BMJobRow shown = measuringRow();
  shown.doneLine = "All moved";
  job->showIn(center.get(), shown);
  std::vector<std::string> steps;
  std::vector<BMJob::Result<bool>> ended;
  // Makes a landing that writes down its name with the value, or with the error text if there is
  // none. The name is captured by copy, as the parameter is gone when the landing runs.
  auto note = [&](const std::string& name) {
    return [&, name](std::optional<int> value, std::string error) {
      steps.push_back(name + "=" + (value ? std::to_string(*value) : error));
    };
  };
  job->startComposite(
      [&](const BMJob::Context& run) {
        run.subjob<int>([] { return 1; }, note("a"));
        run.subjob<int>([]() -> int { throw std::runtime_error("gone"); },
                        [&, run](std::optional<int> value, std::string error) {
                          note("b")(value, error);
                          // The new sub-job is added before this landing returns, which keeps the
                          // run open although nothing else is left to land.
                          run.subjob<int>([] { return 3; }, note("c"));
                        });
      },
      [&](BMJob::Result<bool> result) { ended.push_back(result); });
  const Uuid id = *job->rowID();
  EXPECT_TRUE(job->isRunning());
  // One round runs a and b. The sub-job c is queued while their landings arrive, so it needs the
  // second round.
  runQueued();  // a and b; b adds c
  EXPECT_EQ(steps, (std::vector<std::string>{"a=1", "b=gone"}));
  EXPECT_TRUE(ended.empty());
  EXPECT_TRUE(job->isRunning());
  EXPECT_TRUE(row(id).isRunning());
  runQueued();
  EXPECT_EQ(steps.back(), "c=3");
  ASSERT_EQ(ended.size(), 1u);
  // The failure of b does not carry over: the run ends as done, with its done line.
  EXPECT_FALSE(ended[0].stopped);
  EXPECT_FALSE(job->isRunning());
  EXPECT_EQ(row(id).outcome, Outcome::done("All moved"));

  // One that adds no sub-job ends at once.
  job->startComposite([](const BMJob::Context&) {}, [&](BMJob::Result<bool> result) { ended.push_back(result); });
  // No queue was run in between, so the end landed within startComposite itself.
  EXPECT_EQ(ended.size(), 2u);
  EXPECT_FALSE(job->isRunning());
}

// A stop from the work center reaches every sub-job, running or added
// later; the run still ends, stopped. A newer run drops the older one's
// sub-jobs and its end.
TEST_F(BMJobTest, ACompositeRunStopsWithItsSubjobsAndANewerRunDropsIt) {
  BMJobRow shown = measuringRow();
  shown.stoppedLine = "Stopped";
  job->showIn(center.get(), shown);
  std::vector<bool> sawStop;
  std::vector<BMJob::Result<bool>> ended;
  // Builds the work of a sub-job with its own copy of the context, and notes whether that work
  // sees the stop.
  auto work = [&](const BMJob::Context& run) {
    return [&, run] {
      sawStop.push_back(run.stopRequested());
      return 0;
    };
  };
  job->startComposite(
      [&](const BMJob::Context& run) {
        run.subjob<int>(work(run),
                        [&, run](std::optional<int>, std::string) { run.subjob<int>(work(run), [](auto, auto) {}); });
      },
      [&](BMJob::Result<bool> result) { ended.push_back(result); });
  const Uuid id = *job->rowID();
  // The stop comes before the first sub-job has run. Its landing still arrives and adds a second
  // one, which starts out stopped.
  center->stop(id);
  runQueued();
  runQueued();
  // Two entries show that stopped sub-jobs are still run and landed; that is how the run reaches
  // its end.
  EXPECT_EQ(sawStop, (std::vector<bool>{true, true}));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].stopped);
  EXPECT_EQ(row(id).outcome, Outcome::stopped("Stopped"));

  int landings = 0;
  job->startComposite(
      [&](const BMJob::Context& run) { run.subjob<int>([] { return 1; }, [&](auto, auto) { ++landings; }); },
      [&](BMJob::Result<bool> result) { ended.push_back(result); });
  // Replaces the run above while its sub-job is still queued, and having no sub-job of its own, it
  // ends at once.
  job->startComposite([](const BMJob::Context&) {}, [&](BMJob::Result<bool> result) { ended.push_back(result); });
  // Runs the older run's leftover work; neither its landing nor the end of its run may follow.
  runQueued();
  EXPECT_EQ(landings, 0);
  EXPECT_EQ(ended.size(), 2u);  // only the newest run's end
}

}  // namespace
}  // namespace bm
