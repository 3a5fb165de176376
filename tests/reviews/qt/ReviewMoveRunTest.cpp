/*
 * Runs a review's plan through a real WorkCenter, WorkerPool and VaultService and checks what
 * becomes of its job row. The fixture copies the center's jobs into rows at each jobsChanged, so
 * the tests read the state last announced. make() builds the run around a test's own planner,
 * plan() starts it, and the session's stage or the row then tells how it went. The gate lets a
 * test hold a planner in mid-run.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/Notifier.h"
#include "reviews/qt/ReviewMoveRun.h"
#include "support/ScriptedTrash.h"
#include "support/WaitUntil.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

using test::waitUntil;
using Stage = VaultReviewSession::Stage;
using Outcome = WorkCenter::Job::Outcome;

class SilentNotifier final : public Notifier {
 public:
  bool available() const override { return false; }
  void post(const Request&) override {}
  void setResponseHandler(ResponseHandler) override {}
};

// A review's plan and move are runs of the work center like any other: a
// throw ends the row as a failure, and the row goes with the run.
class ReviewMoveRunTest : public testing::Test {
 protected:
  ReviewMoveRunTest() {
    WorkCenter::Environment env;
    env.now = Date::now;
    // Drops the callback, so nothing the center puts off for later ever fires during a test.
    env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
    env.isBrindlemoorApplication = [] { return false; };
    env.applicationExists = [] { return false; };
    env.isApplicationActive = [] { return true; };
    env.notifier = []() -> Notifier& {
      // Static because a reference is returned: the notifier must outlive the call and any center
      // that uses it.
      static SilentNotifier notifier;
      return notifier;
    };
    center = std::make_unique<WorkCenter>(env);
    QObject::connect(center.get(), &WorkCenter::jobsChanged, [this] { rows = center->jobs(); });
  }
  ~ReviewMoveRunTest() override {
    // The order matters. A planner held at the gate would never finish, so the gate opens before
    // the wait, and the wait comes before the members go because the planner reads gate through
    // this.
    gate = true;
    run.reset();
    waitUntil([this] { return workers.idle(); });
  }

  // A run whose vault plans with `planner`.
  void make(VaultService::Planner planner) {
    ReviewMoveRun::Environment env;
    env.vault = std::make_shared<VaultService>(
        std::move(planner), [](const VaultPlanItem&, const std::string&, const VaultMeterRef&) {}, &trash);
    env.workCenter = center.get();
    env.journal = &journal;
    env.workers = &workers;
    env.home = "/home/someone";
    run = std::make_unique<ReviewMoveRun>("Large and old files", "largeOld", session, std::move(env));
  }

  void plan() { run->plan({{"/home/someone/big.iso", VaultReviewSession::Expected{}}}); }

  std::unique_ptr<WorkCenter> center;
  std::vector<WorkCenter::Job> rows;  // as the last jobsChanged listed them
  ReclaimJournal journal{std::nullopt};
  test::ScriptedTrash trash;
  // Atomic because the test's thread sets it while a planner on a worker polls it.
  std::atomic<bool> gate = false;
  WorkerPool workers;
  VaultReviewSession session;
  std::unique_ptr<ReviewMoveRun> run;
};

TEST_F(ReviewMoveRunTest, APlanThatThrowsEndsItsRowAsAFailure) {
  make([](const std::vector<std::string>&, const std::vector<std::string>&, const VaultMeterRef&) -> VaultPlan {
    throw std::runtime_error("The home folder could not be read.");
  });
  plan();
  ASSERT_TRUE(waitUntil([&] { return session.stage() != Stage::planning; }));
  ASSERT_EQ(rows.size(), 1u);
  // The outcome is empty while a job runs, so this must stop the test before the next line
  // dereferences it.
  ASSERT_TRUE(rows.front().outcome);
  EXPECT_EQ(*rows.front().outcome, Outcome::failed("The home folder could not be read."));
  EXPECT_EQ(session.stage(), Stage::browsing);
}

TEST_F(ReviewMoveRunTest, ARowEndsWithItsRun) {
  // Only the fixture's destructor opens the gate, so the plan is certainly still running when the
  // run is reset below.
  make([this](const std::vector<std::string>&, const std::vector<std::string>&, const VaultMeterRef&) {
    while (!gate) QThread::msleep(1);
    return VaultPlan{};
  });
  plan();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows.front().isRunning());
  // The review goes while its plan runs: no row is left running for it.
  run.reset();
  // Holds whether the row was ended or removed; a row still marked as running is what fails.
  for (const WorkCenter::Job& row : rows) EXPECT_FALSE(row.isRunning()) << row.title.toStdString();
}

}  // namespace
}  // namespace bm
