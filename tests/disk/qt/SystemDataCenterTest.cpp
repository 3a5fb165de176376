/*
 * Tests the center that measures system data, keeps the last result in the preferences and decides
 * when to measure again. Most tests use a fixture in which a request only queues the work; the
 * test then runs it, lets the result arrive through the event loop and reads the center's state,
 * its signals and the stored values. A relaunch is played by building a second center over the
 * same preferences. The remaining tests cover the stored text form, the live center's background
 * lane and the source of scan facts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "disk/SystemDataStored.h"
#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/BackgroundPriority.h"
#include "platform/PreferenceStore.h"
#include "support/ScratchPreferences.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;

SystemDataMeasurement measured(double at, uint64_t caches) {
  SystemDataMeasurement measurement;
  measurement.locations = {{Kind::systemCaches, caches}};
  measurement.measuredAt = Date{at};
  return measurement;
}

// A center whose background work waits in a queue until the test runs it,
// and whose clock the test sets.
class CenterTest : public ::testing::Test {
 protected:
  // The store's file lies in the test's own temporary tree, so what one center saves is there for
  // the next but never reaches the user's preferences.
  CenterTest() : preferences(tree.path("preferences.json")) {
    SystemDataCenter::Environment env;
    env.measure = [this](const std::stop_token& stop) {
      ++measures;
      stoppedWhenMeasuring = stop.stop_requested();
      // The counter was just raised, so the first run yields 100 and the second 200, and a figure
      // tells which run it came from. A result is returned even after a stop, which leaves it to
      // the center to discard it.
      return measured(now.secondsSince1970, 100 * (measures));
    };
    env.runInBackground = [this](std::function<void()> work) { queued.push_back(std::move(work)); };
    env.now = [this] { return now; };
    env.preferences = &preferences;
    environment = env;
    center = std::make_unique<SystemDataCenter>(env);
  }
  // The next launch: a new center over the same preferences.
  void relaunch() { center = std::make_unique<SystemDataCenter>(environment); }
  // Runs the oldest queued measurement and lets its result land.
  void runQueued() {
    // A fatal assertion leaves just this helper, so an empty queue is reported here and the
    // calling test goes on.
    ASSERT_FALSE(queued.empty());
    auto work = std::move(queued.front());
    queued.pop_front();
    work();
    QCoreApplication::processEvents();
  }

  // The order matters: the path of the preferences comes from the tree, and the center, declared
  // last, is destroyed before the preferences it points to.
  test::TempTree tree;
  PreferenceStore preferences;
  Date now{1'000'000};
  int measures = 0;
  bool stoppedWhenMeasuring = false;
  std::deque<std::function<void()>> queued;
  SystemDataCenter::Environment environment;
  std::unique_ptr<SystemDataCenter> center;
};

// The next launch shows what the last one measured at once and measures
// again only once it is too old.
TEST_F(CenterTest, ALaunchShowsTheKeptMeasurementAndMeasuresOnlyWhenItIsStale) {
  center->refreshIfStale(600);
  runQueued();
  // A copy, since relaunch() destroys the center that owns the original.
  const SystemDataMeasurement kept = *center->measurement();

  now = Date{now.secondsSince1970 + 599};
  relaunch();
  ASSERT_TRUE(center->measurement());
  EXPECT_EQ(center->measurement()->locations, kept.locations);
  // The date has been through its stored form, so it is compared to within a millisecond instead
  // of exactly.
  EXPECT_NEAR(center->measurement()->measuredAt.secondsSince1970, kept.measuredAt.secondsSince1970, 1e-3);
  EXPECT_EQ(center->outsideHomeBytes(), 100u);
  center->refreshIfStale(600);
  EXPECT_FALSE(center->isMeasuring());
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(measures, 1);

  // 599 + 1 reaches the limit of 600 exactly, and an age equal to the limit already counts as
  // stale.
  now = Date{now.secondsSince1970 + 1};  // 600 s old
  relaunch();
  center->refreshIfStale(600);
  EXPECT_TRUE(center->isMeasuring());
  runQueued();
  EXPECT_EQ(center->measurement()->locations.at(Kind::systemCaches), 200u);
  EXPECT_EQ(measures, 2);
}

TEST_F(CenterTest, AKeptMeasurementThatCannotBeReadIsNoMeasurement) {
  // The texts fail in different ways: no JSON at all, an object without its members, an unknown
  // kind of location, and a negative size.
  for (const std::string& stored :
       {std::string("not json"), std::string("{}"),
        std::string(R"({"locations":{"bogus":1},"otherAccounts":0,"complete":true,"measuredAt":1})"),
        std::string(R"({"locations":{"systemCaches":-1},"otherAccounts":0,"complete":true,"measuredAt":1})")}) {
    preferences.setData(SystemDataCenter::lastMeasurementKey, stored);
    relaunch();
    EXPECT_FALSE(center->measurement()) << stored;
    center->refreshIfStale(600);
    EXPECT_TRUE(center->isMeasuring()) << stored;
    // Empties the queue and ends the run, so the next text starts from a center with nothing
    // pending.
    runQueued();
  }
}

TEST(SystemDataStored, EveryMemberComesBackAsItWasKept) {
  SystemDataMeasurement measurement;
  // UINT64_MAX fits neither a signed 64-bit number nor a double without loss, so it comes back
  // intact only if sizes are kept as whole unsigned numbers. The quotes in the system name below
  // check escaping in the same way.
  measurement.locations = {{Kind::systemCaches, 5}, {Kind::sharedLibrary, UINT64_MAX}};
  measurement.applicationsBytes = 123'000'000;
  measurement.systemInHomeBytes = 268'435'456;
  measurement.otherAccounts = 3;
  measurement.systemName = "Debian \"bookworm\" GNU/Linux";
  measurement.complete = false;
  measurement.measuredAt = Date{1'700'000'000};
  std::optional<SystemDataMeasurement> back = SystemData::decodeMeasurement(SystemData::encodeMeasurement(measurement));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, measurement);
}

// Members it does not know are passed over; a location of a kind it does not
// know makes the whole measurement unreadable (it is measured again).
TEST(SystemDataStored, UnknownMembersArePassedOverAndUnknownKindsRefused) {
  const std::optional<SystemDataMeasurement> back =
      SystemData::decodeMeasurement(R"({"locations":{"systemCaches":5,"updates":2},"applicationsBytes":77,)"
                                    R"("otherAccounts":1,"complete":true,"measuredAt":1,"volumes":[]})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->locations, (std::map<Kind, uint64_t>{{Kind::updates, 2}, {Kind::systemCaches, 5}}));
  EXPECT_EQ(back->otherAccounts, 1);
  EXPECT_EQ(back->systemName, "");  // kept before the system was named
  EXPECT_EQ(back->applicationsBytes, 77u);
  EXPECT_TRUE(back->complete);
  // Kept before the apps were measured: no figure, and its places hold them.
  const std::optional<SystemDataMeasurement> older = SystemData::decodeMeasurement(
      R"({"locations":{"systemCaches":5},"otherAccounts":1,"complete":true,"measuredAt":1})");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->applicationsBytes, std::nullopt);
  EXPECT_EQ(older->systemInHomeBytes, 0u);  // nor a swap file in the home folder
  // A missing figure is accepted, but one that is present and wrong refuses the whole text: -4 is
  // below zero, and "4" is a string where a number belongs.
  EXPECT_FALSE(SystemData::decodeMeasurement(
      R"({"locations":{},"applicationsBytes":-4,"otherAccounts":1,"complete":true,"measuredAt":1})"));
  EXPECT_FALSE(SystemData::decodeMeasurement(
      R"({"locations":{},"systemInHomeBytes":"4","otherAccounts":1,"complete":true,"measuredAt":1})"));
  EXPECT_FALSE(SystemData::decodeMeasurement(
      R"({"locations":{"systemCaches":5,"macOS":9},"otherAccounts":1,"complete":true,"measuredAt":1})"));
}

// The live center measures on the pool's low-priority lane, whose threads
// keep that priority; the calling thread keeps its own.
TEST(SystemDataCenterLive, MeasuresOnTheLowPriorityLane) {
  test::ScratchPreferences preferences;
  WorkerPool workers;
  SystemDataCenter::Environment live = SystemDataCenter::Environment::live(nullptr, preferences.store(), workers);
  std::mutex lock;
  std::condition_variable done;
  std::optional<std::pair<int, int>> seen;
  const int mine = threadNice();
  // The work refers to locals of this test, so the wait below is also what keeps them alive until
  // it has run. Notifying under the lock keeps the waiter from going on before notify_all() is
  // done.
  live.runInBackground([&] {
    std::lock_guard guard(lock);
    seen = std::pair{threadNice(), threadDiskPriority()};
    done.notify_all();
  });
  std::unique_lock guard(lock);
  // The condition is checked before sleeping, so it does not matter if the work finished first.
  done.wait(guard, [&] { return seen.has_value(); });
  // A thread that is already nicer than 10 stays so: started at 0 it runs at 10, started at 15 it
  // stays at 15.
  EXPECT_EQ(seen->first, std::max(mine, 10));
  EXPECT_EQ(seen->second, backgroundDiskPriority());
  EXPECT_EQ(threadNice(), mine);
}

TEST_F(CenterTest, FirstRequestMeasuresPublishesOnceAndRemembersWhatLayOutside) {
  test::SignalCounter measuring(center.get(), &SystemDataCenter::isMeasuringChanged);
  test::SignalCounter published(center.get(), &SystemDataCenter::measurementChanged);
  center->refreshIfStale(600);
  EXPECT_TRUE(center->isMeasuring());
  EXPECT_EQ(center->generation(), 1);
  center->refreshIfStale(600);  // one run at a time
  EXPECT_EQ(center->generation(), 1);
  EXPECT_EQ(queued.size(), 1u);

  runQueued();
  EXPECT_FALSE(center->isMeasuring());
  // One change when the run starts and one when it ends; the refused second request adds none.
  EXPECT_EQ(measuring.count(), 2);
  EXPECT_EQ(published.count(), 1);
  ASSERT_TRUE(center->measurement());
  EXPECT_EQ(center->measurement()->locations.at(Kind::systemCaches), 100u);
  EXPECT_EQ(center->outsideHomeBytes(), 100u);
  EXPECT_EQ(preferences.intValue(SystemDataCenter::lastOutsideHomeKey), 100);
}

TEST_F(CenterTest, AgeDecidesWhetherANewRunStartsAndAFutureDateIsTooOld) {
  center->refreshIfStale(600);
  runQueued();
  struct Case {
    double age;
    bool starts;
  };
  // The rows build on each other. 599 and 0 start nothing, so the first measurement stays; 600 and
  // -1 each run and replace it, which with the first run makes 3.
  for (const Case& c : {Case{599, false}, Case{0, false}, Case{600, true}, Case{-1, true}}) {
    // The age is set against the measurement held at that moment, as a run in an earlier row moves
    // its date.
    now = Date{center->measurement()->measuredAt.secondsSince1970 + c.age};
    const int64_t before = center->generation();
    center->refreshIfStale(600);
    EXPECT_EQ(center->generation() - before, c.starts ? 1 : 0) << c.age;
    if (c.starts) runQueued();
  }
  EXPECT_EQ(measures, 3);
}

// Stopping does not take the work out of the queue. It still runs, sees the stop through its token
// and returns a figure, which must reach neither the center, its signal nor the saved number.
TEST_F(CenterTest, AStoppedRunPublishesNothingAndEndsTheMeasuringState) {
  preferences.setInt(SystemDataCenter::lastOutsideHomeKey, 55);
  test::SignalCounter published(center.get(), &SystemDataCenter::measurementChanged);
  center->refreshIfStale(600);
  center->stop();
  runQueued();
  EXPECT_TRUE(stoppedWhenMeasuring);
  EXPECT_FALSE(center->isMeasuring());
  EXPECT_FALSE(center->measurement());
  EXPECT_EQ(published.count(), 0);
  EXPECT_EQ(preferences.intValue(SystemDataCenter::lastOutsideHomeKey), 55);
  EXPECT_EQ(center->outsideHomeBytes(), 55u);  // an earlier launch's figure

  center->refreshIfStale(600);  // the next request starts afresh
  EXPECT_EQ(center->generation(), 2);
  runQueued();
  // The new run has a stop token of its own; the earlier stop must not carry over to it.
  EXPECT_FALSE(stoppedWhenMeasuring);
  EXPECT_TRUE(center->measurement());
}

// A saved value counts only if it is a number and not negative: the string "12" and -4 both read
// as 0, while a double such as 1.5e9 is taken as whole bytes.
TEST_F(CenterTest, OutsideHomeBeforeAnyMeasurementReadsOnlyASavedNumber) {
  EXPECT_EQ(center->outsideHomeBytes(), 0u);
  preferences.setString(SystemDataCenter::lastOutsideHomeKey, "12");
  EXPECT_EQ(center->outsideHomeBytes(), 0u);
  preferences.setInt(SystemDataCenter::lastOutsideHomeKey, -4);
  EXPECT_EQ(center->outsideHomeBytes(), 0u);
  preferences.setInt(SystemDataCenter::lastOutsideHomeKey, 4096);
  EXPECT_EQ(center->outsideHomeBytes(), 4096u);
  preferences.setDouble(SystemDataCenter::lastOutsideHomeKey, 1.5e9);
  EXPECT_EQ(center->outsideHomeBytes(), 1'500'000'000u);
}

TEST_F(CenterTest, AResultLandingAfterTheCenterIsGoneIsDropped) {
  center->refreshIfStale(600);
  // The work is still queued and outlives its center. It measures once more, but its result must
  // find no center to land in and be dropped without touching the destroyed one.
  center.reset();
  runQueued();
  EXPECT_EQ(measures, 1);
}

TEST_F(CenterTest, BreakdownNeedsAReportWithCapacityAndGradesTheHomeScan) {
  SystemDataScanFacts scan;
  EXPECT_FALSE(center->breakdown(scan));
  // A report alone is not enough: its capacity is still unset, so there is no total to break down.
  scan.storage = StorageReport{};
  EXPECT_FALSE(center->breakdown(scan));

  center->refreshIfStale(600);
  runQueued();
  // Used space is 10,000 - 4,000 = 6,000, and without the 1,000 of the home folder 5,000 remain as
  // the total. The one measured location names 100 of them.
  scan.storage->totalCapacity = 10'000;
  scan.storage->available = 4'000;
  scan.knownHomeFootprintBytes = 1'000;
  scan.wasTruncated = true;  // a truncated scan from before launch does not count
  std::optional<SystemDataBreakdown> breakdown = center->breakdown(scan);
  ASSERT_TRUE(breakdown);
  EXPECT_EQ(breakdown->completeness, SystemDataBreakdown::Completeness::complete);
  EXPECT_EQ(breakdown->totalBytes, 5'000u);
  EXPECT_EQ(breakdown->namedBytes, 100u);

  scan.hasScanned = true;
  EXPECT_EQ(center->breakdown(scan)->completeness, SystemDataBreakdown::Completeness::homeIncomplete);
  // Having no home figure at all outranks the truncated scan, which is still set here.
  scan.knownHomeFootprintBytes.reset();
  EXPECT_EQ(center->breakdown(scan)->completeness, SystemDataBreakdown::Completeness::homeNotMeasured);
}

TEST(SystemDataScanSource, NotifiesOnlyWhenTheFactsChange) {
  SystemDataScanSource source;
  test::SignalCounter changed(&source, &SystemDataScanSource::scanFactsChanged);
  SystemDataScanFacts facts;
  // These facts equal the ones the source starts with, so even the first call signals nothing.
  source.setScanFacts(facts);
  EXPECT_EQ(changed.count(), 0);
  facts.hasScanned = true;
  source.setScanFacts(facts);
  source.setScanFacts(facts);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(source.scanFacts().hasScanned);
}

}  // namespace
}  // namespace bm
