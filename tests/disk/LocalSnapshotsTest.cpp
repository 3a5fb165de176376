/*
 * Tests how snapper's snapshots are listed and deleted, from parsing its output up to running a
 * real snapper. The first tests script a FakeRunner, whose queued answers are used up in call
 * order, so each test queues one answer per expected command. Deletion runs one command per
 * snapshot and then lists again, and that last listing settles the outcome. The SnapperRunner
 * tests go a level lower, first with a fake process runner and then with shell scripts that keep
 * their snapshots in a state file. The last test works on a loop-mounted btrfs and skips where the
 * machine cannot provide one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "disk/FakeSnapshotRunner.h"
#include "disk/LocalSnapshots.h"
#include "disk/SnapperRunner.h"
#include "platform/ProcessRunner.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::FakeRunner;
using test::listedSnapshot;
using test::listingOf;

// Snapper's dates carry no time zone and are read as local time, so the tests compare local
// fields. Comparing seconds since 1970 would make the results depend on the zone of the machine.
std::tm localFields(const Date& date) {
  std::tm local{};
  const time_t seconds = static_cast<time_t>(date.secondsSince1970);
  localtime_r(&seconds, &local);
  return local;
}

// snapper 0.10's `--jsonout list`, as it printed it.
constexpr const char* kJson = R"json({
  "root": [
    {"number": 0, "default": false, "active": false, "date": "", "user": "root", "used-space": null,
     "cleanup": "", "description": "current", "userdata": null},
    {"number": 1, "default": true, "active": true, "date": "2024-04-30 09:00:05", "user": "root",
     "cleanup": "", "description": "first root filesystem", "userdata": null},
    {"number": 42, "default": false, "active": false, "date": "2024-05-01 10:15:00", "user": "root",
     "used-space": 16384, "cleanup": "timeline", "description": "timeline", "userdata": null},
    {"number": 43, "default": false, "active": false, "date": "not a date", "user": "root",
     "cleanup": "number", "description": "zypp(zypper)", "userdata": {"important": "yes"}},
    "stray"
  ]
})json";

// Five array entries give three snapshots: number 0 is the running system and "stray" is not an
// object, so both are dropped. The rest come back as 43, 42, 1, the reverse of the order in the
// JSON.
TEST(LocalSnapshotsTest, TheJsonListingIsReadNewestFirstWithoutTheRunningSystem) {
  FakeRunner runner;
  runner.add(0, kJson);
  const LocalSnapshotListing listing = LocalSnapshots::list(runner);
  ASSERT_EQ(runner.calls, (std::vector<std::vector<std::string>>{{"--jsonout", "-c", "root", "list"}}));
  ASSERT_EQ(listing.kind, LocalSnapshotListing::Kind::listed);
  ASSERT_EQ(listing.snapshots.size(), 3u);
  EXPECT_EQ(listing.snapshots[0].number, "43");
  EXPECT_EQ(listing.snapshots[0].description, "zypp(zypper)");
  EXPECT_EQ(listing.snapshots[0].cleanup, "number");
  // An unreadable date leaves the field empty but keeps the snapshot in the listing.
  EXPECT_FALSE(listing.snapshots[0].date);
  // Entry 43 has no "used-space" key, which must stay distinct from a size of zero.
  EXPECT_FALSE(listing.snapshots[0].bytes);
  const LocalSnapshot& timeline = listing.snapshots[1];
  EXPECT_EQ(timeline.number, "42");
  EXPECT_EQ(timeline.bytes, 16384u);  // quota groups tell what it alone holds
  ASSERT_TRUE(timeline.date);
  const std::tm local = localFields(*timeline.date);
  EXPECT_EQ(local.tm_hour, 10);
  EXPECT_EQ(local.tm_min, 15);
  EXPECT_EQ(local.tm_mday, 1);
  EXPECT_EQ(listing.snapshots[2].number, "1");
  EXPECT_EQ(listing.snapshots[2].description, "first root filesystem");
}

// snapper before 0.10 has no JSON: its table, with ASCII or box-drawing rules
// and its marks for the default and the mounted snapshot.
TEST(LocalSnapshotsTest, ASnapperWithoutJsonIsReadThroughItsTable) {
  // The marks in "1*" and "9+" must be stripped to get plain numbers. This table also has "Pre #",
  // "User" and "Used Space" columns that the box-drawn one lacks, so a column has to be found by
  // its heading and not by its position.
  const std::string ascii =
      " # | Type   | Pre # | Date                     | User | Used Space | Cleanup  | Description | Userdata\n"
      "---+--------+-------+--------------------------+------+------------+----------+-------------+---------\n"
      "0  | single |       |                          | root |            |          | current     |\n"
      "1* | single |       | Tue Apr 30 09:00:05 2024 | root |            |          | first root  |\n"
      "9+ | pre    |       | Wed May  1 10:15:00 2024 | root | 2.00 MiB   | number   | zypp        | important=yes\n"
      "12 | single |       | Wed May  1 11:00:00 2024 | root | 512 B      | timeline | timeline    |\n";
  const std::string boxes =
      " # \u2502 Type   \u2502 Date                     \u2502 Cleanup  \u2502 Description\n"
      "\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\n"
      "0  \u2502 single \u2502                          \u2502          \u2502 current\n"
      "12 \u2502 single \u2502 Wed May  1 11:00:00 2024 \u2502 timeline \u2502 timeline\n";
  for (const std::string& table : {ascii, boxes}) {
    FakeRunner runner;
    // The refusal of --jsonout is what sends list() to its second command, the same one without
    // that option. Both answers must be queued, in this order.
    runner.add(1, "", "Unknown global option '--jsonout'.\nTry 'snapper --help' for more information.\n");
    runner.add(0, table);
    const LocalSnapshotListing listing = LocalSnapshots::list(runner);
    ASSERT_EQ(runner.calls.size(), 2u);
    EXPECT_EQ(runner.calls[1], (std::vector<std::string>{"-c", "root", "list"}));
    ASSERT_EQ(listing.kind, LocalSnapshotListing::Kind::listed);
    ASSERT_FALSE(listing.snapshots.empty());
    EXPECT_EQ(listing.snapshots[0].number, "12");
    EXPECT_EQ(listing.snapshots[0].cleanup, "timeline");
    ASSERT_TRUE(listing.snapshots[0].date);
    EXPECT_EQ(localFields(*listing.snapshots[0].date).tm_hour, 11);
  }
  // Row 0 is dropped and the rest are turned around, so 12, 9 and 1 sit at indexes 0, 1 and 2.
  const std::vector<LocalSnapshot> parsed = *LocalSnapshots::parseTableList(ascii);
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[1].number, "9");
  EXPECT_EQ(parsed[1].bytes, 2u * 1024 * 1024);
  EXPECT_EQ(parsed[2].number, "1");
  EXPECT_EQ(parsed[0].bytes, 512u);
  // Text without a table gives no value at all, which lets a caller tell unreadable output from a
  // listing with no snapshots.
  EXPECT_FALSE(LocalSnapshots::parseTableList("no table here\n"));
}

// Each row scripts one answer to the listing command and names the whole result expected from it.
// Messages about a missing "root" configuration mean unavailable, while other errors are failures
// that keep snapper's text without its line break.
TEST(LocalSnapshotsTest, ListingFailuresCarrySnappersWordsOrWhatWasSeen) {
  struct Case {
    std::function<void(FakeRunner&)> answer;
    LocalSnapshotListing expected;
  };
  using Kind = SnapperFailure::Kind;
  // The last field of a failure depends on its kind: the exit status for exitStatus, here 1, and
  // the time limit in seconds for timedOut, here 60. An empty root array is a good listing with no
  // snapshots, not a failure.
  const Case cases[] = {
      {[](FakeRunner& r) { r.add(0, R"({"root": []})"); }, LocalSnapshotListing::listed({})},
      {[](FakeRunner& r) { r.add(1, "", "No permissions.\n"); },
       LocalSnapshotListing::failed(SnapperFailure::saying("No permissions."))},
      {[](FakeRunner& r) { r.add(1, "", "Unknown config.\n"); }, LocalSnapshotListing::unavailable()},
      {[](FakeRunner& r) { r.add(1, "", "Config 'root' does not exist.\n"); }, LocalSnapshotListing::unavailable()},
      {[](FakeRunner& r) { r.add(1, "", "Config 'root' not found.\n"); }, LocalSnapshotListing::unavailable()},
      {[](FakeRunner& r) { r.add(1, "", ""); }, LocalSnapshotListing::failed({Kind::exitStatus, "", 1})},
      {[](FakeRunner& r) { r.add(0, "garbage"); },
       LocalSnapshotListing::failed(SnapperFailure::of(Kind::unreadableListing))},
      {[](FakeRunner& r) { r.addThrow("cannot start"); },
       LocalSnapshotListing::failed({Kind::notRun, "cannot start", 0})},
      {[](FakeRunner& r) {
         // The status is 1 here as well, so this row also shows that the timeout is looked at
         // before the exit status. Otherwise it would be reported as exitStatus.
         SnapshotCommandResult late{1, "", ""};
         late.timedOut = true;
         late.timeLimitSeconds = 60;
         r.answers.push_back({late, std::nullopt});
       },
       LocalSnapshotListing::failed({Kind::timedOut, "", 60})},
  };
  for (const Case& c : cases) {
    FakeRunner runner;
    c.answer(runner);
    EXPECT_EQ(LocalSnapshots::list(runner), c.expected) << c.expected.failure.text;
  }
  // A runner that is not available is not asked to run anything, so no answer is queued for it.
  FakeRunner missing;
  missing.available = false;
  EXPECT_EQ(LocalSnapshots::list(missing), LocalSnapshotListing::unavailable());
  EXPECT_TRUE(missing.calls.empty());
}

TEST(LocalSnapshotsTest, DatesSizesAndNumbers) {
  EXPECT_TRUE(LocalSnapshots::parseDate("2024-05-01 10:15:00"));
  EXPECT_TRUE(LocalSnapshots::parseDate("Wed May  1 10:15:00 2024"));
  // These cover empty text, a month of 13, a date without its time and a plain word. None of them
  // may yield a guessed date.
  for (const char* bad : {"", "2024-13-01 10:15:00", "2024-05-01", "yesterday"})
    EXPECT_FALSE(LocalSnapshots::parseDate(bad)) << bad;
  // Sizes step by 1024: 16.00 KiB is 16 * 1024 = 16384 bytes, and 1.50 GiB is 1.5 * 1073741824 =
  // 1610612736.
  EXPECT_EQ(LocalSnapshots::parseSize("16.00 KiB"), 16384u);
  EXPECT_EQ(LocalSnapshots::parseSize("1.50 GiB"), 1610612736u);
  EXPECT_EQ(LocalSnapshots::parseSize("512 B"), 512u);
  EXPECT_FALSE(LocalSnapshots::parseSize(""));
  EXPECT_FALSE(LocalSnapshots::parseSize("3 parsecs"));
  EXPECT_TRUE(LocalSnapshots::isNumber("42"));
  // A number ends up as an argument of snapper's delete command, where "-1" could be read as an
  // option and "4 2" is not one number. The last entry has eleven digits and shows that length is
  // limited too.
  for (const char* bad : {"", "-1", "4 2", "42;", "12345678901"}) EXPECT_FALSE(LocalSnapshots::isNumber(bad)) << bad;
}

// Collects the progress steps in the order they are reported. The callback holds a pointer to this
// object, so the object must stay in place and outlive the deletion that uses it.
struct Recorded {
  std::vector<SnapshotDeletionStep> steps;
  std::function<void(const SnapshotDeletionStep&)> callback() {
    return [this](const SnapshotDeletionStep& step) { steps.push_back(step); };
  }
};

// The exact arguments of one deletion. Each command names a single snapshot, which is what lets a
// result be tied to one number and a stop take effect between two snapshots.
const std::vector<std::string> deleteCall(const std::string& number) {
  return {"-c", "root", "delete", number};
}

TEST(SnapshotDeletionTest, WithoutTheAcknowledgementNothingRuns) {
  // Consent has two halves, the numbers and the acknowledgement. The first case lacks the
  // acknowledgement and the second lacks the numbers, and either gap refuses both snapshots.
  for (const SnapshotDeletionConsent& consent :
       {SnapshotDeletionConsent{{"1", "2"}, false}, SnapshotDeletionConsent{{}, true}}) {
    FakeRunner runner;
    Recorded recorded;
    std::stop_source stop;
    const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
        {listedSnapshot("1"), listedSnapshot("2")}, consent, runner, recorded.callback(), stop.get_token());
    // No answers are queued, since with nothing to delete the closing listing is left out as well.
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_TRUE(recorded.steps.empty());
    EXPECT_EQ(outcome.refused, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(outcome.deleted.empty());
  }
}

// Only consented snapshots whose number is a plain number are handed to
// snapper, and never snapshot 0 (the running system).
TEST(SnapshotDeletionTest, OnlyConsentedPlainNumbersAreTried) {
  FakeRunner runner;
  runner.add(0, "");
  // Snapshot 4 was not among those offered, yet it must appear in the remaining ones: they are
  // taken from this listing, not worked out by subtracting the deleted ones.
  runner.add(0, listingOf({"4"}));
  std::stop_source stop;
  Recorded recorded;
  const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
      {listedSnapshot("1"), listedSnapshot("-2"), listedSnapshot("3"), listedSnapshot("0")}, {{"1", "-2", "0"}, true},
      runner, recorded.callback(), stop.get_token());
  EXPECT_EQ(runner.calls[0], deleteCall("1"));
  EXPECT_EQ(runner.calls.size(), 2u);
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{"1"});
  // Snapshot 3 is refused for lack of consent, "-2" and "0" in spite of it. Refusals keep the
  // order in which the snapshots were offered.
  EXPECT_EQ(outcome.refused, (std::vector<std::string>{"-2", "3", "0"}));
  EXPECT_EQ(outcome.remaining, std::vector<LocalSnapshot>{listedSnapshot("4")});
  EXPECT_EQ(recorded.steps, (std::vector<SnapshotDeletionStep>{{SnapshotDeletionStep::Kind::starting, "1", false},
                                                               {SnapshotDeletionStep::Kind::finished, "1", true}}));
}

TEST(SnapshotDeletionTest, AStopEndsTheRunAfterTheCurrentSnapshot) {
  FakeRunner runner;
  runner.add(0, "");
  runner.add(0, "");
  runner.add(0, listingOf({"3", "4"}));
  std::stop_source stop;
  // The hook runs during each command. Two recorded calls mean that the delete of 2 is under way,
  // so the stop arrives in the middle of that command.
  runner.onRun = [&] {
    if (runner.calls.size() == 2) stop.request_stop();
  };
  const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
      {listedSnapshot("1"), listedSnapshot("2"), listedSnapshot("3"), listedSnapshot("4")},
      {{"1", "2", "3", "4"}, true}, runner, {}, stop.get_token());
  // Snapshot 2 still counts as deleted because its command finished and the listing no longer
  // shows it. Those not yet started go to stopped rather than to failed.
  EXPECT_EQ(outcome.deleted, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(outcome.stopped, (std::vector<std::string>{"3", "4"}));
  // The closing listing runs even though the stop is already raised. Without it nothing could
  // confirm that 1 and 2 are gone.
  EXPECT_EQ(runner.calls.back(), (std::vector<std::string>{"--jsonout", "-c", "root", "list"}));
}

// The exit status and the listing disagree on purpose for snapshots 1 and 2. Being absent from the
// listing makes 2 deleted despite its error, and being present makes 1 failed despite its success.
TEST(SnapshotDeletionTest, TheSecondListingDecidesWhatWasDeleted) {
  FakeRunner runner;
  runner.add(0, "");                                 // 1: ok but still listed
  runner.add(1, "", "Deleting snapshot failed.\n");  // 2: failed but gone
  runner.add(1, "", "No permissions.\n");            // 3: refused
  runner.addThrow("cannot start snapper");           // 4: never ran
  // Snapshot 4 is absent here too but does not count as deleted: its command never started, so its
  // absence cannot be credited to this run.
  runner.add(0, listingOf({"1", "3"}));
  Recorded recorded;
  std::stop_source stop;
  const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
      {listedSnapshot("1"), listedSnapshot("2"), listedSnapshot("3"), listedSnapshot("4")},
      {{"1", "2", "3", "4"}, true}, runner, recorded.callback(), stop.get_token());
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{"2"});
  using Kind = SnapperFailure::Kind;
  EXPECT_EQ(outcome.failed,
            (std::vector<std::pair<std::string, SnapperFailure>>{{"1", SnapperFailure::of(Kind::stillListed)},
                                                                 {"3", SnapperFailure::saying("No permissions.")},
                                                                 {"4", {Kind::notRun, "cannot start snapper", 0}}}));
  // Four snapshots report a start and a finish each, 4 * 2 = 8, including the one whose command
  // threw.
  EXPECT_EQ(recorded.steps.size(), 8u);
  EXPECT_EQ(outcome.remaining.size(), 2u);
}

// A run its runner reports cut short may or may not have deleted its
// snapshot: the listing after it decides, and the rest of the run is
// stopped.
TEST(SnapshotDeletionTest, ARunTheStopCutIsStoppedUnlessTheListingShowsItGone) {
  // The same interrupted run with two different listings after it, and the deleted and stopped
  // numbers each must lead to.
  struct Case {
    std::vector<std::string> listedAfter;
    std::vector<std::string> deleted;
    std::vector<std::string> stopped;
  };
  // If 6 is still listed, it joins 5 in stopped, in the order they were to run. If only 5 is
  // listed, 6 is deleted and 5 alone is stopped.
  for (const Case& c : {Case{{"5", "6"}, {}, {"6", "5"}}, Case{{"5"}, {"6"}, {"5"}}}) {
    FakeRunner runner;
    // The stopped flag outweighs the status of 1, which would otherwise put snapshot 6 among the
    // failures.
    SnapshotCommandResult cut{1, "", ""};
    cut.stopped = true;
    runner.answers.push_back({cut, std::nullopt});
    runner.add(0, listingOf(c.listedAfter));
    std::stop_source stop;
    runner.onRun = [&] { stop.request_stop(); };  // the Stop comes while snapshot 6 runs
    Recorded recorded;
    const SnapshotDeletionOutcome outcome = LocalSnapshots::deleteSnapshots(
        {listedSnapshot("6"), listedSnapshot("5")}, {{"6", "5"}, true}, runner, recorded.callback(), stop.get_token());
    EXPECT_EQ(outcome.deleted, c.deleted);
    EXPECT_EQ(outcome.stopped, c.stopped);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(outcome.remaining.size(), c.listedAfter.size());
    EXPECT_EQ(runner.calls.size(), 2u);  // snapshot 5 never ran; the listing did
    // This step says false even in the case where 6 turns out to be deleted. Steps are reported as
    // each command ends, before the closing listing is read, so they are progress and not the
    // final result.
    EXPECT_EQ(recorded.steps.back(), (SnapshotDeletionStep{SnapshotDeletionStep::Kind::finished, "6", false}));
  }
}

// The delete command succeeds, but with no listing to compare against the snapshot is reported as
// unconfirmed. An exit status of 0 alone is not enough to call it deleted.
TEST(SnapshotDeletionTest, AFailedSecondListingConfirmsNothing) {
  FakeRunner runner;
  runner.add(0, "");
  runner.add(1, "", "list failed");
  std::stop_source stop;
  const SnapshotDeletionOutcome outcome =
      LocalSnapshots::deleteSnapshots({listedSnapshot("1")}, {{"1"}, true}, runner, {}, stop.get_token());
  EXPECT_TRUE(outcome.deleted.empty());
  EXPECT_EQ(outcome.failed, (std::vector<std::pair<std::string, SnapperFailure>>{
                                {"1", SnapperFailure::of(SnapperFailure::Kind::unconfirmed)}}));
}

// Records the request and answers with a prepared result.
class FakeProcessRunner final : public ProcessRunner {
 public:
  // Returned for every request until a test changes it, so one setting can serve several commands.
  ProcessResult answer;
  std::vector<ProcessRequest> requests;
  // The stop token is ignored; a stopped run would have to be described in the prepared answer.
  ProcessResult run(const ProcessRequest& request, const std::stop_token&) override {
    requests.push_back(request);
    return answer;
  }
};

TEST(SnapperRunnerTest, NoSnapperMeansUnavailableAndNothingStarts) {
  test::TempTree tree;
  FakeProcessRunner processes;
  // The first argument is the folder searched for snapper, and the empty tree holds none. The
  // search therefore does not depend on what the machine has installed.
  SnapperRunner runner(tree.root(), processes);
  EXPECT_FALSE(runner.isAvailable());
  EXPECT_EQ(LocalSnapshots::list(runner), LocalSnapshotListing::unavailable());
  // Listing turns a missing snapper into an unavailable result, but a direct run has no such
  // result to give and throws.
  EXPECT_THROW(runner.run(deleteCall("1")), std::runtime_error);
  EXPECT_TRUE(processes.requests.empty());
}

TEST(SnapperRunnerTest, RunsAtItsFoundPathWithATimeLimitInTheCLocale) {
  test::TempTree tree;
  // The file has to exist and be executable to be found. Its content does not matter, because the
  // fake process runner answers in its place.
  const std::string program = tree.file("snapper", "#!/bin/sh\n", 0755);
  FakeProcessRunner processes;
  SnapperRunner runner(tree.root(), processes);
  // Together these describe a run that started, ended well and delivered all its output.
  processes.answer.launched = true;
  processes.answer.exitStatus = 0;
  processes.answer.outputComplete = true;
  processes.answer.standardOutput = listingOf({"5"});
  EXPECT_EQ(LocalSnapshots::list(runner).snapshots.size(), 1u);
  const ProcessRequest& listed = processes.requests.back();
  EXPECT_EQ(listed.executable, program);
  EXPECT_EQ(listed.timeout, std::chrono::seconds(60));
  ASSERT_TRUE(listed.environment);
  // The C locale keeps snapper's messages and the month names in its table in English, the form
  // that the parsing and the checks for a missing configuration expect.
  EXPECT_EQ(listed.environment->at("LC_ALL"), "C");
  EXPECT_EQ(listed.afterExitGrace, SnapperRunner::kExitGrace);
  EXPECT_EQ(listed.terminationGrace, SnapperRunner::kExitGrace);

  processes.answer.timedOut = true;
  processes.answer.exitStatus = -1;
  const SnapshotCommandResult result = runner.run(deleteCall("5"));
  // A deletion is given 300 seconds, five times the 60 a listing gets.
  EXPECT_EQ(processes.requests.back().timeout, std::chrono::seconds(300));
  EXPECT_NE(result.status, 0);
  // The runner's own ending is a record, never words put in snapper's mouth.
  EXPECT_TRUE(result.timedOut);
  // The limit travels with the result so that a caller can name it without knowing which command
  // had which limit.
  EXPECT_EQ(result.timeLimitSeconds, 300);
  EXPECT_EQ(result.standardError, "");

  // Clears the timeout and the output of the earlier steps, which would otherwise leak into this
  // case.
  processes.answer = {};
  processes.answer.launched = false;
  processes.answer.launchError = "Running snapper: no";
  EXPECT_EQ(LocalSnapshots::list(runner),
            LocalSnapshotListing::failed({SnapperFailure::Kind::notRun, "Running snapper: no", 0}));
}

// A fake snapper on a private folder: it prints a recorded listing of the
// snapshots still in its state file, deletes what it is allowed to, and
// refuses snapshot 7 as snapper refuses a user its ALLOW_USERS leaves out.
TEST(SnapperRunnerTest, ListConsentDeleteAndListAgainThroughAFakeSnapper) {
  test::TempTree tree;
  const std::string state = tree.file("state", "5 6 7\n");
  // The state file holds the numbers on one line. A listing dates each one by n - 4, so 5 falls on
  // 2024-05-01 and 7 on 2024-05-03, making 7 the newest. For a delete, the fourth argument is the
  // number, and grep -vx drops just the entry equal to it.
  tree.file("snapper",
            "#!/bin/sh\n"
            "state='" +
                state +
                "'\n"
                "case \"$*\" in\n"
                "  '--jsonout -c root list')\n"
                "    printf '{\"root\": [{\"number\": 0, \"description\": \"current\"}'\n"
                "    for n in $(cat \"$state\"); do\n"
                "      printf ', {\"number\": %s, \"date\": \"2024-05-0%s 10:00:00\", \"description\": \"timeline\", "
                "\"cleanup\": \"timeline\"}' \"$n\" \"$((n - 4))\"\n"
                "    done\n"
                "    printf ']}\\n' ;;\n"
                "  '-c root delete 7') echo 'No permissions.' >&2; exit 1 ;;\n"
                "  '-c root delete '*) n=${4}; echo $(tr ' ' '\\n' < \"$state\" | grep -vx \"$n\") > \"$state\" ;;\n"
                "  *) echo \"Unknown command '$*'.\" >&2; exit 2 ;;\n"
                "esac\n",
            0755);
  // With no process runner passed in, the script is started as a real process.
  SnapperRunner runner(tree.root());
  ASSERT_TRUE(runner.isAvailable());
  const LocalSnapshotListing listing = LocalSnapshots::list(runner);
  ASSERT_EQ(listing.kind, LocalSnapshotListing::Kind::listed) << listing.failure.text;
  ASSERT_EQ(listing.snapshots.size(), 3u);
  EXPECT_EQ(listing.snapshots[0].number, "7");

  std::stop_source stop;
  const SnapshotDeletionOutcome outcome =
      LocalSnapshots::deleteSnapshots(listing.snapshots, {{"5", "7"}, true}, runner, {}, stop.get_token());
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{"5"});
  EXPECT_EQ(outcome.failed,
            (std::vector<std::pair<std::string, SnapperFailure>>{{"7", SnapperFailure::saying("No permissions.")}}));
  EXPECT_EQ(outcome.refused, std::vector<std::string>{"6"});
  ASSERT_EQ(outcome.remaining.size(), 2u);
  EXPECT_EQ(outcome.remaining[0].number, "7");
  EXPECT_EQ(outcome.remaining[1].number, "6");
}

// Stop lets the deletion under way finish (a snapshot half deleted is
// neither kept nor gone) and stops before the next; the listing after it
// counts the finished one as deleted. The runner itself still ends a run
// at once when its own caller's stop is raised.
TEST(SnapperRunnerTest, StopLetsTheDeletionUnderWayFinish) {
  test::TempTree tree;
  const std::string started = tree.path("started");
  const std::string release = tree.path("release");
  // Opening a named pipe blocks until the other end is opened too. The two pipes thus hold the
  // script and the test in step without any sleeping: one tells that a delete has begun, the other
  // lets it end.
  ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
  const std::string state = tree.file("state", "5 6\n");
  // A delete announces itself on the first pipe, waits on the second and only then edits the state
  // file. While it waits, the snapshot is still in the listing.
  tree.file("snapper",
            "#!/bin/sh\n"
            "state='" +
                state +
                "'\n"
                "case \"$*\" in\n"
                "  '--jsonout -c root list')\n"
                "    printf '{\"root\": [{\"number\": 0, \"description\": \"current\"}'\n"
                "    for n in $(cat \"$state\"); do printf ', {\"number\": %s}' \"$n\"; done\n"
                "    printf ']}\\n' ;;\n"
                "  '-c root delete '*) echo started > '" +
                started + "'; read line < '" + release +
                "'\n"
                "    n=${4}; echo $(tr ' ' '\\n' < \"$state\" | grep -vx \"$n\") > \"$state\" ;;\n"
                "  *) exit 2 ;;\n"
                "esac\n",
            0755);
  SnapperRunner runner(tree.root());
  std::stop_source stop;
  // The deleting thread writes steps and outcome, so this thread must not read them before the
  // join.
  std::vector<SnapshotDeletionStep> steps;
  SnapshotDeletionOutcome outcome;
  // The deletion blocks inside the script, so it needs its own thread while this one raises the
  // stop and releases it.
  std::thread deleting([&] {
    outcome = LocalSnapshots::deleteSnapshots(
        {listedSnapshot("6"), listedSnapshot("5")}, {{"6", "5"}, true}, runner,
        [&](const SnapshotDeletionStep& step) { steps.push_back(step); }, stop.get_token());
  });
  {
    std::ifstream signal(started);  // opens once snapper is inside its delete of 6
    std::string line;
    std::getline(signal, line);
    EXPECT_EQ(line, "started");
  }
  // Snapper is waiting on the release pipe at this moment. If the stop reached the running
  // command, 6 would stay in the state file and be counted as stopped.
  stop.request_stop();
  {
    std::ofstream go(release);  // snapper may finish now
    go << "go\n";
  }
  deleting.join();
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{"6"});
  EXPECT_EQ(outcome.stopped, std::vector<std::string>{"5"});
  EXPECT_TRUE(outcome.failed.empty());
  ASSERT_EQ(outcome.remaining.size(), 1u);
  EXPECT_EQ(outcome.remaining[0].number, "5");
  ASSERT_EQ(steps.size(), 2u);
  // The second and last step is the finish of 6, reported as a success. No step is reported for 5,
  // which was not begun.
  EXPECT_TRUE(steps[1].ok);

  // The runner, asked with its caller's stop already raised, starts nothing that lasts.
  const SnapshotCommandResult cut = runner.run(deleteCall("5"), stop.get_token());
  // Nobody reads the started pipe any more, so a script left alone would block there until the
  // time limit. As with a timeout, the cut is told by a flag and the error text stays empty.
  EXPECT_TRUE(cut.stopped);
  EXPECT_NE(cut.status, 0);
  EXPECT_EQ(cut.standardError, "");
}

// snapper exits with its whole listing written while a process it started
// keeps the output open: the listing is good, and read without waiting for
// that process.
TEST(SnapperRunnerTest, AListingWhoseChildKeepsTheOutputOpenIsGood) {
  test::TempTree tree;
  // The background sleep inherits the output pipe and would hold it open for 300 seconds. Waiting
  // for the end of the output would run past the 60 seconds a listing is allowed.
  tree.file("snapper",
            "#!/bin/sh\n"
            "printf '%s' '" +
                listingOf({"5", "6"}) +
                "'\n"
                "sleep 300 &\n"
                "exit 0\n",
            0755);
  SnapperRunner runner(tree.root());
  const LocalSnapshotListing listing = LocalSnapshots::list(runner);
  ASSERT_EQ(listing.kind, LocalSnapshotListing::Kind::listed) << listing.failure.text;
  EXPECT_EQ(listing.snapshots, (std::vector<LocalSnapshot>{listedSnapshot("6"), listedSnapshot("5")}));
}

TEST(SnapperRunnerTest, TimeshiftIsSeenByItsSettingsFile) {
  test::TempTree tree;
  // The check looks below the folder it is given, so the temporary tree stands in for the root of
  // the file system. An empty JSON object is enough for the file to count.
  EXPECT_FALSE(timeshiftInstalled(tree.root()));
  tree.file("etc/timeshift/timeshift.json", "{}");
  EXPECT_TRUE(timeshiftInstalled(tree.root()));
}

// The real snapper on a btrfs of its own (an image on a loop device), with a
// configuration of its own that stands in for "root": list, delete with
// consent, list again. It needs root, snapper and mkfs.btrfs, and a machine
// that allows loop mounts; elsewhere it is skipped and says why.
class RealSnapperTest : public testing::Test {
 protected:
  // Searches the system's program folders rather than the caller's PATH, the same list of folders
  // the runner class names.
  static std::optional<std::string> tool(const char* name) {
    return findExecutable(name, std::string(SnapperRunner::kSystemFolders));
  }
  // Runs a helper program for real, with a limit of 120 seconds so that a hanging mount or snapper
  // cannot hold up the tests for good.
  static ProcessResult run(const std::string& program, std::vector<std::string> arguments) {
    ProcessRequest request;
    request.executable = program;
    request.arguments = std::move(arguments);
    request.timeout = std::chrono::seconds(120);
    return SystemProcessRunner().run(request);
  }
  static bool ran(const ProcessResult& result) { return result.launched && result.exitStatus == 0; }

  // Runs after a skip or a failed assertion too, so the flags limit the cleanup to what was really
  // set up. The configuration goes first because it refers to the mounted volume, and the unmount
  // comes before the destruction of tree_, which holds the mount point and the image.
  void TearDown() override {
    if (configured_) run(*snapper_, {"--no-dbus", "-c", config_, "delete-config"});
    if (mounted_) run(*tool("umount"), {mount_});
  }

  test::TempTree tree_{"bm-snapper-"};
  std::optional<std::string> snapper_;
  // The process id keeps test processes running at the same time from sharing a configuration
  // name.
  std::string config_ = "bmtest" + std::to_string(::getpid());
  std::string mount_;
  bool mounted_ = false;
  bool configured_ = false;
};

// What the machine cannot offer leads to a skip, while a failure in a step that should work once
// the tools are there fails the test.
TEST_F(RealSnapperTest, ListsDeletesAndListsAgainOnALoopBtrfs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a loop btrfs and to run snapper on it";
  snapper_ = tool("snapper");
  if (!snapper_) GTEST_SKIP() << "snapper is not installed in the system's program folders";
  const std::optional<std::string> mkfs = tool("mkfs.btrfs");
  const std::optional<std::string> mount = tool("mount");
  if (!mkfs || !mount || !tool("umount")) GTEST_SKIP() << "mkfs.btrfs, mount or umount is missing";
  const std::string image = tree_.path("disk.img");
  // The file is created empty and then extended to 256 * 1048576 = 268435456 bytes. The extension
  // writes no data, so the image takes little real space until it is formatted and used.
  ASSERT_EQ(::truncate(tree_.file("disk.img").c_str(), 256LL << 20), 0);
  ASSERT_TRUE(ran(run(*mkfs, {"-q", image})));
  mount_ = tree_.dir("mnt");
  if (!ran(run(*mount, {"-o", "loop", image, mount_}))) GTEST_SKIP() << "this machine does not allow loop mounts";
  // Set right after the mount succeeds, so that a skip at the next step still unmounts.
  mounted_ = true;
  const ProcessResult created = run(*snapper_, {"--no-dbus", "-c", config_, "create-config", mount_});
  if (!ran(created)) GTEST_SKIP() << "snapper could not set up a configuration here: " << created.standardError;
  configured_ = true;
  // Created one after the other, so in a listing with the newest first "bm second" is at index 0
  // and "bm first" at index 1.
  for (const char* description : {"bm first", "bm second"})
    ASSERT_TRUE(ran(run(*snapper_, {"--no-dbus", "-c", config_, "create", "-d", description})));

  // The runner asks for the root file system's configuration; this stand-in
  // hands snapper the test's own instead, without the D-Bus daemon.
  tree_.file("bin/snapper",
             "#!/bin/sh\n"
             "n=$#; prev=\n"
             "for a in \"$@\"; do\n"
             "  if [ \"$prev\" = -c ]; then a='" +
                 config_ +
                 "'; fi\n"
                 "  set -- \"$@\" \"$a\"; prev=$a\n"
                 "done\n"
                 "shift $n\n"
                 "exec '" +
                 *snapper_ + "' --no-dbus \"$@\"\n",
             0755);
  SnapperRunner runner(tree_.path("bin"));
  const LocalSnapshotListing listing = LocalSnapshots::list(runner);
  ASSERT_EQ(listing.kind, LocalSnapshotListing::Kind::listed) << listing.failure.text;
  ASSERT_EQ(listing.snapshots.size(), 2u);
  EXPECT_EQ(listing.snapshots[0].description, "bm second");
  EXPECT_TRUE(listing.snapshots[0].date.has_value());

  // The older snapshot is chosen, which leaves "bm second" to be recognised by its description
  // afterwards.
  const std::string gone = listing.snapshots[1].number;
  std::stop_source stop;
  const SnapshotDeletionOutcome outcome =
      LocalSnapshots::deleteSnapshots(listing.snapshots, {{gone}, true}, runner, {}, stop.get_token());
  EXPECT_EQ(outcome.deleted, std::vector<std::string>{gone});
  EXPECT_TRUE(outcome.failed.empty());
  ASSERT_EQ(outcome.remaining.size(), 1u);
  EXPECT_EQ(outcome.remaining[0].description, "bm second");
}

}  // namespace
}  // namespace bm
