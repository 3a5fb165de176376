#include "tour/TourHolds.h"

#include <dirent.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <utility>

#include "app/AppContext.h"
#include "app/Seams.h"
#include "app/pages/Plugs.h"
#include "apps/qt/LiveAppsEnvironment.h"
#include "assistant/qt/AIReviewModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "base/HomePath.h"
#include "base/ProgressCallback.h"
#include "cleanup/CleaningService.h"
#include "companion/CompanionStore.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/StorageReport.h"
#include "model/HeldScan.h"
#include "model/ScanModel.h"
#include "model/ScanModelSystemData.h"
#include "platform/FileManager.h"
#include "platform/Home.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "scan/SpaceScanService.h"
#include "sweep/SweepCatalog.h"
#include "sweep/qt/SweepModel.h"
#include "tour/FixtureDisk.h"
#include "tour/TourTrash.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"

namespace bm {

void TourGate::wait(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  changed_.wait(lock, stop, [this] { return open_; });
  --waiting_;
}

void TourGate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  changed_.notify_all();
}

void TourGate::close() {
  std::lock_guard lock(mutex_);
  open_ = false;
}

int TourGate::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void TourWorkHold::hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void TourWorkHold::release() {
  std::vector<std::pair<Runner, std::function<void()>>> held;
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
    held.swap(waiting_);
  }
  for (auto& [run, work] : held) run(std::move(work));
}

size_t TourWorkHold::waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void TourWorkHold::submit(const Runner& run, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (holding_) {
      waiting_.emplace_back(run, std::move(work));
      return;
    }
  }
  run(std::move(work));
}

namespace {

CleaningService::Engine heldEngine(std::shared_ptr<const PathPolicy> paths, std::shared_ptr<TourGate> parked,
                                   std::shared_ptr<TourGate> gate, std::set<SweepTile::Kind> held) {
  CleaningService::Engine engine = liveCleaningEngine(paths);
  engine.measure = [paths, parked, gate, held = std::move(held), measure = engine.measure](
                       const std::vector<Target>& targets, ProgressCallback& callback) {
    const Target* first = nullptr;
    for (const Target& target : targets)
      if (target.enabled && !first) first = &target;
    const std::optional<SweepTile::Kind> kind = first ? sweepKindOfTarget(*first) : std::nullopt;
    if (kind && held.contains(*kind)) {
      parked->wait(callback.stopToken());
      const bool developer = kind == SweepTile::Kind::developer;
      const double fraction = developer ? 0.58 : 0.31;
      // Where the walk stands: the first place the target names, with that
      // share of the entries the whole walk of this home looks at, each
      // counted once as the walk counts it.
      std::optional<std::string> path;
      if (developer && !first->paths.empty()) path = paths->expandHomeTilde(first->paths.front().templatePath);
      ClosureProgressCallback quiet([](const ProgressEvent&) {}, callback.stopToken());
      const uint64_t whole = measure(targets, quiet).itemCount;
      const auto seen = static_cast<uint64_t>(static_cast<double>(whole) * fraction);
      callback.report(
          {Phase::scanning, fraction, path, 0, seen, ProgressKind::progress, ProgressStep::walking, first->id});
      gate->wait(callback.stopToken());
    }
    return measure(targets, callback);
  };
  return engine;
}

// The home's Trash, where Put Back waits at `gate` once each item is back,
// before it drops the item's Trash information.
class GatedTrash : public ForwardingTrash {
 public:
  GatedTrash(Trash& home, std::shared_ptr<TourGate> gate) : home_(home), gate_(std::move(gate)) {}
  bool removeInfoFor(const std::string& trashedPath) override {
    gate_->wait({});
    return home_.removeInfoFor(trashedPath);
  }

 protected:
  Trash& inner() override { return home_; }

 private:
  Trash& home_;
  std::shared_ptr<TourGate> gate_;
};

// What lies in `folders`, by name and inode: a state file saved anew has a
// new inode (saves replace it whole), and its temporary a name of its own.
std::vector<std::pair<std::string, ino_t>> entriesOf(const std::vector<std::string>& folders) {
  std::vector<std::pair<std::string, ino_t>> entries;
  for (const std::string& folder : folders) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) continue;
    while (const dirent* entry = ::readdir(listing)) entries.emplace_back(folder + "/" + entry->d_name, entry->d_ino);
    ::closedir(listing);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The app keeps its own files in the home (its preferences, its readings)
// and saves each on a writer thread, as a temporary beside it renamed over
// it: a walk that meets one mid-save counts the temporary too, a block more
// by chance (the walk after a reclaim starts as the Sweep's record is
// saved). So the home is walked once the preferences asked for so far are
// written, and again while a save landed during the walk.
SpaceScanResult walkBetweenSaves(const std::function<SpaceScanResult()>& walk, const HomePaths& home,
                                 PreferenceStore& preferences) {
  constexpr int kWalks = 5;
  const std::vector<std::string> folders = {home.configFolder(), home.stateFolder()};
  preferences.flush();
  std::vector<std::pair<std::string, ino_t>> before = entriesOf(folders);
  SpaceScanResult result = walk();
  for (int walked = 1; walked < kWalks; ++walked) {
    std::vector<std::pair<std::string, ino_t>> after = entriesOf(folders);
    if (after == before) break;
    preferences.flush();
    before = entriesOf(folders);
    result = walk();
  }
  return result;
}

}  // namespace

std::shared_ptr<Trash> putBackGatedTrash(Trash& home, std::shared_ptr<TourGate> gate) {
  return std::make_shared<GatedTrash>(home, std::move(gate));
}

std::shared_ptr<CleaningService> heldCleaningService(std::shared_ptr<const PathPolicy> paths, Trash& trash,
                                                     std::shared_ptr<TourGate> parked, std::shared_ptr<TourGate> gate,
                                                     std::set<SweepTile::Kind> held) {
  return std::make_shared<CleaningService>(
      heldEngine(std::move(paths), std::move(parked), std::move(gate), std::move(held)), &trash);
}

TourHolds::TourHolds(AppContext& context, ReclaimJournal* journal)
    : context_(context),
      paths_(context.paths()),
      clock_(std::make_shared<std::atomic<double>>(tourMoment().secondsSince1970)),
      parked_(std::make_shared<TourGate>()),
      quickLook_(std::make_shared<TourGate>()),
      fullScan_(std::make_shared<TourGate>()),
      folderReview_(std::make_shared<TourGate>()),
      state_(std::make_unique<QTemporaryDir>()) {
  putBack_->open();
  scanTrash_ = putBackGatedTrash(context.trash(), putBack_);
  const auto clock = [held = clock_] { return Date::fromSeconds(held->load()); };
  // The tour's window writes its moves to a journal in memory.
  if (!journal) ownJournal_ = std::make_unique<ReclaimJournal>(std::nullopt, clock);
  journal_ = journal ? journal : ownJournal_.get();
  const AppServices services{*journal_, context.workCenter(), context.preferences(), context.workers(),
                             context.trash()};
  CompanionCenter::Environment env =
      CompanionCenter::Environment::live(paths_, services, context.growth(), std::nullopt);
  // The tour's companion keeps its file in a folder of its own. It remembers
  // one app: the fixture home's Flatpak com.example.Gone, removed ten days
  // ago, whose leftovers it has not looked for yet (the tour asks it to).
  if (state_->isValid()) {
    DepartedApp gone;
    gone.appId = "com.example.Gone";
    gone.name = "Gone";
    gone.path = paths_->home() + "/.local/share/flatpak/app/com.example.Gone";
    gone.departedAt = now().addingSeconds(-10 * 86400.0);
    gone.wentToTrash = false;
    gone.nextCheck = gone.departedAt;
    CompanionStore store;
    store.departed = {gone};
    const QString path = state_->filePath("companion.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(encodeCompanionStore(store)));
    env.storePath = path.toStdString();
  } else {
    env.storePath.reset();
  }
  // A still picture asks nobody: no notifications.
  env.notifier = [] { return nullptr; };
  // The fixture home was made today, and leftovers changed in the last day
  // are held back: the planner looks three days ahead, as the apps tour does.
  env.planLeftovers = CompanionCenter::plannedLeftovers(
      paths_, [held = clock_] { return Date::fromSeconds(held->load()).addingSeconds(3 * 86400.0); });
  env.now = clock;
  env.makeSweep = [paths = paths_, parked = parked_, gate = quickLook_, clock, services](DistributionMode distribution,
                                                                                         QObject* parent) {
    SweepModel::Environment sweep =
        SweepModel::Environment::live(paths, fixtureAppsEnvironment(paths, services.trash), services);
    sweep.makeCleaningService = [paths, parked, gate, &trash = services.trash] {
      return heldCleaningService(paths, trash, parked, gate);
    };
    sweep.now = clock;
    PreferenceStore& store = services.preferences;
    return new SweepModel(
        distribution, &store, [&store] { return SweepModel::loadSkippedTargets(store); }, std::move(sweep), parent);
  };
  companion_ = std::make_unique<CompanionCenter>(std::move(env));
  // The fixture lays its programs in bin/ beside the home.
  const std::string& home = paths_->home();
  files_ = std::make_unique<FileManager>(std::nullopt, FileManager::Launcher{},
                                         home.substr(0, home.find_last_of('/')) + "/bin");
}

TourHolds::~TourHolds() {
  release();
}

Date TourHolds::now() const {
  return Date::fromSeconds(clock_->load());
}

void TourHolds::advance(double seconds) {
  clock_->store(clock_->load() + seconds);
}

void TourHolds::release() {
  parked_->open();
  quickLook_->open();
  fullScan_->open();
  folderReview_->open();
  putBack_->open();
  scanWork_->release();
}

AssistantReviewSeam& TourHolds::assistantReview() {
  if (!reviewSeam_) {
    AIReviewModel::Environment env = AIReviewModel::Environment::system(
        context_.intelligence(), &context_.preferences(), paths_, context_.workers());
    env.now = [held = clock_] { return Date::fromSeconds(held->load()); };
    env.bigFolderBytes = kTourBigFolderBytes;
    env.reviewTimeLimit = std::chrono::seconds(static_cast<int64_t>(kTourWalkSeconds));
    env.measure = [gate = folderReview_, measure = env.measure](
                      const std::string& path, std::chrono::system_clock::time_point deadline, std::stop_token stop) {
      gate->wait(stop);
      return measure(path, deadline, stop);
    };
    reviews_ = std::make_unique<AIReviewModel>(std::move(env));
    reviewSeam_.reset(makeAssistantReviewSeam(*reviews_, context_.intelligence(), nullptr));
  }
  return *reviewSeam_;
}

WindowModels::Dependencies TourHolds::dependencies() {
  const std::shared_ptr<const PathPolicy> paths = paths_;
  WindowModels::Dependencies deps = WindowModels::Dependencies::live(context_);
  const auto clock = [held = clock_] { return Date::fromSeconds(held->load()); };
  deps.now = clock;
  const AppServices services{*journal_, context_.workCenter(), context_.preferences(), context_.workers(),
                             context_.trash()};
  deps.makeScan = [gate = fullScan_, stopShort = scansStopShort_, work = scanWork_, trash = scanTrash_, clock, paths,
                   services, center = &context_.systemData()](QObject* parent) {
    ScanModel::Environment env = ScanModel::Environment::live(paths, services);
    env.now = clock;
    env.trash = trash.get();
    env.runInBackground = [work, run = std::move(env.runInBackground)](std::function<void()> task) {
      work->submit(run, std::move(task));
    };
    // The tour's own disk: every picture of every run shows the same figures.
    env.probeStorage = fixtureStorage;
    useSystemDataOutsideHome(env, *center);
    auto service = std::make_shared<SpaceScanService>(paths);
    env.scanFolder = [gate, service, stopShort, paths, &preferences = services.preferences](
                         const std::string& folder, DistributionMode distribution, double,
                         SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
      gate->wait(stop);
      SpaceScanResult result =
          walkBetweenSaves([&] { return service->scan(folder, distribution, kTourWalkSeconds, progress, stop); },
                           paths->paths(), preferences);
      if (stopShort->load()) endAtTimeLimit(result);
      return result;
    };
    return new ScanModel(std::make_shared<VaultService>(VaultService::makeDefault(paths, services.trash)),
                         services.journal, {}, std::move(env), parent);
  };
  deps.assistantReview = [this]() -> AssistantReviewSeam& { return assistantReview(); };
  // The map marks and offers what the tour's own review suggested, as the
  // app's map does with the app's.
  deps.makeSpaceMap = [this, paths](QObject* parent) {
    assistantReview();
    return makeSpaceMapModel(paths, *reviews_, context_.intelligence(), context_.workers(), parent);
  };
  deps.companion = [this]() -> CompanionCenter& { return *companion_; };
  deps.files = [this]() -> FileManager& { return *files_; };
  deps.journal = [this]() -> ReclaimJournal& { return *journal_; };
  deps.makeWorth = [paths, services](QObject* parent) {
    return makeWorthALookOver(paths, fixtureWorthFinders(paths), services, parent);
  };
  deps.makeApps = [paths, services](QObject* parent) {
    return makeAppsModelOver(fixtureAppsEnvironment(paths, services.trash), services, parent);
  };
  return deps;
}

}  // namespace bm
