#include "tour/SweepTour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

#include "app/AppContext.h"
#include "apps/qt/LiveAppsEnvironment.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/HomePath.h"
#include "base/ProgressCallback.h"
#include "cleanup/CleaningService.h"
#include "disk/StorageReport.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMStageBar.h"
#include "model/ScanModel.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "screens/sweep/BMReclaimMoment.h"
#include "screens/sweep/BMStageCards.h"
#include "screens/sweep/CleanupView.h"
#include "screens/sweep/SweepDecisionSection.h"
#include "screens/sweep/SweepTileView.h"
#include "screens/worth/WorthALookRow.h"
#include "sweep/AppsSweepSources.h"
#include "sweep/SweepCatalog.h"
#include "sweep/SweepRecord.h"
#include "sweep/qt/SweepModel.h"
#include "tour/CachesTour.h"
#include "tour/FixtureDisk.h"
#include "tour/Gallery.h"
#include "tour/Still.h"
#include "tour/TourHolds.h"
#include "tour/TourTrash.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"
#include "worth/WorthALookFinders.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

using StagePhase = BMSweepStages::Phase;

constexpr double kTourNow = 1'765'000'000;
// How long the Sweep had run when its measuring is drawn, as on Today.
constexpr double kHeldSweepRan = 9;

BMSweepStages tourStages(StagePhase quick, StagePhase full, StagePhase ai, BMSweepStages::Folders folders = {}) {
  BMSweepStages value;
  value.quick = quick;
  value.full = full;
  value.ai = ai;
  value.startedAt = Date::fromSeconds(kTourNow - 120);
  value.aiFolders = folders;
  return value;
}

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return holder;
}

BMStageCards* cards(BMSweepStages stages, std::optional<QString> summary, std::optional<double> duration,
                    IntelligenceCenter& assistant) {
  BMStageCards::Fields fields;
  fields.stages = stages;
  fields.quickSummary = std::move(summary);
  fields.quickDuration = duration;
  fields.quickStarted = Date::fromSeconds(kTourNow - 9);
  return new BMStageCards(fields, &assistant, [] { return Date::fromSeconds(kTourNow); });
}

// `assistant`: the one the cards' review runs with, chosen, as it is
// wherever the review is on.
std::vector<BMGalleryEntry> stageEntries(IntelligenceCenter& assistant) {
  return {
      {"bar-running", 640,
       [] {
         return column(
             {new BMStageBar(tourStages(StagePhase::running(0.42), StagePhase::waiting(), StagePhase::waiting())),
              new BMStageBar(tourStages(StagePhase::done(), StagePhase::running(0.37), StagePhase::needsSetup())),
              new BMStageBar(tourStages(StagePhase::done(), StagePhase::running(std::nullopt), StagePhase::off())),
              new BMStageBar(tourStages(StagePhase::done(), StagePhase::done(), StagePhase::running(0.25), {3, 12}))},
             14);
       }},
      // The quick look's line as Today words it, with what the fixture
      // home's Sweep finds.
      {"cards", 760,
       [&assistant] {
         return column({cards(tourStages(StagePhase::running(0.42), StagePhase::waiting(), StagePhase::needsSetup()),
                              std::nullopt, std::nullopt, assistant),
                        cards(tourStages(StagePhase::done(), StagePhase::running(0.37), StagePhase::waiting()),
                              QString("234 MB can come back"), 41, assistant),
                        cards(tourStages(StagePhase::done(), StagePhase::done(), StagePhase::running(0.25), {3, 12}),
                              QString("234 MB went to the Trash"), 41, assistant),
                        cards(tourStages(StagePhase::done(), StagePhase::done(), StagePhase::off()),
                              QString("234 MB can come back"), 41, assistant)},
                       16);
       }},
  };
}

bool waitFor(const std::function<bool()>& done, qint64 limitMs = 60'000) {
  return runEventsUntil(done, limitMs);
}

// Every catalogue tile knows the items its reclaim would move, which the
// bar says: they are planned after the tile lands.
bool counted(const SweepModel& sweep) {
  return std::none_of(sweep.tiles().begin(), sweep.tiles().end(),
                      [](const SweepTile& tile) { return tile.awaitsItemCount(); });
}

// The results, every kind measured and every tile's items counted.
bool settled(const SweepModel& sweep) {
  return sweep.stage() == SweepStage::results && sweep.stillMeasuringKinds().empty() && counted(sweep);
}

// Worth a look over the fixture home, as the window has it. Nothing moves
// through it: a journal in memory and a work center of its own.
struct TourWorth {
  ReclaimJournal journal{std::nullopt};
  WorkCenter center;
  std::unique_ptr<WorthALookModel> model;

  TourWorth(std::shared_ptr<const PathPolicy> paths, Trash& trash, WorkerPool& workers) {
    WorthALookModel::Environment env;
    env.trash = &trash;
    env.journal = &journal;
    env.workCenter = &center;
    env.paths = std::move(paths);
    env.finders = fixtureWorthFinders(env.paths);
    env.workers = &workers;
    model = std::make_unique<WorthALookModel>(std::move(env));
    model->start();
  }
};

CleanupView* page(WorthALookModel& worth, SweepModel& sweep, std::function<BMSweepStages()> stages = {},
                  std::function<Date()> now = Date::now, ReclaimJournal* journal = nullptr) {
  SweepPageInputs inputs;
  inputs.sweep = &sweep;
  inputs.journal = journal;
  inputs.stages = std::move(stages);
  inputs.now = std::move(now);
  waitFor([&worth] { return !worth.isRunning(); });
  inputs.worthALook = new WorthALookRow(worth, true, {});
  inputs.worthBytes = [&worth](const std::set<std::string>& sweepTakes) {
    return worth.worthBytesBesideSweep(sweepTakes);
  };
  auto* view = new CleanupView(inputs);
  view->setMinimumSize(1000, 720);
  return view;
}

// The decision section's pieces side by side with the states that show them.
std::vector<BMGalleryEntry> decisionEntries() {
  return {{"decision", 760, [] {
             auto section = [](SweepDecisionSection::State state) {
               auto* made = new SweepDecisionSection({});
               made->set(state);
               return made;
             };
             SweepDecisionSection::State reviewing;
             reviewing.provider = IntelligenceProvider::claudeCode;
             reviewing.assistantChosen = true;
             reviewing.aiRunning = true;
             reviewing.foldersDone = 1;
             reviewing.foldersTotal = 3;
             reviewing.notice = {4096, false, true, true, true, true};
             reviewing.fullRunning = true;
             SweepDecisionSection::State assistantOnly = reviewing;
             assistantOnly.fullRunning = false;
             assistantOnly.notice.fullRunning = false;
             SweepDecisionSection::State closing;
             closing.notice = {4096, true, true, true, false, false};
             SweepDecisionSection::State tidy;
             tidy.notice = {0, true, true, true, false, false};
             SweepDecisionSection::State unread = tidy;
             unread.warningsEmpty = false;
             return column(
                 {section(reviewing), section(assistantOnly), section(closing), section(tidy), section(unread)}, 18);
           }}};
}

// A scan model that only reads the storage report (nothing moves through it).
std::unique_ptr<ScanModel> storageOnlyScan(const std::shared_ptr<const PathPolicy>& paths,
                                           const AppServices& services) {
  auto vault = std::make_shared<VaultService>([](const std::vector<std::string>&, const std::vector<std::string>&,
                                                 const VaultMeterRef&) { return VaultPlan{}; },
                                              [](const VaultPlanItem&, const std::string&, const VaultMeterRef&) {},
                                              &services.trash);
  // The tour's own disk, never this machine's.
  auto read = fixtureStorage;
  ScanModel::Environment env = ScanModel::Environment::live(paths, services);
  env.probeStorage = read;
  return std::make_unique<ScanModel>(vault, services.journal, read, env);
}

// Its figure is the tour's biggest text: drawn from fresh font faces.
BMReclaimMoment* moment(SweepModel& sweep, ScanModel& scan, ReclaimJournal& journal, bool done) {
  freshFontFaces();
  ReclaimMomentInputs inputs;
  inputs.sweep = &sweep;
  inputs.scan = &scan;
  inputs.journal = &journal;
  inputs.done = done;
  auto* view = new BMReclaimMoment(inputs);
  view->setMinimumSize(1100, 720);
  return view;
}

std::vector<BMGalleryEntry> resultEntries(WorthALookModel& worth, SweepModel& sweep) {
  return {
      {"results", 1000, [&] { return page(worth, sweep); }},
      {"tile-review", 1000,
       [&] {
         CleanupView* view = page(worth, sweep);
         view->resize(1000, 720);
         view->show();
         QApplication::processEvents();
         for (SweepTile::Kind kind :
              {SweepTile::Kind::developer, SweepTile::Kind::appCaches, SweepTile::Kind::redownloads}) {
           auto* tile = static_cast<BMSweepTileView*>(view->tileView(kind));
           if (!tile || !tile->trailingButton()) continue;
           static_cast<QAbstractButton*>(tile->trailingButton())->click();
           break;
         }
         return view;
       }},
  };
}

// What the finished Sweep of the fixture home found, so the held Sweep's
// figures are the ones its results show a step later: each catalogue kind's
// measurement whole (per target, per place, items), the installers, the
// leftovers and what the home's Trash holds.
struct Found {
  std::map<SweepTile::Kind, ScanResult> measured;
  // Per catalogue kind, the items a reclaim of each target would move.
  std::map<SweepTile::Kind, std::map<std::string, uint64_t>> planned;
  SweepInstallerPlan installers;
  SweepLeftoverPlan leftovers;
  uint64_t trashBytes = 0;

  // Nothing found: a home with nothing to clear.
  Found() = default;
  explicit Found(const SweepModel& finished) {
    for (SweepTile::Kind kind : {SweepTile::Kind::developer, SweepTile::Kind::appCaches, SweepTile::Kind::redownloads})
      if (const std::optional<SweepTile> tile = finished.tileForKind(kind); tile && tile->scanResult) {
        measured[kind] = *tile->scanResult;
        if (tile->plannedItems) planned[kind] = *tile->plannedItems;
      }
    if (const std::optional<SweepTile> tile = finished.tileForKind(SweepTile::Kind::installers)) {
      if (tile->installers) installers = *tile->installers;
      installers.totalBytes = tile->bytes;
    }
    if (const std::optional<SweepTile> tile = finished.tileForKind(SweepTile::Kind::leftovers)) {
      leftovers.groups = tile->orphans;
      leftovers.totalBytes = tile->bytes;
    }
    if (const std::optional<SweepTile> tile = finished.tileForKind(SweepTile::Kind::trash)) trashBytes = tile->bytes;
  }

  // The kind whose targets `targets` enables, and what the finished Sweep
  // measured of it.
  static std::optional<SweepTile::Kind> kindOf(const std::vector<Target>& targets) {
    for (const Target& target : targets)
      if (target.enabled) return sweepKindOfTarget(target);
    return std::nullopt;
  }
  ScanResult resultOf(const std::vector<Target>& targets) const {
    const std::optional<SweepTile::Kind> kind = kindOf(targets);
    const auto found = kind ? measured.find(*kind) : measured.end();
    return found == measured.end() ? ScanResult{} : found->second;
  }
  // As many items for each target as the finished Sweep planned: what a
  // reclaim would move is counted alike. Nothing of them is ever moved.
  CleanPlan itemsOf(const std::vector<Target>& targets) const {
    CleanPlan plan;
    const std::optional<SweepTile::Kind> kind = kindOf(targets);
    const auto found = kind ? planned.find(*kind) : planned.end();
    if (found == planned.end()) return plan;
    for (const auto& [id, count] : found->second)
      for (uint64_t i = 0; i < count; ++i) plan.paths.push_back(CleanPath::measured({}, 0, 0, 0, id));
    return plan;
  }
};

// Installers and leftovers from fixed plans; nothing of them ever moves.
struct FixedInstallers : SweepInstallerSource {
  explicit FixedInstallers(SweepInstallerPlan planned) : planned(std::move(planned)) {}
  SweepInstallerPlan planned;
  SweepInstallerPlan plan() override { return planned; }
  Moved reclaim(const SweepInstallerPlan&, const JournalContext&, ReclaimJournal&) override { return {}; }
};

struct FixedLeftovers : SweepLeftoverSource {
  explicit FixedLeftovers(SweepLeftoverPlan planned) : planned(std::move(planned)) {}
  SweepLeftoverPlan planned;
  SweepLeftoverPlan planForSweep() override { return planned; }
};

// Measures the catalogue from what the fixture's Sweep found: app caches
// finish at once; developer tools and downloads apps fetch again say how far
// they are, then read on until the run stops. Nothing moves.
CleaningService::Engine heldEngine(const std::string& home, std::shared_ptr<const Found> found) {
  CleaningService::Engine engine;
  engine.measure = [home, found](const std::vector<Target>& targets, ProgressCallback& callback) {
    const std::optional<SweepTile::Kind> kind = Found::kindOf(targets);
    if (kind == SweepTile::Kind::appCaches) return found->resultOf(targets);
    // As far as they are of the entries the finished Sweep looked at in
    // this home, each counted once.
    const auto share = [&](double fraction) {
      return static_cast<uint64_t>(static_cast<double>(found->resultOf(targets).itemCount) * fraction);
    };
    // Only the developer tools name what they read, a path in the home
    // folder, so the path line reads the same "~/…" in every picture.
    if (kind == SweepTile::Kind::developer) {
      const Target* reading = nullptr;
      for (const Target& target : targets)
        if (target.enabled && !reading) reading = &target;
      std::optional<std::string> path;
      if (!reading->paths.empty()) path = expandedHomePath(reading->paths.front().templatePath, home);
      callback.report({bm::Phase::scanning, 0.58, path, 0, share(0.58), bm::ProgressKind::progress,
                       bm::ProgressStep::walking, reading->id});
    } else
      callback.report({bm::Phase::scanning, 0.31, std::nullopt, 0, share(0.31)});
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait(lock, callback.stopToken(), [] { return false; });
    return ScanResult{};
  };
  engine.plan = [](const std::vector<Target>&, ProgressCallback&) { return CleanPlan{}; };
  engine.planItems = [found](const std::vector<Target>& targets, ProgressCallback&) { return found->itemsOf(targets); };
  engine.checkScope = [](const std::string&) { throw std::runtime_error("Nothing moves in a held Sweep."); };
  return engine;
}

// A Trash of the tour's own that stands for the home's: it measures as the
// finished Sweep found the home's, until it is emptied. `stuck`: the item
// named stays when it is emptied, as Linux answers when it may not remove
// it (the tour runs with every right, so it cannot be refused for real).
// Emptying it touches nothing of the fixture home.
class OwnTrash : public ForwardingTrash {
 public:
  OwnTrash(std::string folder, uint64_t holds, std::optional<std::string> stuck = std::nullopt)
      : folder_(std::move(folder)),
        real_(folder_, [] { return std::vector<MountEntry>{}; }),
        holds_(holds),
        stuck_(std::move(stuck)) {
    QDir().mkpath(QString::fromStdString(folder_ + "/files"));
    QDir().mkpath(QString::fromStdString(folder_ + "/info"));
  }

  std::optional<uint64_t> measure() override { return emptied_ ? real_.measure() : holds_; }
  std::optional<uint64_t> measure(const TrashMeasureBounds&) override { return measure(); }
  TrashEmptied empty(const TrashEmptying& asked) override {
    if (stuck_) return {{{TrashEmptyError::Kind::notRemoved, *stuck_, EACCES}}, {}, 0};
    emptied_ = true;
    return real_.empty(asked);
  }

  // Something in it, for an emptying to take.
  void fill() {
    QFile file(QString::fromStdString(folder_ + "/files/notes.txt"));
    if (file.open(QIODevice::WriteOnly)) file.write("notes");
    QFile info(QString::fromStdString(folder_ + "/info/notes.txt.trashinfo"));
    if (info.open(QIODevice::WriteOnly))
      info.write("[Trash Info]\nPath=/home/ada/notes.txt\nDeletionDate=2025-12-06T10:00:00\n");
  }

 protected:
  Trash& inner() override { return real_; }

 private:
  std::string folder_;
  FreedesktopTrash real_;
  uint64_t holds_;
  std::optional<std::string> stuck_;
  std::atomic<bool> emptied_{false};
};

// A Sweep held part-way for its "sweeping" pictures: four kinds done (the
// Trash with what the home's holds), two still reading, the biggest app
// caches found and 47 seconds gone.
class HeldSweep {
 public:
  HeldSweep(std::shared_ptr<const PathPolicy> paths, WorkerPool& workers, std::shared_ptr<const Found> found)
      : paths_(std::move(paths)),
        found_(std::move(found)),
        trash_(folder_.filePath("Trash").toStdString(), found_->trashBytes),
        model_(
            DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, environment(workers)) {}
  ~HeldSweep() { model_.stop(); }

  SweepModel& model() { return model_; }

  // Starts the Sweep and waits for the held state; false when it never came.
  bool reachMidway() {
    if (!folder_.isValid()) return false;
    model_.start();
    return waitFor(
        [&] {
          const auto& fractions = model_.moduleFractions();
          const auto reached = [&](SweepTile::Kind kind, double fraction) {
            const auto found = fractions.find(kind);
            return found != fractions.end() && found->second >= fraction;
          };
          return model_.finishedKinds().size() == 4 && counted(model_) && reached(SweepTile::Kind::developer, 0.58) &&
                 reached(SweepTile::Kind::redownloads, 0.31) && model_.currentPath().has_value();
        },
        10'000);
  }

 private:
  SweepModel::Environment environment(WorkerPool& workers) {
    SweepModel::Environment env;
    // The home the path line is written against, as the window's Sweep has it.
    env.paths = paths_;
    Trash* trash = &trash_;
    env.makeCleaningService = [trash, home = paths_->home(), found = found_] {
      return std::make_shared<CleaningService>(heldEngine(home, found), trash);
    };
    env.installers = std::make_shared<FixedInstallers>(found_->installers);
    env.leftovers = std::make_shared<FixedLeftovers>(found_->leftovers);
    env.trash = trash;
    env.workers = &workers;
    env.workCenter = &center_;
    env.now = [] { return Date::fromSeconds(kTourNow - kHeldSweepRan); };
    return env;
  }

  std::shared_ptr<const PathPolicy> paths_;
  std::shared_ptr<const Found> found_;
  QTemporaryDir folder_;
  OwnTrash trash_;
  WorkCenter center_;
  SweepModel model_;
};

// Measures the catalogue from what the fixture's Sweep found, every kind at
// once. Nothing moves.
CleaningService::Engine finishedEngine(std::shared_ptr<const Found> found) {
  CleaningService::Engine engine;
  engine.measure = [found](const std::vector<Target>& targets, ProgressCallback&) { return found->resultOf(targets); };
  engine.plan = [](const std::vector<Target>&, ProgressCallback&) { return CleanPlan{}; };
  engine.planItems = [found](const std::vector<Target>& targets, ProgressCallback&) { return found->itemsOf(targets); };
  engine.checkScope = [](const std::string&) { throw std::runtime_error("Nothing moves in this Sweep."); };
  return engine;
}

// A Sweep that found what the fixture's found, finished, over the fixture
// home with a Trash of its own that holds what the home's does, so emptying
// that Trash touches nothing of the fixture home.
class FinishedSweep {
 public:
  FinishedSweep(std::shared_ptr<const PathPolicy> paths, WorkerPool& workers, std::shared_ptr<const Found> found,
                std::optional<std::string> stuck = std::nullopt)
      : paths_(std::move(paths)),
        trash_(folder_.filePath("Trash").toStdString(), found->trashBytes, std::move(stuck)),
        model_(
            DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, environment(workers, found)) {}
  ~FinishedSweep() { model_.stop(); }

  SweepModel& model() { return model_; }

  // Runs it to its results (with something in its Trash when `filled`);
  // false when they never came.
  bool reachResults(bool filled = true) {
    if (!folder_.isValid()) return false;
    if (filled) trash_.fill();
    model_.start();
    return waitFor(
        [&] { return settled(model_) && (!filled || model_.tileForKind(SweepTile::Kind::trash).has_value()); }, 10'000);
  }

  // The page's Empty Trash, to its end.
  CleanupView* emptied(WorthALookModel& worth) {
    CleanupView* view = page(worth, model_, {}, [] { return Date::fromSeconds(kTourNow); });
    view->emptyTrash();
    waitFor([&] { return !model_.isEmptyingTrash(); });
    QApplication::processEvents();
    return view;
  }

 private:
  SweepModel::Environment environment(WorkerPool& workers, const std::shared_ptr<const Found>& found) {
    SweepModel::Environment env;
    env.paths = paths_;
    Trash* trash = &trash_;
    env.makeCleaningService = [trash, found] {
      return std::make_shared<CleaningService>(finishedEngine(found), trash);
    };
    env.installers = std::make_shared<FixedInstallers>(found->installers);
    env.leftovers = std::make_shared<FixedLeftovers>(found->leftovers);
    env.trash = trash;
    env.workers = &workers;
    env.workCenter = &center_;
    env.now = [] { return Date::fromSeconds(kTourNow - kHeldSweepRan); };
    return env;
  }

  QTemporaryDir folder_;
  std::shared_ptr<const PathPolicy> paths_;
  OwnTrash trash_;
  WorkCenter center_;
  SweepModel model_;
};

// A Trash over a home's own, where the last folder of the first batch of two
// or more to move (else of the second batch) is swapped for a new one of its
// name holding the same (as when an app makes its cache anew) just before
// the move: the Trash refuses it, and it stays in place.
class SwappingTrash : public ForwardingTrash {
 public:
  explicit SwappingTrash(std::string folder) : real_(std::move(folder), [] { return std::vector<MountEntry>{}; }) {}

  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items) override {
    swapLast(items);
    return real_.trashItems(items);
  }
  std::vector<TrashMoveOutcome> trashItems(const std::vector<TrashRequest>& items,
                                           const TrashNoteAhead& noteAhead) override {
    swapLast(items);
    return real_.trashItems(items, noteAhead);
  }

 protected:
  Trash& inner() override { return real_; }

 private:
  void swapLast(const std::vector<TrashRequest>& items) {
    // Some of the reclaim moves: the second batch when each holds one item.
    if (swapped_ || (items.size() < 2 && ++batches_ < 2)) return;
    swapped_ = true;
    std::string last;
    for (const TrashRequest& item : items) last = std::max(last, item.path);
    // A new folder takes the old one's place and what it held.
    const QString path = QString::fromStdString(last);
    const QString old = path + ".old";
    if (!QDir().rename(path, old) || !QDir().mkdir(path)) return;
    for (const QString& name : QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      QDir().rename(old + "/" + name, path + "/" + name);
    QDir().rmdir(old);
  }

  FreedesktopTrash real_;
  bool swapped_ = false;
  int batches_ = 0;
};

// The moment after a reclaim in which one item stayed in place: the
// window's Sweep over the fixture home, one of whose cache folders its app
// made anew right before it moved. Everything that moved goes back after.
SweepModel::Environment fixtureSweepEnvironment(const std::shared_ptr<const PathPolicy>& paths,
                                                const AppServices& services);

QStringList writeMomentStayed(const QString& directory, WorkerPool& workers,
                              const std::shared_ptr<const PathPolicy>& paths) {
  QTemporaryDir folder;
  if (!folder.isValid()) return {};
  SwappingTrash trash(paths->paths().trash);
  ReclaimJournal journal(folder.filePath("journal.json").toStdString());
  WorkCenter center;
  PreferenceStore preferences(folder.filePath("preferences.json").toStdString());
  const AppServices services{journal, center, preferences, workers, trash};
  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; },
      fixtureSweepEnvironment(paths, services));
  sweep.start();
  if (!waitFor([&] { return settled(sweep); })) return {};
  if (sweep.selectedTiles().empty()) return {};
  std::unique_ptr<ScanModel> scan = storageOnlyScan(paths, services);
  scan->refreshStorage(true);
  sweep.reclaim(journal);
  if (!waitFor([&] { return sweep.stage() == SweepStage::done && scan->storage(); })) return {};
  QStringList written =
      writeGalleryEntries(directory, {{"moment-stayed", 1100, [&] { return moment(sweep, *scan, journal, true); }}});
  bool back = false;
  sweep.putBack(journal, [&](const PutBackSummary&) { back = true; });
  waitFor([&] { return back; });
  return written;
}

// The app's Sweep over the fixture home. The fixture was made just now, and
// leftovers changed in the last day are held back: the leftovers planner
// looks three days ahead, as the apps tour does, so the removed apps'
// leftovers show.
SweepModel::Environment fixtureSweepEnvironment(const std::shared_ptr<const PathPolicy>& paths,
                                                const AppServices& services) {
  return SweepModel::Environment::live(paths, fixtureAppsEnvironment(paths, services.trash), services);
}

// The app's Sweep over the fixture home once its results show while the
// quick look still reads downloads apps fetch again: every other kind has
// its tile, that one its quick-look card, and the bar counts the ticked
// tiles' items (planned after their tiles land, on a machine of any speed).
QStringList writeMeasuring(const QString& directory, WorthALookModel& worth,
                           const std::shared_ptr<const PathPolicy>& paths, const AppServices& services) {
  SweepModel::Environment env = fixtureSweepEnvironment(paths, services);
  auto parked = std::make_shared<TourGate>();
  auto gate = std::make_shared<TourGate>();
  parked->open();
  env.makeCleaningService = [paths = env.paths, &trash = services.trash, parked, gate] {
    return heldCleaningService(paths, trash, parked, gate, {SweepTile::Kind::redownloads});
  };
  env.now = [] { return Date::fromSeconds(kTourNow - kHeldSweepRan); };
  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; }, std::move(env));
  sweep.start();
  QStringList written;
  if (waitFor([&] {
        return gate->waiting() == 1 && sweep.stage() == SweepStage::results && sweep.finishedKinds().size() == 5 &&
               sweep.stillMeasuringKinds() == std::vector<SweepTile::Kind>{SweepTile::Kind::redownloads} &&
               counted(sweep);
      }))
    written += writeGalleryEntries(
        directory,
        {{"measuring", 1000, [&] { return page(worth, sweep, {}, [] { return Date::fromSeconds(kTourNow); }); }}});
  gate->open();
  sweep.stop();
  waitFor([&] { return sweep.stage() != SweepStage::sweeping; });
  return written;
}

// The page before a Sweep, a day after the last one: a new model reads back
// the record that the Sweep of the fixture home left, as the app does at
// launch.
QStringList writeLastSweep(const QString& directory, WorthALookModel& worth, const SweepModel& swept,
                           const std::shared_ptr<const PathPolicy>& paths, const AppServices& services) {
  std::optional<SweepRecord> record = swept.lastRecord();
  QTemporaryDir folder;
  if (!record || !folder.isValid()) return {};
  record->date = Date::fromSeconds(kTourNow - 26 * 3600);
  const std::optional<std::string> json = encodeSweepRecord(*record);
  if (!json) return {};
  PreferenceStore store(folder.filePath("preferences.json").toStdString());
  store.setData(SweepModel::lastRecordKey, *json);
  SweepModel last(
      DistributionMode::direct, &store, [] { return std::set<std::string>{}; },
      SweepModel::Environment::live(paths, services));
  return writeGalleryEntries(
      directory,
      {{"idle-last", 1000, [&] { return page(worth, last, {}, [] { return Date::fromSeconds(kTourNow); }); }}});
}

}  // namespace

QStringList writeSweepTour(const QString& directory, const AppContext& context) {
  QStringList written;
  {
    // Claude Code, the tour's assistant.
    IntelligenceCenter::Environment environment;
    environment.context = AssistantContext::system(context.paths());
    environment.submit = context.workers().runner();
    IntelligenceCenter assistant(environment);
    assistant.setProvider(IntelligenceProvider::claudeCode);
    written += writeGalleryEntries(QDir(directory).filePath("stages"), stageEntries(assistant));
  }
  written += writeCachesTour(directory, context.paths());

  // The tour's own journal, work center and preferences, in a folder of its own.
  QTemporaryDir state;
  if (!state.isValid()) return written;
  ReclaimJournal journal(state.filePath("journal.json").toStdString());
  WorkCenter center;
  WorkerPool workers;
  PreferenceStore preferences(state.filePath("preferences.json").toStdString());
  // The home's Trash, which the moment's Empty Trash cannot empty: the
  // tours after this one find it as it was.
  EmptyRefusingTrash trash(context.trash());
  const AppServices services{journal, center, preferences, workers, trash};
  const std::shared_ptr<const PathPolicy>& paths = context.paths();
  TourWorth tourWorth(paths, context.trash(), workers);
  WorthALookModel& worth = *tourWorth.model;

  SweepModel sweep(
      DistributionMode::direct, nullptr, [] { return std::set<std::string>{}; },
      fixtureSweepEnvironment(paths, services));
  const QString sweepDirectory = QDir(directory).filePath("sweep");
  // A real Sweep of the home folder (a fixture home in the tour) with the
  // app's own measuring; nothing is reclaimed here.
  written += writeGalleryEntries(sweepDirectory, {{"idle", 1000, [&] { return page(worth, sweep); }}});
  written += writeMeasuring(sweepDirectory, worth, paths, services);
  sweep.start();
  if (!waitFor([&] { return settled(sweep); })) return written;
  const auto found = std::make_shared<const Found>(sweep);
  {
    // Part-way through a Sweep that finds what this one found.
    HeldSweep held(paths, workers, found);
    if (held.reachMidway())
      written += writeGalleryEntries(sweepDirectory, {{"sweeping", 1000, [&] {
                                                         return page(worth, held.model(), {},
                                                                     [] { return Date::fromSeconds(kTourNow); });
                                                       }}});
  }
  {
    // Stopped part-way: what was measured stays, the rest is left unread.
    HeldSweep held(paths, workers, found);
    if (held.reachMidway()) {
      held.model().stop();
      if (waitFor([&] { return held.model().stage() != SweepStage::sweeping; }, 10'000)) {
        written += writeGalleryEntries(sweepDirectory, {{"stopped", 1000, [&] {
                                                           return page(worth, held.model(), {},
                                                                       [] { return Date::fromSeconds(kTourNow); });
                                                         }}});
      }
    }
  }
  {
    // The finished Sweep's Trash emptied from its tile: the tile goes, and
    // the note under the tiles says so.
    FinishedSweep finished(paths, workers, found);
    if (finished.reachResults())
      written +=
          writeGalleryEntries(sweepDirectory, {{"trash-emptied", 1000, [&] { return finished.emptied(worth); }}});
  }
  {
    // An emptying that left an item: the tile stays, and the note names
    // what stayed.
    // The home Trash's first item stays.
    std::vector<std::string> held;
    for (const TrashListing& item : context.trash().list()) held.push_back(item.trashedPath);
    std::sort(held.begin(), held.end());
    FinishedSweep finished(paths, workers, found, held.empty() ? paths->paths().trash + "/files" : held.front());
    if (finished.reachResults())
      written +=
          writeGalleryEntries(sweepDirectory, {{"trash-empty-failed", 1000, [&] { return finished.emptied(worth); }}});
  }
  {
    // A Sweep of a tidy home, with nothing to reclaim and nothing in the
    // Trash: the page says so.
    FinishedSweep tidy(paths, workers, std::make_shared<const Found>());
    if (tidy.reachResults(false))
      written += writeGalleryEntries(sweepDirectory, {{"nothing-found", 1000, [&] {
                                                         return page(worth, tidy.model(), {},
                                                                     [] { return Date::fromSeconds(kTourNow); });
                                                       }}});
  }
  {
    // A home whose thumbnails folder the user may not read (the tour runs
    // with every right, so its measuring says so instead): the Thumbnails
    // cache is left out, and the line under the tiles says why.
    auto unread = std::make_shared<Found>(*found);
    const std::string thumbnails = paths->home() + "/.cache/thumbnails";
    if (auto caches = unread->measured.find(SweepTile::Kind::appCaches); caches != unread->measured.end()) {
      ScanResult& result = caches->second;
      for (TargetSize& size : result.perTargetBytes)
        if (size.targetId == "system_quicklook") {
          result.totalBytes -= std::min(result.totalBytes, size.bytes);
          size.bytes = 0;
        }
      for (PathSize& size : result.perPathBytes)
        if (size.targetId == "system_quicklook") size.bytes = 0;
      result.unreadRoots.push_back({"system_quicklook", thumbnails});
      result.warnings.push_back("Opening directory " + thumbnails + ": Permission denied");
    }
    FinishedSweep finished(paths, workers, unread);
    if (finished.reachResults())
      written += writeGalleryEntries(sweepDirectory, {{"unread-cache", 1000, [&] {
                                                         return page(worth, finished.model(), {},
                                                                     [] { return Date::fromSeconds(kTourNow); });
                                                       }}});
  }
  written += writeGalleryEntries(sweepDirectory, resultEntries(worth, sweep));
  written += writeGalleryEntries(sweepDirectory, decisionEntries());
  written += writeLastSweep(sweepDirectory, worth, sweep, paths, services);

  // The reclaim moves the fixture home's caches to its own Trash; never run
  // it over a real home folder.
  const char* fixture = std::getenv("BM_HOME");
  if (!fixture || !*fixture) return written;
  // The bar with every group ticked, the look-first ones too; the reclaims
  // below move what the Sweep ticks itself, as the window's Sweep does.
  const auto ticked = sweep.selection();
  for (const SweepTile& tile : sweep.tiles())
    if (tile.bytes > 0 && !sweep.selection().contains(tile.kind)) sweep.toggleKind(tile.kind);
  written += writeGalleryEntries(sweepDirectory, {{"reclaim-bar", 1000, [&] { return page(worth, sweep); }}});
  const auto tick = [&] {
    for (const SweepTile& tile : sweep.tiles())
      if (tile.bytes > 0 && sweep.selection().contains(tile.kind) != ticked.contains(tile.kind))
        sweep.toggleKind(tile.kind);
  };
  tick();
  if (sweep.selectedTiles().empty()) return written;
  std::unique_ptr<ScanModel> scan = storageOnlyScan(paths, services);
  scan->refreshStorage(true);
  const auto installersNonce = [&] {
    const std::optional<SweepTile> tile = sweep.tileForKind(SweepTile::Kind::installers);
    return tile && tile->installers ? tile->installers->planNonce : std::string();
  };
  const auto reclaimTicked = [&] {
    if (sweep.stage() != SweepStage::results) {
      // After a Put Back the installers are planned again: reclaim them
      // under their new plan, as the app does a moment later.
      const bool replans = sweep.putBackDone() && !installersNonce().empty();
      const std::string before = installersNonce();
      sweep.returnToResults();
      if (replans) waitFor([&] { return installersNonce() != before; }, 10'000);
    }
    tick();
    sweep.reclaim(journal);
    return waitFor([&] { return sweep.stage() == SweepStage::done && scan->storage(); });
  };
  if (!reclaimTicked()) return written;
  written += writeGalleryEntries(sweepDirectory,
                                 {{"moment-moving", 1100, [&] { return moment(sweep, *scan, journal, false); }},
                                  {"moment", 1100, [&] { return moment(sweep, *scan, journal, true); }}});
  // The same moment on the tour's btrfs, whose snapper snapshots of the root
  // file system hold the home folder too: one of them may keep some of the
  // space.
  const auto snapshotsListed = [&] {
    const std::optional<StorageReport>& report = scan->storage();
    return report && report->snapshots.count > 0;
  };
  setFixtureDiskSnapshotted(true);
  scan->refreshStorage(true);
  if (waitFor(snapshotsListed))
    written += writeGalleryEntries(sweepDirectory,
                                   {{"moment-snapshots", 1100, [&] { return moment(sweep, *scan, journal, true); }}});
  setFixtureDiskSnapshotted(false);
  scan->refreshStorage(true);
  waitFor([&] { return !snapshotsListed(); });
  // The moment's own Empty Trash, which Linux refuses: the moment says what
  // stayed.
  written += writeGalleryEntries(sweepDirectory, {{"moment-empty-trash-failed", 1100, [&] {
                                                     BMReclaimMoment* view = moment(sweep, *scan, journal, true);
                                                     view->emptyTrash();
                                                     waitFor([&] { return view->message().has_value(); });
                                                     return view;
                                                   }}});
  // "Put it all back" for real, on a fresh reclaim for each picture.
  written += writeGalleryEntries(sweepDirectory, {{"moment-put-back", 1100, [&] {
                                                     if (sweep.putBackDone()) reclaimTicked();
                                                     BMReclaimMoment* view = moment(sweep, *scan, journal, true);
                                                     view->putBackAll();
                                                     waitFor([&] { return view->message().has_value(); });
                                                     return view;
                                                   }}});
  // Put Back that brings back all but one item: something of the same name
  // stands where that one was. Then the blocker goes and the rest comes back.
  std::string blocker;
  const auto clearBlocker = [&] {
    if (blocker.empty()) return;
    QFile::remove(QString::fromStdString(blocker));
    blocker.clear();
    bool back = false;
    sweep.putBack(journal, [&](const PutBackSummary&) { back = true; });
    waitFor([&] { return back; });
  };
  written += writeGalleryEntries(sweepDirectory, {{"moment-put-back-partial", 1100, [&] {
                                                     clearBlocker();
                                                     if (sweep.putBackDone()) reclaimTicked();
                                                     std::vector<std::string> moved;
                                                     if (sweep.journalEntryID())
                                                       if (const auto entry = journal.entry(*sweep.journalEntryID()))
                                                         for (const TrashedItem& item : entry->items)
                                                           if (item.inTrash()) moved.push_back(item.originalPath);
                                                     std::sort(moved.begin(), moved.end());
                                                     // The used installer stays, as in Activity's partial Put Back
                                                     // of this Sweep.
                                                     auto taken = std::find_if(moved.begin(), moved.end(),
                                                                               [](const std::string& path) {
                                                                                 return path.ends_with(".AppImage");
                                                                               });
                                                     if (taken == moved.end()) taken = moved.begin();
                                                     if (moved.size() > 1) {
                                                       QFile file(QString::fromStdString(*taken));
                                                       if (file.open(QIODevice::NewOnly)) blocker = *taken;
                                                     }
                                                     BMReclaimMoment* view = moment(sweep, *scan, journal, true);
                                                     view->putBackAll();
                                                     waitFor([&] { return view->message().has_value(); });
                                                     return view;
                                                   }}});
  clearBlocker();
  // Done after a reclaim: the reclaimed tiles go while the full scan reads on.
  if (!reclaimTicked()) return written;
  // Done measures the Trash again; the picture shows what the reclaim put
  // in it.
  bool tilesChanged = false;
  const QMetaObject::Connection watch =
      QObject::connect(&sweep, &SweepModel::tilesChanged, [&] { tilesChanged = true; });
  sweep.returnToResults();
  tilesChanged = false;
  waitFor([&] { return tilesChanged; }, 5'000);
  QObject::disconnect(watch);
  const auto running = [] {
    BMSweepStages stages;
    stages.full = BMSweepStages::Phase::running(0.6);
    return stages;
  };
  written += writeGalleryEntries(sweepDirectory,
                                 {{"done", 1000, [&] { return page(worth, sweep, running, Date::now, &journal); }}});
  // Everything back where it was, for the tours after this one.
  bool back = false;
  sweep.putBack(journal, [&](const PutBackSummary&) { back = true; });
  waitFor([&] { return back; });
  // Last, as its Put Back leaves the home measured anew.
  written += writeMomentStayed(sweepDirectory, workers, paths);
  return written;
}

}  // namespace bm
