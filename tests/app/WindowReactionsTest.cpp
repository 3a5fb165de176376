/*
 * Checks which actions a window takes when the sweep, scan, assistant, section or apps state
 * changes, and in which order. A fake world holds the answers the reactions ask for and logs their
 * commands as strings. Each table case gets a fresh world, sets its fields, fires an event at a
 * new WindowReactions and compares the whole log, so an extra, missing or reordered call fails the
 * case. The last two tests drive the reactions by hand, because a postponed full scan is
 * remembered from one event to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/WindowReactions.h"

namespace bm {
namespace {

using Mode = AssistantReviewSeam::Mode;
using Calls = std::vector<std::string>;

// A world of plain fields that records what the reactions do.
struct FakeWorld : ReactionWorld {
  // The defaults describe a world where a home scan may start: nothing scanning, nothing selected,
  // the map browsing. A case therefore names just the fields that depart from this, and an empty
  // setup is enough for many of them.
  bool scanning = false;
  bool selectionEmpty = true;
  ScanStage stage = ScanStage::browsing;
  bool spaceTree = false;
  bool full = false, ai = false, stop = false;
  // No value is a different answer from AppStep::idle. The cases expect a rescan for scanned, and
  // none for idle, cleaning or no value.
  std::optional<AppStep> cleaner;
  bool apps = false, appsBusyOrDone = false;
  bool chosen = false;
  std::optional<Mode> mode;
  Calls calls;

  bool isScanning() const override { return scanning; }
  bool selectionIsEmpty() const override { return selectionEmpty; }
  ScanStage scanStage() const override { return stage; }
  bool hasSpaceTree() const override { return spaceTree; }
  // The cast keeps the log short: std::to_string on the double 300 would give "300.000000", while
  // the int gives "300". A fraction of the budget would not show in the log.
  void startHomeScan(double budget) override { calls.push_back("startHomeScan " + std::to_string(int(budget))); }
  void refreshStorage() override { calls.push_back("refreshStorage"); }
  void recordApplicationsBytes(uint64_t bytes) override {
    calls.push_back("recordApplicationsBytes " + std::to_string(bytes));
  }
  bool fullRequested() const override { return full; }
  bool aiRequested() const override { return ai; }
  bool stopped() const override { return stop; }
  // Clears the three request flags as well as logging, so that later reads through fullRequested,
  // aiRequested and stopped see a new run. Starting a scan, by contrast, is just logged: scanning
  // stays as the test set it.
  void beginPipeline() override {
    full = ai = stop = false;
    calls.push_back("beginPipeline");
  }
  // The flag is really set, not just logged, because a reaction may ask fullRequested again within
  // the same event or in a later one.
  void setFullRequested() override {
    full = true;
    calls.push_back("setFullRequested");
  }
  void setAiRequested() override {
    ai = true;
    calls.push_back("setAiRequested");
  }
  void startWorthALook() override { calls.push_back("startWorthALook"); }
  std::optional<AppStep> cleanerStep() const override { return cleaner; }
  void rescanCleaner() override { calls.push_back("rescanCleaner"); }
  // The date is left out of the log, so an expectation on this entry proves the call and not its
  // argument. The same holds for the bool setters at the end of the struct.
  void applySweepCatalogResult(Date) override { calls.push_back("applySweepCatalogResult"); }
  bool hasApps() const override { return apps; }
  bool appsScanningOrScanned() const override { return appsBusyOrDone; }
  void scanApps() override { calls.push_back("scanApps"); }
  void followEmptiedTrash() override { calls.push_back("followEmptiedTrash"); }
  bool assistantChosen() const override { return chosen; }
  std::optional<Mode> reviewMode() const override { return mode; }
  void reviewBigFolders() override { calls.push_back("reviewBigFolders"); }
  void clearAutomaticProgress() override { calls.push_back("clearAutomaticProgress"); }
  void dropMovedPaths() override { calls.push_back("dropMovedPaths"); }
  // Two labels cover the whole enum: every section other than today is logged as cleanup.
  void setSection(BMSection section) override {
    calls.push_back(section == BMSection::today ? "setSection today" : "setSection cleanup");
  }
  void setShowSystemData(bool) override { calls.push_back("setShowSystemData"); }
  void setCleanupShowsCatalog(bool) override { calls.push_back("setCleanupShowsCatalog"); }
};

// One row of a table: the world before, the event, and the exact log expected after it. The name
// is printed on failure, since all rows share one EXPECT line.
struct Case {
  std::string name;
  std::function<void(FakeWorld&)> given;
  std::function<void(WindowReactions&)> when;
  Calls expected;
};

// The world is filled before WindowReactions is built on it, so a case also holds if the
// constructor reads the world. Nothing carries over between rows, and a failing row does not stop
// the ones after it.
void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    FakeWorld world;
    // Rows that keep the default world pass {} here, which makes an empty std::function; calling
    // that would throw std::bad_function_call.
    if (c.given) c.given(world);
    WindowReactions reactions(world);
    c.when(reactions);
    EXPECT_EQ(world.calls, c.expected) << c.name;
  }
}

// Builds the event for a change of sweep stage. The stages are captured by value because the
// lambda runs later, inside run, when these parameters are gone. std::nullopt stands for no Sweep
// model on that side of the change.
auto stage(std::optional<SweepStage> old, std::optional<SweepStage> now) {
  return [old, now](WindowReactions& r) { r.sweepStageChanged(old, now); };
}

// The old stage counts as much as the new one: results reached from sweeping asks for the full
// scan, while results reached from reclaiming does nothing.
TEST(WindowReactionsTest, SweepStages) {
  run({
      {"a sweep starts a pipeline run", {}, stage(SweepStage::idle, SweepStage::sweeping), {"beginPipeline"}},
      {"from no Sweep model too", {}, stage(std::nullopt, SweepStage::sweeping), {"beginPipeline"}},
      {"the quick look's results ask for the full scan",
       [](FakeWorld& w) { w.apps = true; },
       stage(SweepStage::sweeping, SweepStage::results),
       {"setFullRequested", "startWorthALook", "startHomeScan 300", "scanApps"}},
      {"a stopped pipeline asks for nothing",
       [](FakeWorld& w) { w.stop = true; },
       stage(SweepStage::sweeping, SweepStage::results),
       {}},
      {"a selection on the map is never dropped",
       [](FakeWorld& w) {
         // A selection holds back the home scan alone. The request is still recorded and the apps
         // are still scanned, so the expected log differs from the plain case by one missing
         // entry.
         w.selectionEmpty = false;
         w.apps = true;
       },
       stage(SweepStage::sweeping, SweepStage::results),
       {"setFullRequested", "startWorthALook", "scanApps"}},
      {"a running scan is not restarted; apps already listed are not listed again",
       [](FakeWorld& w) {
         // Two separate guards are tested at once: scanning removes startHomeScan from the log,
         // and appsBusyOrDone removes scanApps although there are apps.
         w.scanning = true;
         w.apps = true;
         w.appsBusyOrDone = true;
       },
       stage(SweepStage::sweeping, SweepStage::results),
       {"setFullRequested", "startWorthALook"}},
      {"results from anything but sweeping", {}, stage(SweepStage::reclaiming, SweepStage::results), {}},
      {"a finished reclaim measures again",
       [](FakeWorld& w) { w.cleaner = AppStep::scanned; },
       stage(SweepStage::reclaiming, SweepStage::done),
       {"refreshStorage", "startHomeScan 300", "rescanCleaner"}},
      {"a finished reclaim while a scan runs only refreshes storage",
       [](FakeWorld& w) {
         // The running scan accounts for the missing startHomeScan, and the idle cleaner for the
         // missing rescanCleaner.
         w.scanning = true;
         w.cleaner = AppStep::idle;
       },
       stage(SweepStage::reclaiming, SweepStage::done),
       {"refreshStorage"}},
      {"to idle", {}, stage(SweepStage::results, SweepStage::idle), {}},
      {"to reclaiming", {}, stage(SweepStage::results, SweepStage::reclaiming), {}},
      {"to no Sweep model", {}, stage(SweepStage::results, std::nullopt), {}},
  });
}

// The assistant is asked when a scan ends, or when the review mode changes with no scan running.
// The ready world meets every condition; most rows then break a single one and expect an empty
// log. The rows may capture ready by reference because run calls them before it returns.
TEST(WindowReactionsTest, AssistantStage) {
  auto ready = [](FakeWorld& w) {
    w.full = true;
    w.chosen = true;
    w.mode = Mode::automatic;
    w.spaceTree = true;
  };
  // The arguments are the old and the new scanning state. The world's own scanning field is false
  // by default, which agrees with a scan that has just ended.
  auto scanEnds = [](WindowReactions& r) { r.scanningChanged(true, false); };
  run({
      {"a scan ending in a run that asked for the full scan", ready, scanEnds, {"setAiRequested", "reviewBigFolders"}},
      {"without a measured tree",
       [&](FakeWorld& w) {
         ready(w);
         // The request is still marked as made without a tree; what changes is the second step,
         // which clears the automatic progress instead of reviewing folders.
         w.spaceTree = false;
       },
       scanEnds,
       {"setAiRequested", "clearAutomaticProgress"}},
      {"no full scan asked for",
       [&](FakeWorld& w) {
         ready(w);
         w.full = false;
       },
       scanEnds,
       {}},
      {"asked already",
       [&](FakeWorld& w) {
         ready(w);
         // With the flag already set, a second scan ending in the same run asks for nothing.
         // beginPipeline clears the flag, which opens the next run to a new request.
         w.ai = true;
       },
       scanEnds,
       {}},
      {"stopped",
       [&](FakeWorld& w) {
         ready(w);
         w.stop = true;
       },
       scanEnds,
       {}},
      {"no assistant",
       [&](FakeWorld& w) {
         ready(w);
         w.chosen = false;
       },
       scanEnds,
       {}},
      {"on request",
       [&](FakeWorld& w) {
         ready(w);
         w.mode = Mode::onRequest;
       },
       scanEnds,
       {}},
      {"mode never chosen",
       [&](FakeWorld& w) {
         ready(w);
         // An unset mode must not be taken for automatic.
         w.mode.reset();
       },
       scanEnds,
       {}},
      {"a scan starting", ready, [](WindowReactions& r) { r.scanningChanged(false, true); }, {}},
      {"automatic chosen after the scan ended",
       ready,
       [](WindowReactions& r) { r.reviewModeChanged(); },
       {"setAiRequested", "reviewBigFolders"}},
      {"mode changed while the scan runs",
       [&](FakeWorld& w) {
         ready(w);
         // Nothing is asked yet, because the end of that scan is itself an event that asks.
         w.scanning = true;
       },
       [](WindowReactions& r) { r.reviewModeChanged(); },
       {}},
  });
}

// Covers the single-event reactions. No value and zero bytes record nothing for the apps' size. A
// new apps scan needs both an apps model and a list already begun or finished, so an event never
// starts the first listing.
TEST(WindowReactionsTest, CatalogScanStageSectionAndApps) {
  run({
      {"a new catalogue measurement",
       {},
       [](WindowReactions& r) { r.catalogMeasured(Date::fromSeconds(5)); },
       {"applySweepCatalogResult"}},
      {"a measurement going back to none", {}, [](WindowReactions& r) { r.catalogMeasured(std::nullopt); }, {}},
      {"a move ended", {}, [](WindowReactions& r) { r.scanStageChanged(ScanStage::result); }, {"dropMovedPaths"}},
      {"other stages", {}, [](WindowReactions& r) { r.scanStageChanged(ScanStage::planning); }, {}},
      {"overview",
       {},
       [](WindowReactions& r) { r.sectionChanged(BMSection::overview); },
       {"setSection today", "setShowSystemData"}},
      {"caches",
       {},
       [](WindowReactions& r) { r.sectionChanged(BMSection::caches); },
       {"setSection cleanup", "setCleanupShowsCatalog"}},
      {"a resting section", {}, [](WindowReactions& r) { r.sectionChanged(BMSection::apps); }, {}},
      {"apps measured", {}, [](WindowReactions& r) { r.appsSizeChanged(1234); }, {"recordApplicationsBytes 1234"}},
      {"apps adding up to nothing", {}, [](WindowReactions& r) { r.appsSizeChanged(0); }, {}},
      {"no apps model", {}, [](WindowReactions& r) { r.appsSizeChanged(std::nullopt); }, {}},
      {"an uninstall put back, apps listed",
       [](FakeWorld& w) { w.apps = w.appsBusyOrDone = true; },
       [](WindowReactions& r) { r.appsCameBack(); },
       {"scanApps"}},
      {"an uninstall put back, apps never listed",
       [](FakeWorld& w) { w.apps = true; },
       [](WindowReactions& r) { r.appsCameBack(); },
       {}},
      {"an uninstall put back, no apps model",
       [](FakeWorld& w) { w.appsBusyOrDone = true; },
       [](WindowReactions& r) { r.appsCameBack(); },
       {}},
      {"the Trash emptied, apps listed",
       [](FakeWorld& w) { w.apps = w.appsBusyOrDone = true; },
       [](WindowReactions& r) { r.trashEmptied(); },
       {"followEmptiedTrash", "scanApps"}},
      {"the Trash emptied, apps never listed",
       [](FakeWorld& w) { w.apps = true; },
       [](WindowReactions& r) { r.trashEmptied(); },
       {"followEmptiedTrash"}},
      {"a move put back, caches measured",
       [](FakeWorld& w) { w.cleaner = AppStep::scanned; },
       [](WindowReactions& r) { r.movesCameBack(); },
       {"rescanCleaner"}},
      {"a move put back, caches never measured",
       [](FakeWorld& w) { w.cleaner = AppStep::idle; },
       [](WindowReactions& r) { r.movesCameBack(); },
       {}},
      {"a move put back while the caches page cleans",
       [](FakeWorld& w) { w.cleaner = AppStep::cleaning; },
       [](WindowReactions& r) { r.movesCameBack(); },
       {}},
  });
}

TEST(WindowReactionsTest, AFullScanWaitsForAReclaimInProgress) {
  // The Sweep reaches its results while the space map's confirmation is up:
  // the scan must not drop it, and starts once the model is back to browsing.
  FakeWorld world;
  // The stage is set before the results arrive, since the reaction decides at that moment whether
  // to scan or to wait.
  world.stage = ScanStage::confirming;
  WindowReactions reactions(world);
  reactions.sweepStageChanged(SweepStage::sweeping, SweepStage::results);
  EXPECT_EQ(world.calls, (Calls{"setFullRequested", "startWorthALook"}));
  EXPECT_TRUE(reactions.fullScanWaiting());

  world.calls.clear();
  // The world's stage is changed together with each event, so the argument and what scanStage
  // returns agree.
  world.stage = ScanStage::working;
  reactions.scanStageChanged(ScanStage::working);
  world.stage = ScanStage::result;
  reactions.scanStageChanged(ScanStage::result);
  // Neither working nor result releases the waiting scan; the one entry comes from the move having
  // ended.
  EXPECT_EQ(world.calls, (Calls{"dropMovedPaths"}));

  world.calls.clear();
  world.stage = ScanStage::browsing;
  reactions.scanStageChanged(ScanStage::browsing);
  EXPECT_EQ(world.calls, (Calls{"startHomeScan 300"}));
  EXPECT_FALSE(reactions.fullScanWaiting());

  // Once per run: a later return to browsing starts nothing.
  world.calls.clear();
  // The world's full flag is still set here, so that flag alone must not start another scan.
  reactions.scanStageChanged(ScanStage::browsing);
  EXPECT_TRUE(world.calls.empty());
}

// The two passes drop the waiting scan in different ways. A new run reaches the reactions as an
// event, while a stop just changes the world, so it has to be noticed when browsing returns.
TEST(WindowReactionsTest, AWaitingFullScanIsDroppedByAStopOrANewRun) {
  for (bool newRun : {false, true}) {
    FakeWorld world;
    world.stage = ScanStage::planning;
    WindowReactions reactions(world);
    reactions.sweepStageChanged(SweepStage::sweeping, SweepStage::results);
    // Without this check the empty log at the end would also pass if no scan had ever been
    // waiting.
    ASSERT_TRUE(reactions.fullScanWaiting());
    if (newRun)
      reactions.sweepStageChanged(SweepStage::results, SweepStage::sweeping);
    else
      world.stop = true;
    // Removes the entries of the setup, including beginPipeline in the new-run pass, so that the
    // last check sees the return to browsing alone.
    world.calls.clear();
    world.stage = ScanStage::browsing;
    reactions.scanStageChanged(ScanStage::browsing);
    EXPECT_TRUE(world.calls.empty()) << newRun;
  }
}

}  // namespace
}  // namespace bm
