/*
 * Drives the uninstall model one job at a time, with fakes in place of its services. environment()
 * answers operations from the fixture's fields, and ManualWorkers holds jobs back until a test
 * runs them, so a test can look at the model between the start of a job and its landing or let an
 * outdated answer arrive late. The usual order is to fill `scans`, `leftovers` or `plans`, call
 * scanAndSettle(), select a row, settle again and then read the model. The fields are read when a
 * job runs, not when it is queued, so a change in between still counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "apps/qt/AppsLists.h"
#include "apps/qt/AppsModelTestSupport.h"
#include "apps/qt/UninstallViewModel.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/PreferenceStore.h"
#include "support/SignalCounter.h"
#include "support/TempTree.h"

namespace bm {
namespace {

constexpr uint64_t kMB = 1024 * 1024;

// An app as a scan would list it. Leaving out `data` makes it one still to be measured; giving it
// a figure keeps the measuring from starting any work for it.
InstalledApp appNamed(const std::string& name, uint64_t size, std::optional<uint64_t> data = std::nullopt) {
  InstalledApp app;
  app.id = app.appPath = "/home/u/Applications/" + name + ".AppImage";
  app.appId = "org.sample." + name;
  app.name = name;
  app.appSize = size;
  // Derived from the size: an app of 30 bytes gets "1:30", so equal sizes share an identity.
  app.fileIdentity = "1:" + std::to_string(size);
  if (data) app.data = AppData{*data, 1, std::nullopt, false};
  return app;
}

// What a look at the app's leftovers answers, with the total kept equal to the sum of the items,
// as the list takes its figure from it.
LeftoverScanResult keeps(const InstalledApp& app, std::vector<std::pair<std::string, uint64_t>> items) {
  LeftoverScanResult scan;
  scan.appId = app.appId;
  scan.appName = app.name;
  for (auto& [path, bytes] : items) {
    // The identity follows from the size, so 7 bytes gives "2049:7", which tests can expect later.
    // The `true` marks an item that may be moved.
    Leftover leftover{"caches", "Caches", path, bytes, LeftoverCategory::cache, true, "2049:" + std::to_string(bytes)};
    scan.leftovers.push_back(leftover);
    scan.totalBytes += bytes;
  }
  return scan;
}

using test::leftBehindApp;

// The model over fakes: every operation answers from the test's fields, and
// the workers run when the test says so.
struct UninstallViewModelTest : ::testing::Test {
  test::ManualWorkers workers;
  test::TempTree tree;
  PreferenceStore preferences{tree.dir("config") + "/preferences.json"};
  WorkCenter center;

  std::vector<std::vector<InstalledApp>> scans;  // one list per scan, in order; the last repeats
  // Picks the next list from `scans`; a test that replaces the lists sets it back to 0 to begin
  // with the first again.
  int scansMade = 0;
  // Answers with one cache of 10 MB unless a test replaces it. An empty optional stands for a
  // measuring that failed.
  std::function<std::optional<LeftoverScanResult>(const std::string&)> measure = [](const std::string& name) {
    LeftoverScanResult scan;
    scan.leftovers.push_back({"caches", "Caches", "/c/" + name, 10 * kMB, LeftoverCategory::cache, true});
    scan.totalBytes = 10 * kMB;
    return std::optional<LeftoverScanResult>(scan);
  };
  // An app without an entry here keeps nothing: its look lands with an empty scan rather than
  // failing.
  std::map<std::string, LeftoverScanResult> leftovers;  // by app id
  // While set, each look at an app's leftovers throws this, even when `leftovers` has an answer.
  std::optional<UninstallError> detailFailure;
  // Used in order, the last one repeating. An empty optional makes the planning throw.
  std::vector<std::optional<LeftBehindPlan>> plans{LeftBehindPlan{{}, "n1", true, {}}};
  int plansMade = 0;
  std::set<std::string> running;
  // Asked when the move runs, not when it is requested. The default reports that nothing moved.
  std::function<UninstallService::RecycleOutcome()> moveOutcome = [] { return UninstallService::RecycleOutcome{}; };
  // Holds copies, because the arguments are references that need not outlive the call.
  struct UninstallCall {
    InstalledApp app;
    bool moveBundle;
    std::vector<Leftover> items;
    std::map<std::string, std::string> tokens;
    UninstallService::JournalRequest request;
  };
  std::vector<UninstallCall> uninstallCalls;
  std::vector<std::pair<std::vector<OrphanLeftoverEntry>, std::string>> leftoverCalls;
  std::optional<PutBackSummary> putBackAnswer;
  // Kept by the fake put-back and called by the test, so the model stays in the middle of a
  // put-back for as long as the test wants.
  std::function<void(const PutBackSummary&)> putBackDone;

  // The callbacks hold `this`, so a model built from it must not outlive the fixture.
  UninstallViewModel::Environment environment() {
    UninstallViewModel::Environment env;
    env.scanInstalledApps = [this](std::stop_token) {
      // With two lists the indexes run 0, 1, 1 and so on. With none, size() - 1 wraps to the
      // largest value, but the next line answers with an empty list before the index is used.
      const size_t index = std::min<size_t>(static_cast<size_t>(scansMade++), scans.size() - 1);
      return scans.empty() ? std::vector<InstalledApp>{} : scans[index];
    };
    env.measureAppData = [this](const std::string&, const std::string& name, std::stop_token) { return measure(name); };
    env.scanLeftovers = [this](const InstalledApp& app, std::stop_token) -> LeftoverScanResult {
      // Thrown inside the job, so the model meets it where a real failure of the disk would
      // appear.
      if (detailFailure) throw *detailFailure;
      auto found = leftovers.find(app.id);
      return found == leftovers.end() ? LeftoverScanResult{} : found->second;
    };
    env.planLeftBehind = [this](std::stop_token) -> LeftBehindPlan {
      // `plans` must hold at least one element, as it does from the start: nothing here answers
      // for an empty list.
      const size_t index = std::min<size_t>(static_cast<size_t>(plansMade++), plans.size() - 1);
      // The text reaches the user in the brackets of the left-behind note.
      if (!plans[index]) throw std::runtime_error("the disk went away");
      return *plans[index];
    };
    env.uninstallApp = [this](const InstalledApp& app, bool moveBundle, const std::vector<Leftover>& items,
                              const std::optional<std::string>&, const std::map<std::string, std::string>& tokens,
                              const UninstallService::JournalRequest& request) {
      // Recorded before the outcome is made, so an empty `uninstallCalls` proves that the service
      // was never asked.
      uninstallCalls.push_back({app, moveBundle, items, tokens, request});
      return moveOutcome();
    };
    env.recycleLeftBehind = [this](const std::vector<OrphanLeftoverEntry>& entries, const std::string& nonce,
                                   const UninstallService::JournalRequest&) {
      leftoverCalls.emplace_back(entries, nonce);
      return moveOutcome();
    };
    env.isRunning = [this](const std::string& path) { return running.count(path) > 0; };
    // An app whose path contains "Locked" plays one whose file the user may not move.
    env.bundleMovable = [](const std::string& path) { return path.find("Locked") == std::string::npos; };
    env.runInBackground = workers.runner();
    // Queues no job: settling the workers does not end a put-back, only calling `putBackDone`
    // does.
    env.putBack = [this](const Uuid&, std::function<void(const PutBackSummary&)> done) { putBackDone = done; };
    env.preferences = &preferences;
    env.workCenter = &center;
    // The paths in the fakes lie below this folder, which is why messages show them with "~".
    env.home = "/home/u";
    return env;
  }

  // Declared last because environment() takes addresses of the members above. It is constructed
  // after them and destroyed before them.
  std::unique_ptr<UninstallViewModel> model = std::make_unique<UninstallViewModel>(environment());

  // A scan, the measuring and the plan, all landed.
  void scanAndSettle() {
    // Landing also chooses the first row and loads its detail, so an app is usually selected
    // already when this returns.
    model->scanApps();
    workers.settle();
  }
};

// Jobs cannot be taken back once queued, so the older scan still runs and answers. Its list must
// change nothing, not even the scanning state, which belongs to the newer one.
TEST_F(UninstallViewModelTest, OnlyTheNewestOfTwoScansLands) {
  scans = {{appNamed("First", 10, 1)}, {appNamed("Second", 10, 1)}};
  model->scanApps();
  model->scanApps();
  // Both scans wait, oldest first, so the next two runNext() calls land them in that order.
  ASSERT_EQ(workers.pending(), 2u);
  workers.runNext();  // the first scan: its list arrives and is dropped
  EXPECT_TRUE(model->apps().empty());
  EXPECT_TRUE(model->isScanning());
  EXPECT_FALSE(model->hasScanned());
  workers.runNext();
  ASSERT_EQ(model->apps().size(), 1u);
  EXPECT_EQ(model->apps().front().name, "Second");
  EXPECT_FALSE(model->isScanning());
  EXPECT_TRUE(model->hasScanned());
}

// Eight measurings are queued at once and each landing lets the next begin. An app whose measuring
// fails counts as done, or the progress would stop at 19 of 20.
TEST_F(UninstallViewModelTest, MeasuringRunsEightAtATimeInListOrderAndCountsEveryApp) {
  std::vector<InstalledApp> apps;
  for (int i = 0; i < 20; ++i) apps.push_back(appNamed("App" + std::to_string(i), 1000 + i));
  scans = {apps};
  measure = [](const std::string& name) -> std::optional<LeftoverScanResult> {
    if (name == "App7") return std::nullopt;  // a failed measuring
    LeftoverScanResult scan;
    scan.leftovers.push_back({"caches", "Caches", "/c/" + name, 2 * kMB, LeftoverCategory::cache, true});
    scan.totalBytes = 2 * kMB;
    return scan;
  };
  std::vector<std::optional<MeasuringProgress>> seen;
  // Stores the value at each signal, so the whole course of the progress can be checked rather
  // than its end alone.
  QObject::connect(model.get(), &UninstallViewModel::measuringChanged, [&] { seen.push_back(model->measuring()); });
  model->scanApps();
  workers.runNext();  // the scan lands: 8 measurings and the plan wait
  EXPECT_EQ(workers.pending(), 9u);
  ASSERT_TRUE(model->measuring());
  EXPECT_EQ(*model->measuring(), (MeasuringProgress{0, 20}));
  EXPECT_FALSE(model->bigDataCount());  // absent while measuring
  workers.settle();
  // 21 steps, from 0 of 20 to 20 of 20, and one last signal when the progress goes away.
  ASSERT_EQ(seen.size(), 22u);
  for (int64_t i = 0; i <= 20; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], (MeasuringProgress{i, 20})) << i;
  EXPECT_FALSE(seen.back());
  // Only the failed one stays without data: a failure is not shown as zero bytes.
  for (const InstalledApp& app : model->apps()) EXPECT_EQ(app.data.has_value(), app.name != "App7") << app.name;
  // 2 MB each is too little to count as big. Zero is now a known count, unlike the absent one
  // during the measuring.
  EXPECT_EQ(model->bigDataCount(), 0);
}

// A measuring that a newer run has overtaken may still answer. Neither its figure nor its step in
// the progress may reach the newer run.
TEST_F(UninstallViewModelTest, AMeasuringOfAnEarlierRunIsDropped) {
  scans = {{appNamed("A", 10)}};
  int measured = 0;
  measure = [&](const std::string& name) {
    // A newer measuring starts while the first one measures.
    if (++measured == 1) model->measureData();
    LeftoverScanResult scan;
    // The first measuring answers 1 MB and the second 2 MB, so the figure that lands tells which
    // of them was taken.
    const uint64_t bytes = measured * kMB;
    scan.leftovers.push_back({"caches", "Caches", "/c/" + name, bytes, LeftoverCategory::cache, true});
    scan.totalBytes = bytes;
    return std::optional<LeftoverScanResult>(scan);
  };
  model->scanApps();
  workers.runNext();  // the scan lands: the measuring and the plan wait
  workers.runNext();  // the first measuring: its figure arrives and is dropped
  EXPECT_FALSE(model->apps().front().data);
  // The newer run's own progress: the dropped answer did not count towards it.
  EXPECT_EQ(model->measuring(), (MeasuringProgress{0, 1}));
  // The plan was queued when the scan landed and the newer measuring after it, so they stand at 0
  // and 1.
  ASSERT_EQ(workers.pending(), 2u);
  workers.runAt(1);  // the newer measuring, behind the plan
  ASSERT_TRUE(model->apps().front().data);
  EXPECT_EQ(model->apps().front().data->bytes, 2 * kMB);
  EXPECT_FALSE(model->measuring());
}

// The generation stays 0 because no run is begun at all, rather than one that ends at once.
TEST_F(UninstallViewModelTest, NothingToMeasureStartsNoWork) {
  scans = {{appNamed("Measured", 10, 5)}};
  model->scanApps();
  workers.runNext();
  EXPECT_FALSE(model->measuring());
  EXPECT_EQ(workers.pending(), 1u);  // the plan alone
  EXPECT_EQ(model->measureGeneration(), 0);
}

// A fresh list may carry new sizes, so a kept selection has its detail loaded again. A selection
// whose app is gone cannot stay.
TEST_F(UninstallViewModelTest, ARescanKeepsTheSelectionOnlyWhileItsAppIsListed) {
  const InstalledApp a = appNamed("A", 30, 1), b = appNamed("B", 20, 1);
  scans = {{a, b}, {b}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  // Noted before the second scan, since the detail would otherwise look the same whether it was
  // loaded again or not.
  const int64_t loads = model->detailGeneration();
  scans = {{a, b}};
  scansMade = 0;
  scanAndSettle();
  EXPECT_GT(model->detailGeneration(), loads);  // the detail follows the fresh values
  EXPECT_EQ(model->selection(), AppsSelection::installed(a.id));

  scans = {{b}};
  scansMade = 0;
  scanAndSettle();
  // Gone: cleared, then the first row is chosen again.
  EXPECT_EQ(model->selection(), AppsSelection::installed(b.id));
}

// Both looks are queued and run in order, so A's answer arrives while B is selected. Taking it
// would show A's folders, and tick them, under B's name.
TEST_F(UninstallViewModelTest, ADetailLoadOfAnEarlierSelectionIsDropped) {
  const InstalledApp a = appNamed("A", 30, 1), b = appNamed("B", 20, 1);
  scans = {{a, b}};
  leftovers[a.id] = keeps(a, {{"/home/u/.cache/org.sample.A", 5}});
  leftovers[b.id] = keeps(b, {{"/home/u/.cache/org.sample.B", 7}});
  scanAndSettle();
  // A is the first row and was chosen by the scan; clearing it makes the next line a new selection
  // with a load of its own.
  model->select(std::nullopt);
  model->select(AppsSelection::installed(a.id));
  EXPECT_TRUE(model->isLoadingLeftovers());
  EXPECT_FALSE(model->canMove());  // still measuring
  model->select(AppsSelection::installed(b.id));
  workers.settle();
  ASSERT_TRUE(model->detailLeftovers());
  EXPECT_EQ(model->detailLeftovers()->appName, "B");
  // The identities belong to the same load as the items: 7 bytes gives "2049:7". They go along
  // with a move so that each item can be checked again.
  EXPECT_EQ(model->detailIdentities(), (std::map<std::string, std::string>{{"/home/u/.cache/org.sample.B", "2049:7"}}));
  EXPECT_FALSE(model->isLoadingLeftovers());
  // The list shows the same figure as the detail.
  for (const InstalledApp& app : model->apps()) {
    if (app.id == b.id) {
      // The list began with the 1 byte given to appNamed(). The detail's total of 7 replaces it.
      EXPECT_EQ(app.data->bytes, 7u);
    }
  }
}

TEST_F(UninstallViewModelTest, AFailedDetailLoadSaysSoButAStopDoesNot) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  scanAndSettle();
  // A cancelled look is a stop, not a fault of the disk: it ends the loading without a message.
  detailFailure = UninstallError::cancelled();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  EXPECT_FALSE(model->isLoadingLeftovers());
  EXPECT_FALSE(model->errorMessage());
  // The text given here comes back inside the brackets of the message.
  detailFailure = UninstallError::scanFailed("~/.config: Permission denied");
  // Selecting the same app again without clearing first would be no change of selection.
  model->select(std::nullopt);
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  // A sentence: what happened, with the reader's words in brackets, and what to do.
  EXPECT_EQ(model->errorMessage(),
            "Brindlemoor couldn\u2019t look for what A keeps (~/.config: Permission denied), so nothing of it is "
            "listed and nothing was changed. Check that you can open that folder in Files, then pick the app again.");
  EXPECT_FALSE(model->detailLeftovers());
}

// A failed look lists the app alone and is marked so until a look lands or
// another app is picked; the data measured before stands, counted in the
// app's total and the page's as the detail's header counts it.
TEST_F(UninstallViewModelTest, AFailedLookListsTheAppAloneAndKeepsItsMeasuredData) {
  // Has no data yet, so it is measured first and gets 10 MB from `measure`, while a successful
  // look would find 4 MB. The two figures tell which source the totals use.
  const InstalledApp a = appNamed("A", 30 * kMB);
  scans = {{a}};
  leftovers[a.id] = keeps(a, {{"/home/u/.cache/org.sample.A", 4 * kMB}});
  detailFailure = UninstallError::scanFailed("~/.config: Permission denied");
  test::SignalCounter unread(model.get(), &UninstallViewModel::detailUnreadChanged);
  scanAndSettle();  // the app is selected, and the look at what it keeps fails
  ASSERT_EQ(model->selection(), AppsSelection::installed(a.id));

  ASSERT_TRUE(model->errorMessage());
  EXPECT_EQ(unread.count(), 1);
  EXPECT_TRUE(model->detailUnread());
  ASSERT_EQ(model->detailItems().size(), 1u);  // the app itself
  const std::optional<InstalledApp> shown = model->selectedInstalledApp();
  ASSERT_TRUE(shown && shown->data);
  EXPECT_EQ(shown->data->bytes, 10 * kMB);  // measured before, and standing
  EXPECT_EQ(shown->data->itemCount, 1);
  // 30 MB for the app and the 10 MB measured before. Dropping the data after a failed look would
  // show 30.
  EXPECT_EQ(appsLists::appTotalBytes(*shown), 40 * kMB);
  EXPECT_EQ(model->totalAppBytes(), 40 * kMB);

  // Dismissing the error lists nothing more.
  model->setErrorMessage(std::nullopt);
  // The mark belongs to the list, not to the message: the items are still incomplete once the
  // message is closed.
  EXPECT_TRUE(model->detailUnread());

  // Looking again, and the look lands: the list holds what it keeps.
  detailFailure.reset();
  // Clearing the selection takes the mark away by itself, before any new look has run.
  model->select(std::nullopt);
  EXPECT_FALSE(model->detailUnread());
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  EXPECT_FALSE(model->detailUnread());
  EXPECT_EQ(model->detailItems().size(), 2u);
  // 30 MB and the 4 MB just found: a look that lands replaces the earlier 10 MB.
  EXPECT_EQ(appsLists::appTotalBytes(*model->selectedInstalledApp()), 34 * kMB);
  // Once for setting the mark and once for clearing it. The successful look finds it already
  // cleared and reports nothing.
  EXPECT_EQ(unread.count(), 2);
}

// Plans are numbered by request like scans, so an overtaken one is dropped. A planning that fails
// leaves the earlier entries and their nonce together as they were.
TEST_F(UninstallViewModelTest, TheLeftBehindPlanLandsOnlyForTheNewestRequestAndAFailureKeepsTheList) {
  scans = {{}};
  // In order: a plan to be dropped, one whose `false` says that some installed app could not be
  // read, and a failure.
  plans = {LeftBehindPlan{{leftBehindApp("old.one", {2 * kMB})}, "n1", true, {}},
           LeftBehindPlan{{leftBehindApp("new.one", {2 * kMB})}, "n2", false, {}}, std::nullopt};
  EXPECT_FALSE(model->leftBehindPlanned());
  model->planLeftBehind();
  model->planLeftBehind();
  workers.runNext();  // the first plan is dropped
  EXPECT_FALSE(model->leftBehindPlanned());
  EXPECT_TRUE(model->isPlanningLeftBehind());
  workers.runNext();
  EXPECT_TRUE(model->leftBehindPlanned());
  EXPECT_FALSE(model->isPlanningLeftBehind());
  ASSERT_EQ(model->leftBehind().size(), 1u);
  EXPECT_EQ(model->leftBehind().front().id, "new.one");
  // The nonce must come from the same plan as the entries, since both are handed back when they
  // are moved.
  EXPECT_EQ(model->leftBehindNonce(), "n2");
  EXPECT_EQ(model->leftBehindNote(),
            "Some installed app could not be read, so Brindlemoor can\u2019t tell what is left behind. Nothing is "
            "listed rather than guessed.");
  // A plan that could not tell has no count to show.
  EXPECT_FALSE(model->leftBehindCountKnown());
  model->planLeftBehind();
  workers.settle();
  // The failed request changed the note alone; entries and nonce are still those of the second
  // plan.
  EXPECT_EQ(model->leftBehind().front().id, "new.one");
  EXPECT_EQ(model->leftBehindNonce(), "n2");
  EXPECT_EQ(model->leftBehindNote(),
            "Brindlemoor couldn\u2019t look for leftovers of removed apps (the disk went away), so none are listed and "
            "nothing was changed. Check that you can open your app folders in Files, then look again.");
  EXPECT_FALSE(model->leftBehindCountKnown());
}

// Folders held back only because they changed today are not "nothing left
// behind": the note says they wait, in the right number.
TEST_F(UninstallViewModelTest, FoldersHeldBackBecauseTheyChangedTodayAreNotNothingLeft) {
  scans = {{}};
  LeftBehindPlan one{{}, "n1", true, {}};
  // Counts folders the plan held back for having changed within the last day. They are not among
  // its apps.
  one.changedRecently = 1;
  LeftBehindPlan three = one;
  three.changedRecently = 3;
  // Here 2 folders are held back as well, but there is something to move, so no note takes the
  // place of the list.
  LeftBehindPlan listed{{leftBehindApp("gone-tool", {3 * kMB})}, "n3", true, {}};
  listed.changedRecently = 2;
  // One plan for each pass of the loop, in the same order as the notes.
  plans = {one, three, listed, LeftBehindPlan{{}, "n4", true, {}}};
  const std::vector<std::optional<std::string>> notes{
      "Nothing to move yet: 1 folder left by removed apps changed in the last day and stays where it is until it "
      "has been still for a day.",
      "Nothing to move yet: 3 folders left by removed apps changed in the last day and stay where they are until "
      "they have been still for a day.",
      std::nullopt, std::nullopt};
  for (const std::optional<std::string>& note : notes) {
    model->planLeftBehind();
    workers.settle();
    EXPECT_EQ(model->leftBehindNote(), note);
    // Whole plans: their count, 0 included, is true.
    EXPECT_TRUE(model->leftBehindCountKnown());
  }
}

TEST_F(UninstallViewModelTest, TheFirstRowIsChosenOnlyOnceTheListIsWhole) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  // Its row goes above A. Choosing as soon as the scan landed would pick A, and the plan would
  // then push another row to the top.
  plans = {LeftBehindPlan{{leftBehindApp("gone-tool", {3 * kMB})}, "n1", true, {}}};
  model->scanApps();
  workers.runNext();  // the scan landed, the plan has not
  EXPECT_FALSE(model->selection());
  workers.settle();
  // Left-behind rows come first under All.
  EXPECT_EQ(model->selection(), AppsSelection::leftBehind("gone-tool"));
}

// The selection survives a new filter only if its row is still listed; otherwise the first row of
// the new list is taken, or none when the list is empty.
TEST_F(UninstallViewModelTest, ChangingTheFilterKeepsARowThatIsStillListed) {
  InstalledApp old = appNamed("Old", 30, 1), fresh = appNamed("Fresh", 20, 1);
  // 300 days without use puts Old under the unused filter, while Fresh, used just now, is listed
  // only under the wider one.
  old.lastUsedDate = Date::now().addingSeconds(-300 * 86400.0);
  fresh.lastUsedDate = Date::now();
  scans = {{old, fresh}};
  scanAndSettle();
  model->select(AppsSelection::installed(old.id));
  model->setFilter(AppsFilter::unused);
  EXPECT_EQ(model->selection(), AppsSelection::installed(old.id));
  model->setFilter(AppsFilter::all);
  model->select(AppsSelection::installed(fresh.id));
  model->setFilter(AppsFilter::unused);
  // Fresh is not listed here, so the first row, Old, takes over.
  EXPECT_EQ(model->selection(), AppsSelection::installed(old.id));
  model->setFilter(AppsFilter::leftBehind);
  // The default plan has no apps, so there is no row to choose.
  EXPECT_FALSE(model->selection());

  test::SignalCounter filterChanges(model.get(), &UninstallViewModel::filterChanged);
  model->setFilter(AppsFilter::leftBehind);
  EXPECT_EQ(filterChanges.count(), 0);
}

TEST_F(UninstallViewModelTest, TicksFollowTheUserAndTheMoveButtonWaitsForARunningApp) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  // The first folder carries the app's identifier and comes ticked. The second matches loosely and
  // does not.
  leftovers[a.id] = keeps(a, {{"/home/u/.cache/org.sample.A", 5}, {"/home/u/.cache/Other", 9}});
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  // The app first, then what it keeps by size: "Other" with 9 bytes at index 1, the identifier's
  // folder with 5 at index 2.
  ASSERT_EQ(model->detailItems().size(), 3u);
  // The app itself and its identifier's folder; the loosely named folder waits.
  EXPECT_EQ(model->checkedItems().size(), 2u);
  // The app's 30 and its own folder's 5. Ticking "Other" adds 9 and makes 44.
  EXPECT_EQ(model->checkedBytes(), 35u);
  EXPECT_TRUE(model->canMove());
  model->toggleItem(model->detailItems()[1]);  // "Other", 9 bytes, was off
  EXPECT_EQ(model->checkedBytes(), 44u);
  model->toggleItem(model->detailItems()[1]);
  EXPECT_EQ(model->checkedBytes(), 35u);
  // Only departures from the default are remembered, so ticking and unticking leaves nothing
  // behind.
  EXPECT_TRUE(model->toggled().empty());

  // Running is asked on a worker, never while reading.
  running = {a.appPath};
  // Queues the check. Until it has run, the model still answers with what it knew before.
  model->setDetailVisible(true);
  EXPECT_FALSE(model->isRunning());
  workers.settle();
  EXPECT_TRUE(model->isRunning());
  EXPECT_FALSE(model->canMove());
  // A preview is not held up by a running app, and this takes effect at once, without waiting for
  // a worker.
  model->setPreview(true);
  EXPECT_FALSE(model->isRunning());
  EXPECT_TRUE(model->canMove());
}

TEST_F(UninstallViewModelTest, AnotherRunningCopyBlocksTheMove) {
  InstalledApp a = appNamed("A", 30, 1), copy = appNamed("A copy", 10, 1);
  // The same identifier in capitals: copies are matched without regard to case. Only the copy's
  // path is running, so asking about A's own path would find nothing.
  copy.appId = "ORG.SAMPLE.A";
  scans = {{a, copy}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  running = {copy.appPath};
  model->setDetailVisible(true);
  workers.settle();
  EXPECT_TRUE(model->isRunning());
}

TEST_F(UninstallViewModelTest, ABundleInAnotherUsersFolderCannotBeTicked) {
  const InstalledApp locked = appNamed("Locked", 30, 1);
  scans = {{locked}};
  scanAndSettle();
  model->select(AppsSelection::installed(locked.id));
  workers.settle();
  ASSERT_FALSE(model->detailItems().empty());
  EXPECT_FALSE(model->detailItems().front().selectable);
  // Toggling an item that cannot be selected has to be ignored, or the app would be handed to a
  // move it may not take part in.
  model->toggleItem(model->detailItems().front());
  EXPECT_TRUE(model->checkedItems().empty());
  EXPECT_FALSE(model->canMove());
}

TEST_F(UninstallViewModelTest, KeptAppsAreSavedSortedAndReadBack) {
  // Two apps of 3 MB and one of 10 bytes. The tiny one counts as small and stays out of the list,
  // which is why the list is empty once the other two are kept.
  plans = {LeftBehindPlan{
      {leftBehindApp("zeta-tool", {3 * kMB}), leftBehindApp("alpha-tool", {3 * kMB}), leftBehindApp("tiny-tool", {10})},
      "n1",
      true,
      {}}};
  scans = {{}};
  scanAndSettle();
  model->select(AppsSelection::leftBehind("zeta-tool"));
  model->keepLeftBehind();
  EXPECT_EQ(model->selection(), AppsSelection::leftBehind("alpha-tool"));  // the first row again
  model->keepLeftBehind();
  // Sorted by name although zeta-tool was kept first, so the saved text does not depend on the
  // order of the clicks.
  EXPECT_EQ(preferences.jsonValue(UninstallViewModel::keptLeftBehindKey), R"(["alpha-tool","zeta-tool"])");
  EXPECT_TRUE(model->leftBehindForList().empty());
  model->setFilter(AppsFilter::leftBehind);
  // Kept apps still have rows under this filter, or there would be no way to stop keeping them.
  ASSERT_EQ(model->rows().size(), 2u);
  EXPECT_TRUE(model->rows().back().kept);

  // Kept for a reinstall, nothing of it comes ticked; kept no longer, it does.
  model->select(AppsSelection::leftBehind("zeta-tool"));
  EXPECT_TRUE(model->checkedItems().empty());
  EXPECT_FALSE(model->detailItems().empty());
  model->stopKeeping();
  EXPECT_EQ(model->selection(), AppsSelection::leftBehind("zeta-tool"));  // stopping leaves it selected
  // No longer kept, the app gets its default ticks back, which here means every item.
  EXPECT_EQ(model->checkedItems().size(), model->detailItems().size());
  EXPECT_EQ(preferences.jsonValue(UninstallViewModel::keptLeftBehindKey), R"(["alpha-tool"])");

  // Written as a JSON array; repeats collapse and a wrong type reads as none.
  preferences.setJson(UninstallViewModel::keptLeftBehindKey, R"(["b","a","b"])");
  // A temporary model is enough, since the saved names are read during construction.
  EXPECT_EQ(UninstallViewModel(environment()).keptLeftBehind(), (std::set<std::string>{"a", "b"}));
  // One element of the wrong type drops the whole array; "b" is not rescued from it.
  preferences.setJson(UninstallViewModel::keptLeftBehindKey, R"(["b",3])");
  EXPECT_TRUE(UninstallViewModel(environment()).keptLeftBehind().empty());
  preferences.setString(UninstallViewModel::keptLeftBehindKey, "a");
  EXPECT_TRUE(UninstallViewModel(environment()).keptLeftBehind().empty());

  UninstallViewModel quiet(environment());
  // With saving switched off, the call below must leave the store alone.
  quiet.setPersistsKept(false);
  // Removed first, so that finding the key afterwards could only mean that the save wrote it.
  preferences.remove(UninstallViewModel::keptLeftBehindKey);
  quiet.saveKeptLeftBehind();
  EXPECT_FALSE(preferences.contains(UninstallViewModel::keptLeftBehindKey));
}

// An outcome as a real move would report it: keys are the paths before the move, values those in
// the Trash, and each item weighs `bytesEach`. `appMoved` is left for the caller to set.
UninstallService::RecycleOutcome moved(std::map<std::string, std::string> paths, uint64_t bytesEach) {
  UninstallService::RecycleOutcome outcome;
  std::map<std::string, uint64_t> sizes;
  for (const auto& [before, after] : paths) sizes[before] = bytesEach;
  // The service's own summing is used, so counts and totals agree with what a real move gives.
  UninstallService::summarizeMoves(paths, sizes, outcome);
  // A journal entry is what makes a result one that can be put back.
  outcome.journalEntryID = Uuid::random();
  return outcome;
}

TEST_F(UninstallViewModelTest, AnUninstallHandsTheTickedItemsOverAndShowsTheResult) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  leftovers[a.id] = keeps(a, {{"/home/u/.cache/org.sample.A", 5}, {"/home/u/.cache/Other", 9}});
  // The closing `false` makes it an item that is shown but cannot be moved.
  leftovers[a.id].leftovers.push_back({"extra", "Extra (read-only)", "/home/u/x", 3, LeftoverCategory::appData, false});
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  // Index 1 again: 9 bytes is the largest of what A keeps.
  model->toggleItem(model->detailItems()[1]);  // ticks the loosely matched folder too
  // Three items are asked for and two move; "Other" stays behind with a note, as if it had changed
  // since it was measured.
  moveOutcome = [&] {
    UninstallService::RecycleOutcome outcome =
        moved({{a.appPath, "/t/A.AppImage"}, {"/home/u/.cache/org.sample.A", "/t/org.sample.A"}}, 5);
    // This flag, not the path among the moves, makes the headline "A is in the Trash" and takes A
    // off the list.
    outcome.appMoved = true;
    outcome.notes = {{UninstallService::Note::Kind::changed, "/home/u/.cache/Other", {}, {}, {}}};
    return outcome;
  };
  // The installed apps decide what counts as left behind, so a removal must lead to a new plan.
  const int64_t plansBefore = model->planGeneration();
  model->moveChecked();
  // Read before any worker runs: the state changes with the click, so a second move cannot be
  // started meanwhile.
  EXPECT_TRUE(model->isMoving());
  EXPECT_FALSE(model->canMove());
  ASSERT_EQ(center.jobs().size(), 1u);
  EXPECT_EQ(center.jobs().front().title, "Uninstalling A");
  EXPECT_EQ(center.jobs().front().detail, "Each item is checked again before it goes to the Trash.");
  workers.settle();

  ASSERT_EQ(uninstallCalls.size(), 1u);
  const UninstallCall& call = uninstallCalls.front();
  EXPECT_TRUE(call.moveBundle);
  ASSERT_EQ(call.items.size(), 2u);  // never the read-only extra
  // The identity of 9 bytes as keeps() made it, handed over so that the service can tell whether
  // the folder is still the one shown.
  EXPECT_EQ(call.tokens.at("/home/u/.cache/Other"), "2049:9");
  EXPECT_EQ(call.request.title, "uninstalled:A");
  EXPECT_EQ(call.request.kind, JournalEntry::Kind::uninstall);
  EXPECT_EQ(call.request.group, "itsData");

  EXPECT_FALSE(model->isMoving());
  EXPECT_TRUE(model->apps().empty());
  ASSERT_TRUE(model->result());
  EXPECT_EQ(model->result()->headline, "A is in the Trash");
  EXPECT_EQ(model->result()->movedCount, 2);
  EXPECT_TRUE(model->result()->canPutBack);
  EXPECT_EQ(model->result()->notes,
            std::vector<std::string>{"~/.cache/Other changed since it was measured \u2014 left in place."});
  EXPECT_TRUE(model->toggled().empty());
  EXPECT_GT(model->planGeneration(), plansBefore);  // a fresh left-behind plan
  ASSERT_TRUE(center.jobs().front().outcome);
  // Two items of 5 bytes each; "Other" is not counted, since it stayed.
  EXPECT_EQ(center.jobs().front().outcome->line, "2 items \u00b7 10 B went to the Trash. Put it back from Activity.");

  // The result stays whatever the selection; choosing a row closes it.
  EXPECT_EQ(model->selection(), AppsSelection::installed(a.id));
  model->dismissResult();
  EXPECT_FALSE(model->result());
}

// With nothing moved there is no result to show, so the notes become the error message and the app
// stays listed and selected.
TEST_F(UninstallViewModelTest, AMoveThatMovedNothingKeepsTheTicksAndSaysWhy) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  model->toggleItem(model->detailItems()[0]);
  model->toggleItem(model->detailItems()[0]);
  moveOutcome = [] {
    UninstallService::RecycleOutcome outcome;
    // The message shows both notes, one to a line. The job's line below takes only the first.
    outcome.notes = {{UninstallService::Note::Kind::appChanged, "/home/u/Applications/A.AppImage", "A", {}, {}},
                     {UninstallService::Note::Kind::alreadyGone, "/home/u/.cache/A", {}, {}, {}}};
    return outcome;
  };
  model->moveChecked();
  workers.settle();
  EXPECT_EQ(model->errorMessage(),
            "A changed since Brindlemoor read it (an update?), so nothing moved. Look again.\n~/.cache/A was already "
            "gone.");
  EXPECT_FALSE(model->result());
  EXPECT_EQ(model->apps().size(), 1u);
  ASSERT_TRUE(center.jobs().front().outcome);
  EXPECT_EQ(center.jobs().front().outcome->kind, WorkCenter::Job::Outcome::Kind::failed);
  EXPECT_EQ(center.jobs().front().outcome->line,
            "Nothing moved. A changed since Brindlemoor read it (an update?), so nothing moved. Look again. Your disk "
            "is exactly as it was.");
}

// What was known when the button was pressed may be outdated, so the move asks once more on the
// worker before it calls the service.
TEST_F(UninstallViewModelTest, ARunningCopyFoundRightBeforeTheMoveStopsIt) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  ASSERT_TRUE(model->canMove());
  running = {a.appPath};  // started after the last check
  model->moveChecked();
  workers.settle();
  EXPECT_TRUE(uninstallCalls.empty());
  // Said once as what became of the move; the running notice says what to do.
  EXPECT_EQ(model->errorMessage(), "A was open when the move began, so nothing moved. Quit it and move it again.");
}

// The job of a move ends in the work center even when the model is gone.
TEST_F(UninstallViewModelTest, TheJobEndsWhenTheModelIsGone) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  moveOutcome = [&] { return moved({{a.appPath, "/t/A.AppImage"}}, 30); };
  model->moveChecked();
  // The move is still queued. It has to run, and to report to the work center, without touching
  // the model it was started from.
  model.reset();
  // Runs the move and lands its result after the model has been destroyed.
  workers.settle();
  ASSERT_EQ(center.jobs().size(), 1u);
  ASSERT_TRUE(center.jobs().front().outcome);
  EXPECT_EQ(center.jobs().front().outcome->kind, WorkCenter::Job::Outcome::Kind::done);
}

TEST_F(UninstallViewModelTest, MovingLeftoversTakesTheMovedEntriesOutOfTheList) {
  // Two entries, so that one move can leave the app half listed and the next can finish it.
  const LeftBehindApp gone = leftBehindApp("gone-tool", {2 * kMB, 2 * kMB});
  plans = {LeftBehindPlan{{gone}, "nonce-1", true, {}}};
  scans = {{}};
  scanAndSettle();
  ASSERT_EQ(model->selection(), AppsSelection::leftBehind("gone-tool"));
  // Unticks one of the two, so that a single entry is handed over.
  model->toggleItem(model->detailItems()[1]);
  moveOutcome = [&] { return moved({{gone.entries[0].path, "/t/0"}}, 2 * kMB); };
  model->moveChecked();
  workers.settle();
  ASSERT_EQ(leftoverCalls.size(), 1u);
  // The nonce of the plan that listed the entries goes back with them.
  EXPECT_EQ(leftoverCalls.front().second, "nonce-1");
  ASSERT_EQ(leftoverCalls.front().first.size(), 1u);
  ASSERT_EQ(model->leftBehind().size(), 1u);
  // The fake planner would list both entries again, so a single one left shows that the move
  // trimmed the list itself.
  EXPECT_EQ(model->leftBehind().front().entries.size(), 1u);
  EXPECT_EQ(model->result()->headline, "What gone-tool left is in the Trash");
  EXPECT_EQ(center.jobs().front().title, "Moving what gone-tool left");

  model->select(AppsSelection::leftBehind("gone-tool"));
  moveOutcome = [&] { return moved({{gone.entries[1].path, "/t/1"}}, 2 * kMB); };
  model->moveChecked();
  workers.settle();
  // An app without entries has nothing left to show and is dropped with its last one.
  EXPECT_TRUE(model->leftBehind().empty());
}

// With the app itself left in place, what moves is the installed app's
// data, never called what a removed app left.
TEST_F(UninstallViewModelTest, MovingOnlyTheDataOfAnInstalledAppIsCalledItsData) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  leftovers[a.id] = keeps(a, {{"/home/u/.cache/org.sample.A", 5}});
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  ASSERT_EQ(model->detailItems()[0].id, a.appPath);
  model->toggleItem(model->detailItems()[0]);  // the app itself stays
  // `appMoved` stays false here, as the app was never asked to move.
  moveOutcome = [&] { return moved({{"/home/u/.cache/org.sample.A", "/t/org.sample.A"}}, 5); };
  model->moveChecked();
  ASSERT_EQ(center.jobs().size(), 1u);
  EXPECT_EQ(center.jobs().front().title, "Moving the data of A");
  workers.settle();
  ASSERT_EQ(uninstallCalls.size(), 1u);
  EXPECT_FALSE(uninstallCalls.front().moveBundle);
  // Both the title and the kind differ from an uninstall's "uninstalled:A", so the journal can
  // tell the two apart.
  EXPECT_EQ(uninstallCalls.front().request.title, "dataOf:A");
  EXPECT_EQ(uninstallCalls.front().request.kind, JournalEntry::Kind::leftovers);
}

TEST_F(UninstallViewModelTest, PutBackReportsWhatCameBackAndLooksAgain) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  // Three items of 1024 bytes, of which one will come back.
  moveOutcome = [&] { return moved({{a.appPath, "/t/A.AppImage"}, {"/x", "/t/x"}, {"/y", "/t/y"}}, 1024); };
  model->moveChecked();
  workers.settle();
  ASSERT_TRUE(model->result());
  const AppsMoveResult shown = *model->result();
  model->putBack();
  EXPECT_TRUE(model->isMoving());
  // Calling an empty std::function throws, so this makes sure that the model did ask for a
  // put-back.
  ASSERT_TRUE(putBackDone);
  // One item of 1024 bytes came back and two stayed, each with its own reason. Both reasons are
  // the same, and the note tells them once.
  putBackDone(PutBackSummary{1,
                             1024,
                             {a.appPath},
                             {"/x", "/y"},
                             {PutBackReason::Kind::goneFromTrash, PutBackReason::Kind::goneFromTrash},
                             {},
                             0});
  EXPECT_FALSE(model->isMoving());
  ASSERT_TRUE(model->result());
  // The same result is brought up to date, not replaced by a new one.
  EXPECT_EQ(model->result()->id, shown.id);
  EXPECT_EQ(model->result()->putBackNote,
            "Put back 1 item (1.0 KB). 2 stayed in the Trash: something now sits where it was, or the Trash was "
            "emptied.");
  // Only what came back says so; with items still in the Trash the headline stays.
  EXPECT_EQ(model->result()->headline, shown.headline);
  for (const AppsMovedLine& line : model->result()->lines) EXPECT_EQ(line.cameBack, line.id == a.appPath) << line.id;
  // What came back may be an app, so the old list no longer counts as scanned and a new scan is
  // already waiting.
  EXPECT_FALSE(model->hasScanned());
  EXPECT_TRUE(model->isScanning());
}

TEST_F(UninstallViewModelTest, AResultWhoseItemsAllCameBackSaysSo) {
  const InstalledApp a = appNamed("A", 30, 1);
  scans = {{a}};
  scanAndSettle();
  model->select(AppsSelection::installed(a.id));
  workers.settle();
  moveOutcome = [&] { return moved({{a.appPath, "/t/A.AppImage"}, {"/x", "/t/x"}}, 1024); };
  model->moveChecked();
  workers.settle();
  ASSERT_TRUE(model->result());
  // `appMoved` was not set, so the headline counts items instead of naming the app.
  EXPECT_EQ(model->result()->headline, "2 items of A are in the Trash");
  model->putBack();
  ASSERT_TRUE(putBackDone);
  // Nothing is listed as left in the Trash, so the headline itself changes, unlike after a partial
  // put-back.
  putBackDone(PutBackSummary{2, 1024, {a.appPath, "/x"}, {}, {}, {}, 0});
  ASSERT_TRUE(model->result());
  EXPECT_EQ(model->result()->headline, "2 items of A are back where they were");
  for (const AppsMovedLine& line : model->result()->lines) EXPECT_TRUE(line.cameBack) << line.id;
}

TEST_F(UninstallViewModelTest, EqualValuesAreNotReportedButResultsAlwaysAre) {
  test::SignalCounter errors(model.get(), &UninstallViewModel::errorMessageChanged);
  test::SignalCounter small(model.get(), &UninstallViewModel::showSmallLeftBehindChanged);
  // Both setters are given the value the model starts with, so neither may send a signal.
  model->setErrorMessage(std::nullopt);
  model->setShowSmallLeftBehind(false);
  EXPECT_EQ(errors.count(), 0);
  EXPECT_EQ(small.count(), 0);
  model->setShowSmallLeftBehind(true);
  EXPECT_EQ(small.count(), 1);
  scans = {{appNamed("A", 30, 1)}};
  scanAndSettle();
  // Connected after the first list has landed, so that only the second scan is counted.
  test::SignalCounter apps(model.get(), &UninstallViewModel::appsChanged);
  scansMade = 0;
  scanAndSettle();  // the same apps again
  EXPECT_EQ(apps.count(), 0);
}

}  // namespace
}  // namespace bm
