/*
 * Tests the life of a departed app's record, from the moment the app disappears to the moment the
 * record is pruned. A read of the installed apps creates records, dueIdentifiers picks those to
 * measure, and applyLeftoverPlan turns a measurement into a state and a time for the next check.
 * Dismissing, choosing the latest app with leftovers and pruning work on the same list. The
 * current time is passed in, so the age limits are tested without waiting.
 */
#include <gtest/gtest.h>

#include "companion/DepartedApps.h"

namespace bm {
namespace {

using namespace departedApps;
using State = DepartedApp::State;

// A fixed present; the ages and deadlines in these tests are offsets from it.
const Date t0{1'800'000'000};

InstalledAppsSnapshot::App app(const std::string& id) {
  return {id, id + " name", "/home/u/Applications/" + id + ".AppImage"};
}

// Keys are lower-cased as in the store's known apps, while the app inside keeps the spelling it
// was given. With readable set to false, the snapshot stands for a read in which the app folders
// could not be listed.
InstalledAppsSnapshot snapshotOf(std::vector<std::string> ids, bool readable = true) {
  InstalledAppsSnapshot snapshot;
  for (const auto& id : ids) snapshot.apps[lowercasedIdentifier(id)] = app(id);
  snapshot.rootsReadable = readable;
  return snapshot;
}

std::vector<Departure> departuresOf(std::vector<std::string> ids) {
  std::vector<Departure> out;
  for (const auto& id : ids) out.push_back({app(id), std::nullopt});
  return out;
}

// The predicate tells by path whether this program uninstalled the app itself; here it says no to
// everything.
const auto notOurs = [](const std::string&) { return false; };

// Starts with seven known apps, a to g, which is enough to go past the limit of five departures in
// a single read.
struct Fixture : testing::Test {
  CompanionStore store;
  std::vector<DepartedApp> departed;
  void SetUp() override { store.knownApps = snapshotOf({"a", "b", "c", "d", "e", "f", "g"}).apps; }
  // Plays one read in which the apps in gone have disappeared. The snapshot holds the known apps
  // less those, and the departures list names them. The names are compared with the store's keys,
  // so they must be in lower case.
  ReadOutcome read(std::vector<std::string> gone, Date now = t0,
                   std::function<bool(const std::string&)> ours = notOurs) {
    std::vector<std::string> left;
    for (const auto& [key, known] : store.knownApps)
      if (std::find(gone.begin(), gone.end(), key) == gone.end()) left.push_back(key);
    return applyInstalledApps(store, departed, snapshotOf(left), departuresOf(gone), ours, now);
  }
};

TEST_F(Fixture, TheFirstReadRecordsNothing) {
  // With no known apps there is nothing to compare with. The read becomes the baseline and is
  // saved, and even a departure that was reported, "x", is not recorded.
  store.knownApps.clear();
  EXPECT_EQ(applyInstalledApps(store, departed, snapshotOf({"a"}), departuresOf({"x"}), notOurs, t0),
            ReadOutcome::saveOnly);
  EXPECT_TRUE(departed.empty());
  EXPECT_EQ(store.knownApps.size(), 1u);
}

TEST_F(Fixture, AnUnreadableReadChangesNothing) {
  auto before = store.knownApps;
  // The snapshot is empty because it could not be read. Taken at its word it would make all seven
  // apps look removed, so neither the known apps nor the records may change.
  EXPECT_EQ(applyInstalledApps(store, departed, snapshotOf({}, false), departuresOf({"a"}), notOurs, t0),
            ReadOutcome::ignored);
  EXPECT_EQ(store.knownApps, before);
  EXPECT_TRUE(departed.empty());
}

TEST_F(Fixture, OneRemovedAppIsPendingAndDueAtOnce) {
  EXPECT_EQ(read({"a"}), ReadOutcome::recorded);
  ASSERT_EQ(departed.size(), 1u);
  EXPECT_EQ(departed[0].state, State::pending);
  EXPECT_EQ(departed[0].departedAt, t0);
  EXPECT_EQ(departed[0].nextCheck, t0);
  EXPECT_EQ(departed[0].path, "/home/u/Applications/a.AppImage");
  // nextCheck equals the departure time and nothing has been measured yet, so the app is due at
  // that same instant.
  EXPECT_EQ(dueIdentifiers(departed, t0, std::nullopt), std::set<std::string>{"a"});
}

TEST_F(Fixture, FiveVanishedAreRecordedSixAreNot) {
  // Up to five apps missing at once count as removals. With six, the read only updates the known
  // apps and no departure is recorded.
  EXPECT_EQ(read({"a", "b", "c", "d", "e"}), ReadOutcome::recorded);
  EXPECT_EQ(departed.size(), 5u);
  // The first read cut the known apps down to f and g; this brings all seven back for the second
  // half.
  SetUp();
  departed.clear();
  EXPECT_EQ(read({"a", "b", "c", "d", "e", "f"}), ReadOutcome::saveOnly);
  EXPECT_TRUE(departed.empty());
  // Only g is left, so the known apps follow the snapshot even when no departures are recorded.
  EXPECT_EQ(store.knownApps.size(), 1u);
}

TEST_F(Fixture, AnAppUninstalledHereHasNothingLeftAndIsNeverDue) {
  read({"a"}, t0, [](const std::string& path) { return path == "/home/u/Applications/a.AppImage"; });
  ASSERT_EQ(departed.size(), 1u);
  EXPECT_EQ(departed[0].state, State::nothingLeft);
  // Having nothing left is a final state: more than eleven days later the record is still not due.
  EXPECT_TRUE(dueIdentifiers(departed, t0.addingSeconds(1e6), std::nullopt).empty());
}

TEST_F(Fixture, ADismissedRecordStandsAndOthersAreReplaced) {
  read({"a", "b"});
  dismiss(departed, "a");
  // Puts the apps back as if they had been installed again, so the same two can disappear a second
  // time.
  store.knownApps = snapshotOf({"a", "b", "c"}).apps;
  read({"a", "b"}, t0.addingSeconds(100));
  ASSERT_EQ(departed.size(), 2u);
  EXPECT_EQ(departed[0].id(), "a");
  // The user's answer holds for the second departure too: the record for a keeps its state and its
  // old date, while b gets a fresh record dated 100 seconds later.
  EXPECT_EQ(departed[0].state, State::dismissed);
  EXPECT_EQ(departed[0].departedAt, t0);
  EXPECT_EQ(departed[1].id(), "b");
  EXPECT_EQ(departed[1].departedAt, t0.addingSeconds(100));
}

OrphanLeftoverGroup group(const std::string& id, uint64_t bytes, int entries) {
  OrphanLeftoverGroup g;
  g.appId = id;
  g.totalBytes = bytes;
  // The entries stay empty, since it is their number that ends up as the record's places.
  g.entries.resize(entries);
  return g;
}

OrphanRefusedEntry refusal(const std::string& id, OrphanRefusal reason) {
  OrphanRefusedEntry entry;
  entry.appId = id;
  entry.reason = reason;
  return entry;
}

DepartedApp record(const std::string& id, State state, Date at = t0) {
  DepartedApp app;
  app.appId = id;
  app.name = id;
  app.state = state;
  app.departedAt = at;
  // The next check is set to the departure time, so a pending record made here is due from the
  // start.
  app.nextCheck = at;
  return app;
}

TEST(DepartedApps, AGroupMakesItFoundAndAnnouncesOnlyMoreThanZeroBytesOnce) {
  // The spellings differ on purpose between records, groups and due identifiers: "Org.A" has to
  // match "org.a", and "b" has to match "B".
  std::vector<DepartedApp> departed = {record("Org.A", State::pending), record("b", State::pending)};
  OrphanLeftoverPlan plan;
  plan.groups = {group("org.a", 5000, 3), group("B", 0, 1)};
  // The result holds positions in departed, not identifiers: 0 is the first record, the only one
  // with bytes to announce.
  auto announce = applyLeftoverPlan(departed, plan, {"org.a", "b"}, t0);
  EXPECT_EQ(announce, std::vector<size_t>{0});
  EXPECT_EQ(departed[0].state, State::found);
  EXPECT_EQ(departed[0].bytes, 5000u);
  EXPECT_EQ(departed[0].places, 3);
  EXPECT_TRUE(departed[0].notified);
  // Zero bytes: found, but nothing said, and it may still be said later.
  EXPECT_EQ(departed[1].state, State::found);
  EXPECT_FALSE(departed[1].notified);
  // The first record was announced before, so its growth to 6000 bytes stays silent. The second
  // now has 10 bytes and is announced for the first time.
  plan.groups = {group("org.a", 6000, 3), group("b", 10, 1)};
  EXPECT_EQ(applyLeftoverPlan(departed, plan, {"org.a", "b"}, t0), std::vector<size_t>{1});
}

TEST(DepartedApps, RefusalsDecideOrWait) {
  struct Case {
    std::vector<OrphanRefusal> reasons;
    bool indexComplete;
    double age;
    State expected;
  };
  // A recent change keeps the record waiting until the departure is seven days old (604800 s). An
  // incomplete app index also waits, and it makes missing evidence wait where a complete index
  // would settle it. With neither a group nor a refusal there is nothing left, whatever the index.
  const Case cases[] = {
      {{OrphanRefusal::recentlyModified}, true, 3600, State::pending},
      {{OrphanRefusal::recentlyModified}, true, 604800, State::nothingLeft},
      {{OrphanRefusal::appIndexIncomplete}, true, 0, State::pending},
      {{OrphanRefusal::noAppEvidence}, true, 0, State::nothingLeft},
      {{OrphanRefusal::noAppEvidence}, false, 0, State::pending},
      {{}, false, 0, State::nothingLeft},
  };
  for (const Case& c : cases) {
    std::vector<DepartedApp> departed = {record("a", State::pending)};
    // A marker value: a record that goes on waiting must keep it, and one that is settled must be
    // reset to zero.
    departed[0].bytes = 7;
    OrphanLeftoverPlan plan;
    plan.installedAppIndexComplete = c.indexComplete;
    for (OrphanRefusal reason : c.reasons) plan.refused.push_back(refusal("A", reason));
    const Date now = t0.addingSeconds(c.age);
    applyLeftoverPlan(departed, plan, {"a"}, now);
    EXPECT_EQ(departed[0].state, c.expected) << c.age;
    if (c.expected == State::pending) {
      // The new check is counted from the time of the measurement, not from the departure.
      EXPECT_EQ(departed[0].nextCheck, now.addingSeconds(recheckDelay));
      EXPECT_EQ(departed[0].bytes, 7u);
    } else {
      EXPECT_EQ(departed[0].bytes, 0u);
    }
  }
}

TEST(DepartedApps, AFailedMeasurementKeepsTheStateAndWaits) {
  std::vector<DepartedApp> departed = {record("a", State::found), record("b", State::dismissed),
                                       record("c", State::pending)};
  // No plan stands for a measurement that failed. The found app keeps its state and is tried again
  // after the delay, so one failure does not wipe out what was known.
  applyLeftoverPlan(departed, std::nullopt, {"a", "b"}, t0);
  EXPECT_EQ(departed[0].state, State::found);
  EXPECT_EQ(departed[0].nextCheck, t0.addingSeconds(recheckDelay));
  EXPECT_EQ(departed[1].nextCheck, t0);  // dismissed: untouched
  EXPECT_EQ(departed[2].nextCheck, t0);  // not due: untouched
}

TEST(DepartedApps, WhatIsDue) {
  // One record in each state: a settled or dismissed one is not due, and the pending one has its
  // own time to wait for.
  std::vector<DepartedApp> departed = {record("found", State::found), record("later", State::pending),
                                       record("gone", State::nothingLeft), record("kept", State::dismissed)};
  departed[1].nextCheck = t0.addingSeconds(10);
  EXPECT_EQ(dueIdentifiers(departed, t0, std::nullopt), std::set<std::string>{"found"});
  // A measurement exactly six hours old is still recent.
  EXPECT_TRUE(dueIdentifiers(departed, t0, t0.addingSeconds(-recheckDelay)).empty());
  // One second past the delay is enough to make the found app due again.
  EXPECT_EQ(dueIdentifiers(departed, t0, t0.addingSeconds(-recheckDelay - 1)), std::set<std::string>{"found"});
  // A last measurement in the future (the clock went back) counts as none.
  EXPECT_EQ(dueIdentifiers(departed, t0, t0.addingSeconds(3600)), std::set<std::string>{"found"});
  // At ten seconds the last measurement is still recent, which holds back the found app. The
  // pending one goes by its own nextCheck and is due regardless.
  EXPECT_EQ(dueIdentifiers(departed, t0.addingSeconds(10), t0).size(), 1u);
  EXPECT_EQ(*dueIdentifiers(departed, t0.addingSeconds(10), t0).begin(), "later");
}

TEST(DepartedApps, LatestWithLeftoversAndPrune) {
  std::vector<DepartedApp> departed = {
      record("old", State::found, t0), record("first", State::found, t0.addingSeconds(5)),
      record("second", State::found, t0.addingSeconds(5)), record("empty", State::found, t0.addingSeconds(9))};
  for (auto& app : departed) app.bytes = 100;
  departed[3].bytes = 0;
  ASSERT_TRUE(latestWithLeftovers(departed));
  EXPECT_EQ(latestWithLeftovers(departed)->id(), "first");
  EXPECT_FALSE(latestWithLeftovers({record("p", State::pending)}));

  const Date now = t0.addingSeconds(pruneAge);
  EXPECT_FALSE(prune(departed, now));  // exactly 30 days: kept
  // One second later only "old" is past the limit, as the other three departed five or nine
  // seconds after it; four records become three.
  EXPECT_TRUE(prune(departed, now.addingSeconds(1)));
  EXPECT_EQ(departed.size(), 3u);
}

TEST(DepartedApps, DismissMatchesTheLowerCasedIdentifier) {
  std::vector<DepartedApp> departed = {record("Com.Example.Foo", State::found)};
  // An identifier that matches no record returns false and changes nothing.
  EXPECT_FALSE(dismiss(departed, "com.example.bar"));
  EXPECT_EQ(departed[0].state, State::found);
  EXPECT_TRUE(dismiss(departed, "com.example.foo"));
  EXPECT_EQ(departed[0].state, State::dismissed);
}

}  // namespace
}  // namespace bm
