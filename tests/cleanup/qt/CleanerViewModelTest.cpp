/*
 * Drives the cleaner's view model through scans, cleans, resets and replaced runs, with fake
 * engines in place of the real measuring and planning. Runs go to a worker pool, so a test starts
 * one, waits for the model's step to change and only then looks at the outcome. The fixture's fake
 * disk is shared by the services its factory makes; tests script it before a run and read what it
 * recorded afterwards. Two tests build their own factory and hold workers back with promises, to
 * force an order of events that timing alone would not guarantee.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <future>
#include <mutex>

#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "cleanup/CleaningService.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "support/ScriptedTrash.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

// Counts the emissions of one signal.
struct SignalCount {
  int count = 0;
  // The connection captures `this` and has no context object, so the counter must stay where it
  // was built and outlive the last emission.
  template <typename Signal>
  SignalCount(CleanerViewModel* model, Signal signal) {
    QObject::connect(model, signal, [this] { ++count; });
  }
};

using test::waitUntil;

// A fake file system behind the service: sizes per target id, what each run
// was handed, and optional failures.
struct FakeDisk {
  // Taken by the engine's functions, which run on workers. Tests touch the fields without it, so
  // they must do so between runs.
  std::mutex lock;
  std::map<std::string, uint64_t> sizes;
  std::vector<std::vector<Target>> planned;
  std::vector<std::vector<Target>> measured;
  std::optional<CleanerError> measureFailure;
  // Matters only while measureFailure is set. At 0 the first measure throws; at 1 the first passes
  // (1 is above 0, then drops to 0) and the second throws.
  int measuresBeforeFailure = 0;
  CleanResult cleanOutcome;

  ScanResult measure(const std::vector<Target>& targets, ProgressCallback& callback) {
    std::lock_guard guard(lock);
    // Recorded before the failure check, so a measure that throws is still listed.
    measured.push_back(targets);
    if (measureFailure && measuresBeforeFailure-- <= 0) throw *measureFailure;
    callback.report(ProgressEvent{Phase::scanning, 0.5, std::nullopt, 0, 0});
    ScanResult result;
    for (const Target& t : targets) {
      // A target without a scripted size measures as 0 bytes but still gets its entry in the
      // result.
      const uint64_t bytes = sizes.count(t.id) ? sizes[t.id] : 0;
      result.perTargetBytes.push_back({t.id, bytes});
      result.totalBytes += bytes;
    }
    result.warnings = {"Skipped /x: denied"};
    return result;
  }
};

class CleanerViewModelTest : public ::testing::Test {
 protected:
  CleanerViewModelTest() {
    preferences_.owner = &appState_;
    // The maps are read when the model asks, not here, so a test can fill them after the fixture
    // is built.
    preferences_.scanPrefs = [this] { return scanPrefs_; };
    preferences_.cleanPrefs = [this] { return cleanPrefs_; };
  }

  // Each call makes a new service, but they share disk_ and nothingMoves_, so what is recorded
  // adds up across runs.
  CleanerViewModel::ServiceFactory factory() {
    return [this] {
      CleaningService::Engine engine{
          [this](const std::vector<Target>& t, ProgressCallback& c) { return disk_.measure(t, c); },
          [this](const std::vector<Target>& t, ProgressCallback&) {
            // The request is noted and an empty plan returned: a clean runs its full course with
            // nothing to move. The last function of the engine accepts whatever path it is given.
            std::lock_guard guard(disk_.lock);
            disk_.planned.push_back(t);
            return CleanPlan{};
          },
          [](const std::string&) {}};
      return std::make_shared<CleaningService>(engine, &nothingMoves_);
    };
  }

  std::unique_ptr<CleanerViewModel> makeModel() {
    return std::make_unique<CleanerViewModel>(preferences_, factory(), workers_);
  }

  // Waits for the step to leave `scanning` rather than to reach `scanned`, so it also serves scans
  // that fail and return to idle. The ASSERT ends only this helper; the calling test goes on.
  void scan(CleanerViewModel& model) {
    model.startScan();
    ASSERT_TRUE(waitUntil([&] { return model.step() != AppStep::scanning; }));
  }

  WorkerPool workers_;
  QObject appState_;
  CleanupPreferences preferences_;
  CleanupPreferences::Map scanPrefs_, cleanPrefs_;
  FakeDisk disk_;
  test::ScriptedTrash nothingMoves_;
};

TEST_F(CleanerViewModelTest, LoadsTheCatalogueWithScanPreferences) {
  scanPrefs_ = {{"rust_go", false}};
  auto model = makeModel();
  ASSERT_EQ(model->allTargets().size(), 24u);
  // A target missing from the preferences counts as enabled; only an explicit false switches one
  // off.
  for (const Target& t : model->allTargets()) EXPECT_EQ(t.enabled, t.id != "rust_go") << t.id;
  EXPECT_TRUE(model->targetsWorthClearing().empty());
  EXPECT_EQ(model->smallTargetsLeftOut(), 0);
  EXPECT_TRUE(model->selectedTargets().empty());
  EXPECT_EQ(model->confirmationLead(), "");
  EXPECT_EQ(model->filteredTargets().size(), 24u);
  EXPECT_EQ(model->step(), AppStep::idle);
}

TEST_F(CleanerViewModelTest, ScanAppliesSizesPathPreferencesAndWarnings) {
  scanPrefs_ = {{"rust_go", false}};
  // Scan preferences are keyed by target id, these by target id and path id joined with a slash.
  // The last loop of the test checks that only pip_cache is switched off.
  cleanPrefs_ = {{"python_tools/pip_cache", false}};
  // The sizes sit on the edge of the threshold: 10,000,000 is listed, one byte less is not. The
  // two equal sizes test how ties are ordered.
  disk_.sizes = {{"python_tools", 10'000'000},
                 {"javascript_tools", 9'999'999},
                 {"browser_caches", 10'000'000},
                 {"ide_caches", 50'000'000}};
  auto model = makeModel();
  SignalCount stepSpy(model.get(), &CleanerViewModel::stepChanged);
  scan(*model);

  EXPECT_EQ(model->step(), AppStep::scanned);
  EXPECT_EQ(model->progress(), 1.0);
  EXPECT_TRUE(model->hasScanned());
  EXPECT_TRUE(model->measuredAt().has_value());
  EXPECT_EQ(model->scanWarnings(), QStringList{"Skipped /x: denied"});
  EXPECT_EQ(stepSpy.count, 2);  // scanning, scanned
  ASSERT_EQ(disk_.measured.size(), 1u);
  EXPECT_EQ(disk_.measured[0].size(), 23u);  // rust_go is not measured

  std::vector<std::string> worth;
  for (const Target& t : model->targetsWorthClearing()) worth.push_back(t.id);
  // Largest first; equal sizes keep catalogue order; 9,999,999 is not worth it.
  EXPECT_EQ(worth, (std::vector<std::string>{"ide_caches", "browser_caches", "python_tools"}));
  // The one that holds bytes but is not listed is counted; empty ones are not.
  EXPECT_EQ(model->smallTargetsLeftOut(), 1);

  for (const Target& t : model->allTargets())
    for (const PathSpec& p : t.paths) EXPECT_EQ(p.enabled, *p.id != "pip_cache") << *p.id;
}

TEST_F(CleanerViewModelTest, SelectionAndConfirmationLead) {
  // Three of these rebuild themselves: browser, IDE and productivity caches. python_tools and
  // gaming_caches are the kind that is felt once.
  disk_.sizes = {{"browser_caches", 30'000'000},
                 {"ide_caches", 20'000'000},
                 {"productivity_caches", 20'000'000},
                 {"python_tools", 40'000'000},
                 {"gaming_caches", 15'000'000}};
  auto model = makeModel();
  scan(*model);
  model->toggleCatalogSelection("python_tools");
  // Ticks the three that rebuild themselves and leaves the tick on python_tools alone. The second
  // call finds them all ticked and takes away just those three.
  model->toggleRebuildingSelection();
  EXPECT_EQ(model->catalogSelection(),
            (std::set<std::string>{"browser_caches", "ide_caches", "productivity_caches", "python_tools"}));
  model->toggleRebuildingSelection();
  EXPECT_EQ(model->catalogSelection(), (std::set<std::string>{"python_tools"}));

  struct Case {
    std::set<std::string> ticks;
    QString lead;
  } cases[] = {
      {{"browser_caches"}, "It rebuilds itself. Goes to your Trash first, as always."},
      {{"browser_caches", "ide_caches", "productivity_caches"},
       "All 3 rebuild themselves. Goes to your Trash first, as always."},
      {{"browser_caches", "python_tools"},
       "1 of these you'll feel once \u2014 a re-download or a sign-out. Goes to your Trash first, as always."},
      {{"gaming_caches", "python_tools"},
       "2 of these you'll feel once \u2014 a re-download or a sign-out. Goes to your Trash first, as always."},
  };
  for (const Case& c : cases) {
    // A copy, since the next loop toggles the very ticks it walks over. Toggling the old ones off
    // and the case's on gives each case a clean start.
    const std::set<std::string> ticked = model->catalogSelection();
    for (const std::string& id : ticked) model->toggleCatalogSelection(id);
    for (const std::string& id : c.ticks) model->toggleCatalogSelection(id);
    EXPECT_EQ(model->confirmationLead(), c.lead);
  }
  // The last case leaves gaming_caches and python_tools ticked: 15,000,000 + 40,000,000.
  EXPECT_EQ(model->selectedBytes(), 55'000'000u);
}

TEST_F(CleanerViewModelTest, SettersNotifyOnlyOnChange) {
  auto model = makeModel();
  SignalCount filterSpy(model.get(), &CleanerViewModel::riskFilterChanged);
  // `all` is already the filter of a new model, so setting it again is no change.
  model->setRiskFilter(RiskFilter::all);
  EXPECT_EQ(filterSpy.count, 0);
  model->setRiskFilter(RiskFilter::safeOnly);
  model->setRiskFilter(RiskFilter::safeOnly);
  EXPECT_EQ(filterSpy.count, 1);
  SignalCount targetsSpy(model.get(), &CleanerViewModel::allTargetsChanged);
  // With no path preferences set, applying them alters no target, so nothing is signalled.
  model->applyPathPreferences();
  EXPECT_EQ(targetsSpy.count, 0);
}

TEST_F(CleanerViewModelTest, CatalogResultIsAdoptedOnlyWhenIdleOrScanned) {
  auto model = makeModel();
  model->toggleCatalogSelection("browser_caches");
  model->toggleCatalogSelection("python_tools");
  ScanResult sweep;
  // python_tools, at 5 bytes, falls below the threshold and loses its tick; browser_caches keeps
  // its own.
  sweep.perTargetBytes = {{"browser_caches", 20'000'000}, {"python_tools", 5}};
  sweep.warnings = {"w"};
  model->applyCatalogResult(sweep, Date{100});
  EXPECT_EQ(model->step(), AppStep::scanned);
  EXPECT_EQ(model->progress(), 1.0);
  EXPECT_EQ(model->measuredAt(), Date{100});
  EXPECT_EQ(model->catalogSelection(), std::set<std::string>{"browser_caches"});
  EXPECT_EQ(model->scanWarnings(), QStringList{"w"});

  // Reset keeps the ticks, but the sizes fall back to the catalogue's.
  model->reset();
  EXPECT_EQ(model->catalogSelection(), std::set<std::string>{"browser_caches"});
  // The tick is still there, but without a measured size its target no longer counts as selected.
  EXPECT_TRUE(model->selectedTargets().empty());
  EXPECT_EQ(model->step(), AppStep::idle);

  // One byte is below the threshold, so this scan will take the last tick away.
  disk_.sizes = {{"browser_caches", 1}};
  model->startScan();
  model->applyCatalogResult(sweep, Date{200});  // while scanning: ignored
  EXPECT_EQ(model->step(), AppStep::scanning);
  // Still the first sweep's time: reset() leaves it standing and the ignored result doesn't
  // replace it.
  EXPECT_EQ(model->measuredAt(), Date{100});
  // Connected only now, so the toggles and the adopted result above are not counted, just the
  // change the running scan makes.
  SignalCount ticks(model.get(), &CleanerViewModel::catalogSelectionChanged);
  ASSERT_TRUE(waitUntil([&] { return model->step() == AppStep::scanned; }));
  // Its own measurement narrows the ticks as well: none is left that the
  // confirmation would not list.
  EXPECT_TRUE(model->catalogSelection().empty());
  EXPECT_EQ(ticks.count, 1);
}

TEST_F(CleanerViewModelTest, FailedScanReturnsToIdleWithItsWarning) {
  disk_.measureFailure = CleanerError::accessDenied("Opening /h/.cache: Permission denied");
  auto model = makeModel();
  scan(*model);
  EXPECT_EQ(model->step(), AppStep::idle);
  EXPECT_EQ(model->progress(), 0.0);
  EXPECT_FALSE(model->scanResult().has_value());
  EXPECT_EQ(model->errorMessage(), "Opening /h/.cache: Permission denied");
  // The warning adds its own lead to the error's message, while errorMessage() above holds the
  // message alone.
  EXPECT_EQ(model->scanWarnings().last(), "Scan did not complete: Opening /h/.cache: Permission denied");
}

TEST_F(CleanerViewModelTest, CleanHandsOnlyFilteredTicksAndVerifies) {
  // rust_go is measured but never ticked; it is here for the check of the final list.
  disk_.sizes = {{"browser_caches", 30'000'000}, {"python_tools", 40'000'000}, {"rust_go", 50'000'000}};
  auto model = makeModel();
  scan(*model);
  model->setRiskFilter(RiskFilter::safeOnly);
  model->toggleCatalogSelection("browser_caches");
  model->toggleCatalogSelection("python_tools");  // not safe: stays in place
  // The plan is empty and nothing moves, so the emptied browser cache is scripted here, ahead of
  // the measuring that follows the clean.
  disk_.sizes = {{"browser_caches", 0}, {"python_tools", 40'000'000}};
  model->confirmClean();
  EXPECT_EQ(model->step(), AppStep::cleaning);
  ASSERT_TRUE(waitUntil([&] { return model->step() == AppStep::done; }));

  ASSERT_EQ(disk_.planned.size(), 1u);
  std::vector<std::string> enabled;
  // All 24 targets are handed over and the `enabled` flag says which to clean. python_tools
  // arrives switched off, as the filter hides it although it is ticked.
  for (const Target& t : disk_.planned[0])
    if (t.enabled) enabled.push_back(t.id);
  EXPECT_EQ(enabled, std::vector<std::string>{"browser_caches"});
  EXPECT_EQ(disk_.planned[0].size(), 24u);

  // The verification measures every ticked target again.
  ASSERT_EQ(disk_.measured.size(), 2u);
  EXPECT_EQ(disk_.measured[1].size(), 2u);
  EXPECT_TRUE(model->cleanResult().has_value());
  EXPECT_TRUE(model->catalogSelection().empty());
  EXPECT_EQ(model->progress(), 1.0);
  // The scan's warning is kept, and the one from the second measuring is added with a prefix to
  // tell them apart.
  EXPECT_EQ(model->scanWarnings(), (QStringList{"Skipped /x: denied", "Verification: Skipped /x: denied"}));
  std::vector<std::string> worth;
  for (const Target& t : model->targetsWorthClearing()) worth.push_back(t.id);
  // rust_go was not measured again and keeps the 50,000,000 of the first scan. browser_caches is
  // now 0 and drops out.
  EXPECT_EQ(worth, (std::vector<std::string>{"rust_go", "python_tools"}));
}

TEST_F(CleanerViewModelTest, FailedVerificationKeepsTheCleanOutcome) {
  disk_.sizes = {{"browser_caches", 30'000'000}};
  auto model = makeModel();
  scan(*model);
  model->toggleCatalogSelection("browser_caches");
  // Set after the first scan, so that only the measuring after the clean fails.
  disk_.measureFailure = CleanerError::ioError("Reading /h: I/O error");
  model->confirmClean();
  ASSERT_TRUE(waitUntil([&] { return model->step() != AppStep::cleaning; }));
  EXPECT_EQ(model->step(), AppStep::done);
  EXPECT_EQ(model->progress(), 1.0);
  EXPECT_TRUE(model->cleanResult().has_value());
  // Those sizes date from before the clean and nothing newer replaced them, so no scan result is
  // left to show.
  EXPECT_FALSE(model->scanResult().has_value());
  EXPECT_EQ(model->scanWarnings().last(), "Verification did not complete: I/O error: Reading /h: I/O error");
}

TEST_F(CleanerViewModelTest, AReplacedRunWritesNothing) {
  // `entered` tells the test that the first scan is inside its measure; `release` lets that scan
  // finish when the test says so.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  int calls = 0;
  auto model = std::make_unique<CleanerViewModel>(
      preferences_,
      [&]() {
        // Fixes the run's number at creation. The engine's function captures it by value, because
        // it is called after this factory has returned and `calls` may have moved on.
        const int run = calls++;
        CleaningService::Engine engine{
            [&, run](const std::vector<Target>&, ProgressCallback& callback) {
              ScanResult r;
              if (run == 1) {  // the first scan (run 0 is the model's initial service)
                entered.set_value();
                released.wait();
                callback.report(ProgressEvent{Phase::scanning, 0.9, std::string("/stale"), 0, 0});
                r.perTargetBytes = {{"browser_caches", 99'000'000}};
              } else {
                r.perTargetBytes = {{"ide_caches", 20'000'000}};
              }
              return r;
            },
            [](const std::vector<Target>&, ProgressCallback&) { return CleanPlan{}; }, [](const std::string&) {}};
        // Static, because the service keeps using the pointer after the factory has returned.
        static test::ScriptedTrash nothingMoves;
        return std::make_shared<CleaningService>(engine, &nothingMoves);
      },
      workers_);
  model->startScan();
  // Without this wait the second scan might start before the first is under way. The first then
  // holds a worker until released, so the pool needs at least two threads for the second to
  // finish.
  entered.get_future().wait();
  model->startScan();
  ASSERT_TRUE(waitUntil([&] { return model->step() == AppStep::scanned; }));
  // Released only after the second scan is done, so the outdated result is the last to arrive.
  release.set_value();
  workers_.drain(std::chrono::minutes(1));
  // Draining waits for the workers, and this delivers what they posted to the test's thread.
  // Checking earlier could pass simply because the outdated result had not come in yet.
  QCoreApplication::processEvents();
  std::vector<std::string> worth;
  for (const Target& t : model->targetsWorthClearing()) worth.push_back(t.id);
  EXPECT_EQ(worth, std::vector<std::string>{"ide_caches"});
  EXPECT_NE(model->currentMessage(), "Scanning /stale");
}

// A clean replaced before its worker got to run must not move anything when
// the worker finally starts.
TEST_F(CleanerViewModelTest, ACleanReplacedBeforeItsWorkerStartsMovesNothing) {
  test::TempTree tree;
  const std::string item = tree.file("item", "x");
  // The plan carries the device and inode of a file that exists, so a count of zero can't be put
  // down to a missing item.
  const FileStatus status = *statPath(item);
  // Atomic because the trash's answer may run on a worker while the test's thread reads the count.
  std::atomic<int> moves{0};
  test::ScriptedTrash counting;
  auto model = std::make_unique<CleanerViewModel>(
      preferences_,
      [&]() {
        CleaningService::Engine engine{
            [](const std::vector<Target>&, ProgressCallback&) {
              ScanResult r;
              r.perTargetBytes = {{"browser_caches", 30'000'000}};
              return r;
            },
            [&](const std::vector<Target>&, ProgressCallback&) {
              return CleanPlan::summed({CleanPath::measured(item, 1, status.device, status.inode, "browser_caches")},
                                       {});
            },
            [](const std::string&) {}};
        counting.answer = [&](const std::vector<TrashRequest>& items) {
          // Counts batches handed to the trash, not items; a single one is enough to fail the
          // test.
          ++moves;
          std::vector<TrashMoveOutcome> outcomes;
          for (const TrashRequest& item : items) outcomes.push_back(TrashMoveOutcome{item.path, {}, {}, {}, {}});
          return outcomes;
        };
        return std::make_shared<CleaningService>(engine, &counting);
      },
      workers_);
  scan(*model);
  model->toggleCatalogSelection("browser_caches");

  WorkerPool& pool = workers_;
  const int threads = pool.maxThreads();
  // With one thread, and that one taken by the waiting job below, the clean can only queue.
  pool.setMaxThreads(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  pool.submit([released] { released.wait(); });  // holds the only worker
  model->confirmClean();
  // The reset comes while the clean is still queued; releasing the worker afterwards lets the
  // abandoned clean start.
  model->reset();
  release.set_value();
  // Waits until the abandoned clean has had its turn. Otherwise zero moves would only mean that it
  // had not run yet.
  pool.drain(std::chrono::minutes(1));
  pool.setMaxThreads(threads);
  QCoreApplication::processEvents();

  EXPECT_EQ(moves.load(), 0);
  EXPECT_EQ(model->step(), AppStep::idle);
  EXPECT_FALSE(model->cleanResult().has_value());
}

TEST_F(CleanerViewModelTest, WithoutPreferencesNoRunStarts) {
  // On the heap, so that it can be destroyed while the model that was given it lives on.
  auto owner = std::make_unique<QObject>();
  preferences_.owner = owner.get();
  auto model = makeModel();
  owner.reset();
  model->startScan();
  EXPECT_EQ(model->step(), AppStep::idle);
  EXPECT_TRUE(disk_.measured.empty());
  // The catalogue still loads without the preferences' owner; it is starting a run that needs it.
  model->loadTargets();
  EXPECT_EQ(model->allTargets().size(), 24u);
}

}  // namespace
}  // namespace bm
