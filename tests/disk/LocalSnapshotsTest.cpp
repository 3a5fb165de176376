#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "disk/FakeSnapshotRunner.h"
#include "disk/LocalSnapshots.h"
#include "disk/TmutilRunner.h"
#include "platform/ProcessRunner.h"

namespace bm {
namespace {

using test::FakeRunner;
using test::listingOf;

TEST(LocalSnapshotsTest, ListingReadsNamesNewestFirst) {
  FakeRunner runner;
  runner.add(0,
             "Snapshots for disk /:\r\n  com.apple.TimeMachine.2024-05-01-101500.local\r\n"
             "\t2024-05-02-090000\n2024-05-01-101500\n"
             "com.apple.TimeMachine.2024-05-03-090000.local.x\n"
             "com.apple.TimeMachine.2024-05-04-090000\n"
             "com.apple.TimeMachine.2024-13-01-000000.local\n"
             "com.apple.TimeMachine.2024-05-0-090000.local\n"
             "com.apple.TimeMachine.2024-05-011-090000.local\n");
  const LocalSnapshotListing listing = LocalSnapshots::list(runner);
  ASSERT_EQ(runner.calls, (std::vector<std::vector<std::string>>{{"listlocalsnapshots", "/"}}));
  ASSERT_EQ(listing.kind, LocalSnapshotListing::Kind::listed);
  ASSERT_EQ(listing.snapshots.size(), 3u);
  EXPECT_EQ(listing.snapshots[0].stamp, "2024-13-01-000000");
  EXPECT_FALSE(listing.snapshots[0].date);
  EXPECT_EQ(listing.snapshots[1].stamp, "2024-05-02-090000");
  EXPECT_EQ(listing.snapshots[1].name, "com.apple.TimeMachine.2024-05-02-090000.local");
  EXPECT_EQ(listing.snapshots[2].name, "com.apple.TimeMachine.2024-05-01-101500.local");
  ASSERT_TRUE(listing.snapshots[2].date);
  std::tm local{};
  const time_t seconds = static_cast<time_t>(listing.snapshots[2].date->secondsSince1970);
  localtime_r(&seconds, &local);
  EXPECT_EQ(local.tm_hour, 10);
  EXPECT_EQ(local.tm_min, 15);
  EXPECT_EQ(local.tm_mday, 1);
  EXPECT_FALSE(listing.snapshots[2].bytes);
}

TEST(LocalSnapshotsTest, ListingFailuresCarryTheToolsWords) {
  struct Case {
    std::function<void(FakeRunner&)> answer;
    LocalSnapshotListing expected;
  };
  const Case cases[] = {
      {[](FakeRunner& r) { r.add(0, ""); }, LocalSnapshotListing::listed({})},
      {[](FakeRunner& r) { r.add(1, "", "  No such disk \n"); }, LocalSnapshotListing::failed("No such disk")},
      {[](FakeRunner& r) { r.add(1, "text on stdout", ""); },
       LocalSnapshotListing::failed("tmutil exited with status 1")},
      {[](FakeRunner& r) { r.addThrow("cannot start"); }, LocalSnapshotListing::failed("cannot start")},
  };
  for (const Case& c : cases) {
    FakeRunner runner;
    c.answer(runner);
    EXPECT_EQ(LocalSnapshots::list(runner), c.expected);
  }
}

TEST(LocalSnapshotsTest, StampsHaveOneShape) {
  EXPECT_TRUE(LocalSnapshots::isStamp("2024-05-01-101500"));
  EXPECT_TRUE(LocalSnapshots::isStamp("2024-13-01-101500"));
  EXPECT_FALSE(LocalSnapshots::isStamp("2024-05-01-10150"));
  EXPECT_FALSE(LocalSnapshots::isStamp("2024-05-01-1015000"));
  EXPECT_FALSE(LocalSnapshots::isStamp("2024-05-01-10150\xd9\xa1"));
  EXPECT_EQ(LocalSnapshots::stampFromName("2024-05-01-101500"), "2024-05-01-101500");
  EXPECT_EQ(LocalSnapshots::stampFromName("com.apple.TimeMachine.2024-05-01-101500.local"), "2024-05-01-101500");
  EXPECT_EQ(LocalSnapshots::stampFromName("com.apple.TimeMachine.2024-05-01-101500"), std::nullopt);
  EXPECT_EQ(LocalSnapshots::stampFromName("other.2024-05-01-101500.local"), std::nullopt);
  EXPECT_FALSE(LocalSnapshots::dateFromStamp("2024-02-30-101500"));
  EXPECT_TRUE(LocalSnapshots::dateFromStamp("2024-02-29-235959"));
}

LocalSnapshot snapshot(const std::string& stamp) {
  return LocalSnapshot{"com.apple.TimeMachine." + stamp + ".local", stamp, LocalSnapshots::dateFromStamp(stamp), {}};
}

const std::string s1 = "2024-05-01-010000";
const std::string s2 = "2024-05-02-010000";
const std::string s3 = "2024-05-03-010000";
const std::string s4 = "2024-05-04-010000";

struct Recorded {
  std::vector<SnapshotDeletionStep> steps;
  std::function<void(const SnapshotDeletionStep&)> callback() {
    return [this](const SnapshotDeletionStep& step) { steps.push_back(step); };
  }
};

TEST(SnapshotDeletionTest, WithoutTheAcknowledgementNothingRuns) {
  for (const SnapshotDeletionConsent& consent :
       {SnapshotDeletionConsent{{s1, s2}, false}, SnapshotDeletionConsent{{}, true}}) {
    FakeRunner runner;
    Recorded recorded;
    std::stop_source stop;
    const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
        {snapshot(s1), snapshot(s2)}, consent, runner, recorded.callback(), stop.get_token());
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_TRUE(recorded.steps.empty());
    EXPECT_EQ(outcome.refused, (std::vector<std::string>{s1, s2}));
    EXPECT_TRUE(outcome.deleted.empty());
    EXPECT_TRUE(outcome.remaining.empty());
  }
}

TEST(SnapshotDeletionTest, OnlyConsentedSnapshotsWithTheExactNameAreTried) {
  FakeRunner runner;
  runner.add(0, "");
  runner.add(0, listingOf({s4}));
  LocalSnapshot renamed = snapshot(s2);
  renamed.name = "com.apple.TimeMachine." + s2 + ".local.extra";
  std::stop_source stop;
  Recorded recorded;
  const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
      {snapshot(s1), renamed, snapshot(s3)}, {{s1, s2}, true}, runner, recorded.callback(), stop.get_token());
  EXPECT_EQ(runner.calls[0], (std::vector<std::string>{"deletelocalsnapshots", s1}));
  EXPECT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{s1});
  EXPECT_EQ(outcome.refused, (std::vector<std::string>{s2, s3}));
  EXPECT_EQ(outcome.remaining, std::vector<LocalSnapshot>{snapshot(s4)});
  EXPECT_EQ(recorded.steps, (std::vector<SnapshotDeletionStep>{{SnapshotDeletionStep::Kind::starting, s1, false},
                                                               {SnapshotDeletionStep::Kind::finished, s1, true}}));
}

TEST(SnapshotDeletionTest, AStopEndsTheRunAfterTheCurrentSnapshot) {
  FakeRunner runner;
  runner.add(0, "");
  runner.add(0, "");
  runner.add(0, listingOf({s3, s4}));
  std::stop_source stop;
  runner.onRun = [&] {
    if (runner.calls.size() == 2) stop.request_stop();
  };
  const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
      {snapshot(s1), snapshot(s2), snapshot(s3), snapshot(s4)}, {{s1, s2, s3, s4}, true}, runner, {}, stop.get_token());
  EXPECT_EQ(outcome.deleted, (std::vector<std::string>{s1, s2}));
  EXPECT_EQ(outcome.stopped, (std::vector<std::string>{s3, s4}));
  EXPECT_EQ(runner.calls.back(), (std::vector<std::string>{"listlocalsnapshots", "/"}));

  FakeRunner idle;
  std::stop_source raised;
  raised.request_stop();
  const SnapshotDeletionOutcome none =
      LocalSnapshots::deleteSnapshots({snapshot(s1), snapshot(s2)}, {{s1, s2}, true}, idle, {}, raised.get_token());
  EXPECT_TRUE(idle.calls.empty());
  EXPECT_EQ(none.stopped, (std::vector<std::string>{s1, s2}));
  EXPECT_TRUE(none.remaining.empty());
}

TEST(SnapshotDeletionTest, TheSecondListingDecidesWhatWasDeleted) {
  FakeRunner runner;
  runner.add(0, "");                        // s1: ok but still listed
  runner.add(1, "", "Failed to delete\n");  // s2: failed but gone
  runner.add(1, "word\n", "");              // s3: message from stdout
  runner.addThrow("cannot start tmutil");   // s4: never ran
  runner.add(0, listingOf({s1, s3}));
  Recorded recorded;
  std::stop_source stop;
  const SnapshotDeletionOutcome outcome =
      LocalSnapshots::deleteSnapshots({snapshot(s1), snapshot(s2), snapshot(s3), snapshot(s4)},
                                      {{s1, s2, s3, s4}, true}, runner, recorded.callback(), stop.get_token());
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{s2});
  EXPECT_EQ(outcome.failed, (std::vector<std::pair<std::string, std::string>>{
                                {s1, "Still listed after deleting"}, {s3, "word"}, {s4, "cannot start tmutil"}}));
  EXPECT_EQ(recorded.steps.size(), 8u);
  EXPECT_FALSE(recorded.steps[7].ok);
  EXPECT_EQ(outcome.remaining.size(), 2u);
}

TEST(SnapshotDeletionTest, AFailedSecondListingConfirmsNothing) {
  FakeRunner runner;
  runner.add(0, "");
  runner.add(0, "");
  runner.add(1, "", " ");  // whitespace on stderr counts as present
  runner.add(1, "", "list failed");
  std::stop_source stop;
  const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
      {snapshot(s1), snapshot(s2), snapshot(s3)}, {{s1, s2, s3}, true}, runner, {}, stop.get_token());
  EXPECT_TRUE(outcome.deleted.empty());
  EXPECT_TRUE(outcome.remaining.empty());
  EXPECT_EQ(outcome.failed, (std::vector<std::pair<std::string, std::string>>{
                                {s1, "Couldn't confirm: the snapshot list could not be read again"},
                                {s2, "Couldn't confirm: the snapshot list could not be read again"},
                                {s3, "tmutil exited with status 1"}}));
}

// Records the request and answers with a prepared result.
class FakeProcessRunner final : public ProcessRunner {
 public:
  ProcessResult answer;
  std::vector<ProcessRequest> requests;
  ProcessResult run(const ProcessRequest& request, const std::stop_token&) override {
    requests.push_back(request);
    return answer;
  }
};

TEST(TmutilRunnerTest, NoToolMeansUnavailableAndNothingStarts) {
  FakeProcessRunner processes;
  TmutilRunner runner("/nonexistent/tmutil", processes);
  EXPECT_FALSE(runner.isAvailable());
  EXPECT_EQ(LocalSnapshots::list(runner), LocalSnapshotListing::unavailable());
  EXPECT_THROW(runner.run({"deletelocalsnapshots", s1}), std::runtime_error);
  EXPECT_TRUE(processes.requests.empty());
}

TEST(TmutilRunnerTest, RunsWithATimeLimitAndATimeOutIsAFailure) {
  FakeProcessRunner processes;
  TmutilRunner runner("/bin/true", processes);
  processes.answer.launched = true;
  processes.answer.exitStatus = 0;
  processes.answer.outputComplete = true;
  processes.answer.standardOutput = listingOf({s1});
  EXPECT_EQ(LocalSnapshots::list(runner).snapshots.size(), 1u);
  EXPECT_EQ(processes.requests.back().timeout, std::chrono::seconds(60));
  EXPECT_EQ(processes.requests.back().executable, "/bin/true");

  processes.answer.timedOut = true;
  processes.answer.exitStatus = -1;
  const SnapshotCommandResult result = runner.run({"deletelocalsnapshots", s1});
  EXPECT_EQ(processes.requests.back().timeout, std::chrono::seconds(300));
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.standardError, "tmutil did not finish within 300 seconds and was stopped");

  processes.answer = {};
  processes.answer.launched = false;
  processes.answer.launchError = "Running /bin/true: no";
  EXPECT_EQ(LocalSnapshots::list(runner), LocalSnapshotListing::failed("Running /bin/true: no"));
}

}  // namespace
}  // namespace bm
