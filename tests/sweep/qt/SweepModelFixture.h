#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ProgressCallback.h"
#include "cleanup/CleaningError.h"
#include "cleanup/CleaningService.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "support/WaitUntil.h"
#include "sweep/SweepCatalog.h"
#include "sweep/qt/SweepModel.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashMover.h"
#include "vault/TrashRestore.h"

namespace bm::test {

// What an emptying's caller shows, nothing when it emptied.
inline std::optional<std::string> lineOf(const std::optional<EmptyingFailure>& failure) {
  if (!failure) return std::nullopt;
  return failure->sentence().toStdString();
}

// A gate a worker waits at until the test opens it.
class Gate {
 public:
  void wait() { opened_.wait(); }
  void open() {
    std::call_once(once_, [this] { promise_.set_value(); });
  }

 private:
  std::promise<void> promise_;
  std::shared_future<void> opened_{promise_.get_future().share()};
  std::once_flag once_;
};

// The catalogue's file work for the model tests: measures from a table (per
// target id), plans the files the test made for a target, and can hold a
// kind's measurement or a clean's planning at a gate.
struct FakeCatalogWork {
  std::mutex mutex;
  std::map<std::string, uint64_t> bytes;
  std::map<std::string, std::vector<std::string>> files;
  std::map<SweepTile::Kind, std::shared_ptr<Gate>> measureGates;
  std::map<SweepTile::Kind, std::string> measureFailures;  // kind -> I/O error message
  std::map<std::string, std::string> unreadRoots;          // target id -> a folder of it that could not be read
  std::shared_ptr<Gate> planGate;
  std::function<void()> whilePlanning;
  int servicesMade = 0;

  static std::optional<SweepTile::Kind> kindOf(const std::vector<Target>& targets) {
    for (const Target& t : targets)
      if (t.enabled) return sweepKindOfTarget(t);
    return std::nullopt;
  }

  ScanResult measure(const std::vector<Target>& targets, ProgressCallback& callback) {
    const auto kind = kindOf(targets);
    std::shared_ptr<Gate> gate;
    std::optional<std::string> failure;
    ScanResult result;
    {
      std::lock_guard lock(mutex);
      if (kind && measureGates.count(*kind)) gate = measureGates[*kind];
      if (kind && measureFailures.count(*kind)) failure = measureFailures[*kind];
      for (const Target& t : targets) {
        if (!t.enabled) continue;
        uint64_t b = bytes.count(t.id) ? bytes[t.id] : 0;
        if (files.count(t.id)) {
          b = 0;  // measured from the files that are there now
          for (const std::string& f : files[t.id])
            if (auto status = statPath(f)) b += status->allocatedBytes();
        }
        if (auto unread = unreadRoots.find(t.id); unread != unreadRoots.end()) {
          result.unreadRoots.push_back({t.id, unread->second});
          result.warnings.push_back("Opening directory " + unread->second + ": Permission denied");
        }
        result.perTargetBytes.push_back({t.id, b});
        if (!t.paths.empty() && t.paths.front().id) result.perPathBytes.push_back({t.id, *t.paths.front().id, b});
        result.totalBytes += b;
        result.itemCount += 10;
      }
    }
    if (gate) gate->wait();
    callback.report(ProgressEvent{Phase::scanning, 0.5, std::nullopt, 0, result.itemCount / 2});
    if (failure) throw CleaningError::ioError(*failure);
    return result;
  }

  CleanPlan plan(const std::vector<Target>& targets) {
    std::shared_ptr<Gate> gate;
    std::function<void()> hook;
    std::vector<CleanPath> paths;
    {
      std::lock_guard lock(mutex);
      gate = planGate;
      hook = whilePlanning;
      for (const Target& t : targets) {
        if (!t.enabled || !files.count(t.id)) continue;
        for (const std::string& f : files[t.id])
          if (auto status = statPath(f))
            paths.push_back(CleanPath::measured(f, status->allocatedBytes(), status->device, status->inode, t.id));
      }
    }
    if (gate) gate->wait();
    if (hook) hook();
    return CleanPlan::summed(paths, {});
  }
};

// Installers already used, from a plan the test sets; moving goes through
// the fixture Trash and the journal as the apps side will.
struct FakeInstallers : SweepInstallerSource {
  explicit FakeInstallers(Trash& trash) : trash(trash) {}
  Trash& trash;
  SweepInstallerPlan planned;
  std::optional<std::string> planFailure;
  std::optional<Moved> answer;  // a fixed answer instead of moving
  int reclaims = 0;

  SweepInstallerPlan plan() override {
    if (planFailure) throw std::runtime_error(*planFailure);
    return planned;
  }
  Moved reclaim(const SweepInstallerPlan& plan, const JournalContext& context, ReclaimJournal& journal) override {
    ++reclaims;
    if (answer) return *answer;
    TrashMover::Request move;
    for (const auto& item : plan.items) {
      MoveItem moving;
      moving.path = item.path;
      moving.physicalBytes = moving.freeableBytes = item.physicalBytes;
      move.items.push_back(std::move(moving));
    }
    move.trash = &trash;
    move.journal = &journal;
    move.context = context;
    const MoveRecord record = TrashMover::move(move);
    Moved moved;
    moved.bytes = record.movedBytes;
    moved.count = record.movedCount();
    moved.record = record;
    return moved;
  }
};

struct FakeLeftovers : SweepLeftoverSource {
  SweepLeftoverPlan planned;
  std::shared_ptr<Gate> gate;
  SweepLeftoverPlan planForSweep() override {
    if (gate) gate->wait();
    return planned;
  }
};

// A fixture home with its own Trash, preferences, journal and work center,
// and a Sweep model over them with fake catalogue work.
class SweepModelFixture : public ::testing::Test {
 protected:
  using Kind = SweepTile::Kind;
  using KindSet = std::set<Kind>;

  void SetUp() override {
    home = tree.dir("home");
    trash = std::make_unique<FreedesktopTrash>(home + "/.local/share/Trash", [] { return std::vector<MountEntry>{}; });
    installers = std::make_shared<FakeInstallers>(*trash);
    leftovers = std::make_shared<FakeLeftovers>();
  }

  void TearDown() override {
    // Workers still held at a gate, or still measuring the fixture Trash,
    // must not outlive the test.
    {
      std::lock_guard lock(work->mutex);
      for (auto& [kind, gate] : work->measureGates) gate->open();
      if (work->planGate) work->planGate->open();
    }
    if (leftovers->gate) leftovers->gate->open();
    EXPECT_TRUE(waitUntil([this] { return workersIdle(); }));
    QCoreApplication::processEvents();
  }

  bool workersIdle() const { return workers.idle(); }

  SweepModel::Environment environment() {
    SweepModel::Environment env;
    env.paths = test::pathsOf(home);
    auto shared = work;
    Trash* fixtureTrash = trash.get();
    env.makeCleaningService = [shared, fixtureTrash] {
      {
        std::lock_guard lock(shared->mutex);
        ++shared->servicesMade;
      }
      CleaningService::Engine engine{
          [shared](const std::vector<Target>& t, ProgressCallback& cb) { return shared->measure(t, cb); },
          [shared](const std::vector<Target>& t, ProgressCallback&) { return shared->plan(t); },
          [](const std::string&) {}};
      return std::make_shared<CleaningService>(engine, fixtureTrash);
    };
    env.installers = installers;
    env.leftovers = leftovers;
    env.trash = trash.get();
    env.defaults = &prefs;
    env.workCenter = &center;
    env.workers = &workers;
    env.now = [] { return Date::now(); };
    if (followJournal) env.journal = &journal;
    return env;
  }

  std::unique_ptr<SweepModel> makeModel(bool withStore = true) {
    PreferenceStore* store = &prefs;
    return std::make_unique<SweepModel>(
        DistributionMode::direct, withStore ? store : nullptr,
        [store] { return SweepModel::loadSkippedTargets(*store); }, environment());
  }

  // A file of real data below the home folder, planned for `targetId`.
  std::string cacheFile(const std::string& targetId, const std::string& relative, size_t bytes = 8192) {
    const std::string path = tree.sizedFile("home/" + relative, bytes);
    std::lock_guard lock(work->mutex);
    work->files[targetId].push_back(path);
    return path;
  }

  std::shared_ptr<Gate> holdMeasuring(Kind kind) {
    auto gate = std::make_shared<Gate>();
    std::lock_guard lock(work->mutex);
    work->measureGates[kind] = gate;
    return gate;
  }

  // A sweep run to its end.
  void sweep(SweepModel& model) {
    model.start();
    // A kind's progress can reach 1 before its tile lands: wait for every
    // worker, then take what they posted.
    ASSERT_TRUE(
        waitUntil([&] { return model.fraction() == 1 && model.stage() != SweepStage::sweeping && workersIdle(); }));
    QCoreApplication::processEvents();
  }

  void reclaim(SweepModel& model) {
    model.reclaim(journal);
    ASSERT_TRUE(waitUntil([&] { return model.stage() == SweepStage::done; }));
  }

  PutBackSummary putBack(SweepModel& model) {
    std::optional<PutBackSummary> summary;
    model.putBack(journal, [&](const PutBackSummary& s) { summary = s; });
    EXPECT_TRUE(waitUntil([&] { return summary.has_value(); }));
    return summary.value_or(PutBackSummary{});
  }

  std::vector<WorkCenter::Job> runningJobs() const { return center.runningJobs(); }

  TempTree tree;
  bool followJournal = false;  // the model sees the journal as the app's does
  std::string home;
  PreferenceStore prefs{tree.path("preferences.json")};
  std::unique_ptr<FreedesktopTrash> trash;
  ReclaimJournal journal{tree.path("journal.json")};
  WorkCenter center;
  WorkerPool workers;
  std::shared_ptr<FakeCatalogWork> work = std::make_shared<FakeCatalogWork>();
  std::shared_ptr<FakeInstallers> installers;
  std::shared_ptr<FakeLeftovers> leftovers;
};

}  // namespace bm::test
