#include "tour/SpaceMapTour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "app/AppContext.h"
#include "apps/AppScanner.h"
#include "apps/AppsEnvironment.h"
#include "apps/qt/LiveAppsEnvironment.h"
#include "apps/qt/UninstallViewModel.h"
#include "assistant/IntelligenceError.h"
#include "base/CleanerError.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/qt/GrowthHistory.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "model/HeldScan.h"
#include "model/ScanModel.h"
#include "model/SpaceMapAssistant.h"
#include "model/SpaceMapModel.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "scan/ScanProgress.h"
#include "scan/ScanWarning.h"
#include "scan/SpaceScanService.h"
#include "screens/home/FindingsView.h"
#include "screens/home/ReclaimViews.h"
#include "screens/map/SpaceMapInspector.h"
#include "screens/map/SpaceMapStage.h"
#include "screens/map/SpaceMapView.h"
#include "screens/map/SunburstView.h"
#include "tour/FixtureDisk.h"
#include "tour/ReviewsTour.h"
#include "tour/Still.h"
#include "vault/JournalLabels.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// The window's clock: the fixture home's dates count from its day.
double tourNow() {
  return tourMoment().secondsSince1970;
}
constexpr double kDay = 86400;
constexpr uint64_t kMiB = 1024 * 1024;
const QSize kPageSize(1080, 728);
// The page in the smallest main window (1024 × 600), beside the sidebar.
const QSize kSmallestPageSize(1024 - 234, 600);
// The items a running scan has examined 3 s in: fewer than the 131 files
// the finished scan counts.
constexpr uint64_t kLoadingItems = 96;

// The map's own home beside the fixture home, a copy of it as the window
// finds it: the other tours move things into and out of the fixture home,
// so a map of it would change with their timing; the copy, taken before
// the map's first scan, stays as the map tour leaves it.
std::string mapHomeBeside(const HomePaths& tourHome) {
  return (fs::path(tourHome.home).parent_path() / "map-tour" / "home").string();
}

// The vault the tour plans with: the home folder's own, without the system
// roots that hold the fixture home (it may lie below /tmp).
VaultPolicy tourPolicy(std::shared_ptr<const PathPolicy> paths) {
  std::vector<std::string> roots;
  for (const std::string& root : systemFolders())
    if (!pathIsWithin(paths->home(), root)) roots.push_back(root);
  return VaultPolicy(std::move(paths), roots, VCSIgnoreCheck::live());
}

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  QCoreApplication::processEvents();
  return true;
}

// How the tour's models differ from the app's.
struct ModelOptions {
  // A scan that sends these reports (for the home folder) and runs until
  // stopped stands in for the real one.
  std::function<std::vector<ProgressEvent>(const std::string&)> heldReports;
  // The folder scanned in place of the home folder.
  std::optional<std::string> scanned;
  // The volume's figures cannot be read, as when the file system does not
  // answer statfs.
  bool volumeUnknown = false;
  // The scan stops at its time limit, as it does on a home too big to walk
  // in time.
  bool stopsAtTheLimit = false;
  // The scan ends with this error, as when the disk fails a read.
  std::optional<std::string> scanFails;
  // Folders of the home (relative) the scan could not list, as another
  // account's: it runs to its end without them.
  std::vector<std::string> unreadFolders;
};

// What a scan that could not list `folders` gives: each is a warning, and
// every folder above it is short of it (the tour runs with every right, so
// nothing is refused it for real).
void leaveUnread(SpaceScanResult& result, const std::vector<std::string>& folders) {
  const std::string& root = result.tree.root.path;
  for (const std::string& folder : folders) {
    const ScanWarning warning = ScanWarning::cannotRead(folder, systemErrorText(EACCES));
    result.tree.warnings.push_back(warning);
    result.openScan.warnings.push_back(warning);
    for (std::string at = SpaceNode::parentPath(folder); pathIsWithin(at, root); at = SpaceNode::parentPath(at)) {
      if (SpaceNode* node = result.tree.root.find(at)) node->isComplete = false;
      if (at == root) break;
    }
  }
}

// The map's home: its folders and the size of the apps beside it.
struct MapHome {
  HomePaths paths;
  uint64_t applicationsBytes = 0;
};

// The scan model of the tour: the fixture home, a fixed volume, an in-memory
// journal, a quiet work center, its own preference file, and the real vault
// without the system roots that hold the fixture home.
struct TourModels {
  const HomePaths mapPaths;
  std::shared_ptr<const PathPolicy> paths = std::make_shared<const PathPolicy>(mapPaths);
  std::string home = paths->home();
  // The scan's clock: the tour moves it on to show time passing.
  std::shared_ptr<double> clock = std::make_shared<double>(tourNow());
  std::unique_ptr<PreferenceStore> preferences;
  // The map home's own Trash, not the fixture home's that other tours fill.
  FreedesktopTrash trash{mapPaths.trash};
  WorkCenter workCenter{quietWorkCenter()};
  WorkerPool workers;
  ReclaimJournal journal{std::nullopt};
  std::unique_ptr<ScanModel> scan;
  std::unique_ptr<SpaceMapModel> map;
  // While set, the scan model's background work waits in `held`, so a
  // passing stage (a move under way) stays on screen.
  bool hold = false;
  std::vector<std::function<void()>> held;
  std::function<void(std::function<void()>)> runLive;

  explicit TourModels(const MapHome& ofMap, const ModelOptions& options = ModelOptions()) : mapPaths(ofMap.paths) {
    const auto storage = [unknown = options.volumeUnknown](bool) {
      return unknown ? std::nullopt : std::optional<StorageReport>(fixtureDiskReport());
    };
    // Outside the home folder, so that the scan does not see it change.
    preferences = std::make_unique<PreferenceStore>(temporaryDirectoryPath() + "/bm-map-tour-preferences.json");
    auto policy = [paths = paths] { return tourPolicy(paths); };
    auto vault = std::make_shared<VaultService>(
        [policy](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                 const VaultMeterRef& meter) { return policy().makePlan(paths, roots, meter); },
        [policy](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
          policy().revalidate(item, nonce, meter);
        },
        &trash);
    ScanModel::Environment env =
        ScanModel::Environment::live(paths, AppServices{journal, workCenter, *preferences, workers, trash});
    env.probeStorage = storage;
    env.trash = &trash;
    env.outsideHomeBytes = [] { return uint64_t{0}; };
    env.appsOutsideHomeBytes = [bytes = ofMap.applicationsBytes] { return bytes; };
    env.now = [clock = clock] { return Date::fromSeconds(*clock); };
    env.scanFolder = [service = std::make_shared<SpaceScanService>(paths)](
                         const std::string& folder, DistributionMode distribution, double,
                         SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
      return service->scan(folder, distribution, kTourWalkSeconds, std::move(progress), stop);
    };
    if (options.heldReports) env.scanFolder = heldScan(options.heldReports(home));
    if (!options.unreadFolders.empty()) {
      auto service = std::make_shared<SpaceScanService>(paths);
      std::vector<std::string> unread;
      for (const std::string& relative : options.unreadFolders) unread.push_back(home + "/" + relative);
      env.scanFolder = [service, unread](const std::string& folder, DistributionMode distribution, double,
                                         SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
        SpaceScanResult result = service->scan(folder, distribution, kTourWalkSeconds, std::move(progress), stop);
        leaveUnread(result, unread);
        return result;
      };
    }
    if (options.stopsAtTheLimit) {
      auto service = std::make_shared<SpaceScanService>(paths);
      env.scanFolder = [service](const std::string& folder, DistributionMode distribution, double,
                                 SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
        SpaceScanResult result = service->scan(folder, distribution, kTourWalkSeconds, std::move(progress), stop);
        endAtTimeLimit(result);
        return result;
      };
    }
    if (options.scanFails)
      env.scanFolder = [failure = *options.scanFails](
                           const std::string&, DistributionMode, double, SpaceScanService::ProgressHandler,
                           const std::stop_token&) -> SpaceScanResult { throw CleanerError::ioError(failure); };
    if (options.scanned) env.homeFolder = *options.scanned;
    runLive = env.runInBackground;
    env.runInBackground = [this](std::function<void()> work) {
      if (hold) return held.push_back(std::move(work));
      runLive(std::move(work));
    };
    scan = std::make_unique<ScanModel>(vault, journal, storage, env);
    SpaceMapModel::Environment mapEnv = SpaceMapModel::Environment::live(paths, workers);
    mapEnv.planOne = [paths = paths, home = home](const std::string& path, const VaultMeterRef& meter) {
      return tourPolicy(paths).makePlan({path}, {home}, meter);
    };
    mapEnv.now = [] { return tourNow(); };
    map = std::make_unique<SpaceMapModel>(mapEnv);
    map->follow(*scan);
    scan->refreshStorage(true);
    if (!options.volumeUnknown) waitFor([&] { return scan->storage().has_value(); });
  }
  ~TourModels() {
    release();
    waitFor([&] { return !scan->isScanning() && scan->stage() != ScanStage::working; });
    map.reset();
    scan.reset();
  }

  void release() {
    hold = false;
    for (std::function<void()>& work : std::exchange(held, {})) runLive(std::move(work));
  }

  bool scanHome() {
    scan->startScan(DistributionMode::direct, true, 30);
    return waitFor([&] { return !scan->isScanning(); });
  }
  std::optional<int64_t> index(const std::string& relative) const {
    return map->nodeIndex("p:" + home + "/" + relative);
  }
};

// The growth history of a week: the home folder's folders, two levels deep,
// as a scan a week ago measured them (the fixture's changes of the week
// taken off: Obsidian's AppImage was downloaded and installed, the browser
// cache filled) beside the scan of `tree`.
std::unique_ptr<GrowthHistory> weekOfGrowth(const SpaceTree& tree, const std::string& home,
                                            const QTemporaryDir& folder) {
  constexpr auto MiB = static_cast<int64_t>(kMiB);
  const std::map<std::string, int64_t> grewBy = {
      {"Downloads", 90 * MiB}, {"Applications", 90 * MiB}, {".cache", 27 * MiB}, {".cache/mozilla", 27 * MiB}};
  FolderSnapshot weekAgo{Date::fromSeconds(tourNow() - 7 * kDay), FolderSnapshot::Source::scan, {}};
  FolderSnapshot today{Date::fromSeconds(tourNow() - 600), FolderSnapshot::Source::scan, {}};
  const auto note = [&](const SpaceNode& node) {
    const auto grew = grewBy.find(node.path.substr(std::min(node.path.size(), home.size() + 1)));
    const int64_t change = grew == grewBy.end() ? 0 : grew->second;
    const auto before = static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(node.bytes) - change));
    today.folders.emplace_back(node.name, node.path, node.path, node.bytes);
    weekAgo.folders.emplace_back(node.name, node.path, node.path, before);
  };
  for (const SpaceNode& child : tree.root.children) {
    if (child.kind != SpaceNode::Kind::directory) continue;
    note(child);
    for (const SpaceNode& grandchild : child.children)
      if (grandchild.kind == SpaceNode::Kind::directory) note(grandchild);
  }
  const QString path = folder.filePath("growth.json");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(encodeGrowthHistory({}, {weekAgo, today})));
  file.close();
  GrowthHistory::Environment env;
  env.now = [] { return Date::fromSeconds(tourNow()); };
  env.readVolume = [](Date) { return std::nullopt; };
  env.runInBackground = [](std::function<void()> work) { work(); };
  return std::make_unique<GrowthHistory>(path.toStdString(), env);
}

// The assistant chosen in the "Why is this here?" pictures: it holds each
// question until the tour answers it.
class TourAssistant : public SpaceMapAssistant {
 public:
  using SpaceMapAssistant::SpaceMapAssistant;
  std::optional<std::string> assistantName() const override { return "Claude Code"; }
  void explain(const ExplainRequest&, std::stop_token, std::function<void(ExplainOutcome)> done) override {
    waiting_ = std::move(done);
  }
  void answer(ExplainOutcome outcome) {
    if (auto done = std::exchange(waiting_, {})) done(std::move(outcome));
  }

 private:
  std::function<void(ExplainOutcome)> waiting_;
};

// The files every start of the app keeps in the home (its preferences, the
// free-space readings, the journal's lock), as the window has them, into
// the copy: the map counts them as the window's first scan did. What later
// parts add (a journal of their moves) stays out. Times are kept, those of
// the folders they go into too, so nothing in the copy reads as changed.
void copyAppFiles(const HomePaths& tourHome, const std::string& mapHome) {
  const auto keepTimes = [](const fs::path& path, const FileStatus& was) {
    const timespec times[2] = {{was.accessed.seconds, was.accessed.nanoseconds},
                               {was.modified.seconds, was.modified.nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  };
  const std::vector<std::string> startFiles = {tourHome.configFolder() + "/preferences.json",
                                               tourHome.stateFolder() + "/growth.json",
                                               tourHome.stateFolder() + "/journal.lock"};
  for (const std::string& file : startFiles) {
    const std::optional<FileStatus> status = statPath(file);
    if (!pathIsWithin(file, tourHome.home) || !status || !status->isRegular()) continue;
    const fs::path relative = fs::path(file).lexically_relative(tourHome.home);
    const fs::path to = fs::path(mapHome) / relative;
    // Each folder on the way: as it was in the copy, or as the window's is.
    std::vector<std::pair<fs::path, FileStatus>> folders;
    for (fs::path part = relative.parent_path(); !part.empty(); part = part.parent_path()) {
      const fs::path there = fs::path(mapHome) / part;
      std::optional<FileStatus> was = statPath(there.string());
      if (!was) was = statPath((fs::path(tourHome.home) / part).string());
      if (was) folders.emplace_back(there, *was);
    }
    const std::optional<FileStatus> home = statPath(mapHome);
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error || !fs::copy_file(file, to, fs::copy_options::overwrite_existing, error)) continue;
    keepTimes(to, *status);
    for (const auto& [there, was] : folders) keepTimes(there, was);
    if (home) keepTimes(mapHome, *home);
  }
}

// Lays the map's home afresh as a copy of the fixture home as the tour
// found it, with the app's own files as the window keeps them; false (and
// says why) when it could not.
bool freshMapHome(const std::string& mapHome, const HomePaths& tourHome) {
  removeHomeCopy(fs::path(mapHome).parent_path().string());
  if (!layHomeAtRest(mapHome)) {
    std::fprintf(stderr, "The space map tour could not copy the fixture home to %s.\n", mapHome.c_str());
    removeHomeCopy(fs::path(mapHome).parent_path().string());
    return false;
  }
  copyAppFiles(tourHome, mapHome);
  return true;
}

// The map's Applications: the fixture's apps outside its home folder, as
// the window's System Data counts them (the tree holds those inside it).
MapHome mapHomeOf(const std::string& mapHome, const AppContext& context) {
  return {{mapHome, mapHome + "/.local/share/Trash", {}}, fixtureAppsOutsideHome(context)};
}

std::unique_ptr<SpaceMapView> makeView(TourModels& models) {
  SpaceMapView::Hooks hooks;
  hooks.onScan = [] {};
  hooks.onOpen = [](BMSection) {};
  hooks.now = [] { return tourNow(); };
  // The app's own view of a move under way, as the window's map page plugs
  // it in.
  ScanModel& scan = *models.scan;
  hooks.makeReclaimProgress = [&scan] { return new ReclaimProgressView(scan); };
  hooks.makeFindings = [&scan] {
    return new FindingsView(
        scan, [] {}, [] {});
  };
  auto view = std::make_unique<SpaceMapView>(*models.map, *models.scan, std::move(hooks));
  view->resize(kPageSize);
  return view;
}

void writeBoth(QStringList& written, const QString& directory, const QString& state, QWidget& view,
               const std::function<void()>& prepare = {}, QSize size = kPageSize) {
  written += writeStills(QDir(directory).filePath("map"), state, [&](bool dark) {
    if (prepare) prepare();
    // The view paints its own ground only behind the map.
    return drawStill(
        view, dark,
        {.size = size, .ground = dark ? QColor(0x13, 0x11, 0x1F) : QColor(0xF6, 0xF5, 0xFB), .childrenOnly = true});
  });
}

// The fixture home as the map's scan measured it, beside the live figures of
// the run (see spaceTreeFigure).
void noteHomeFigure(const QString& directory, const TourModels& models) {
  const std::shared_ptr<const SpaceTree> tree = models.scan->spaceTree();
  QFile figures(QDir(directory).filePath("disk-figures.txt"));
  if (!tree || !figures.open(QIODevice::Append)) return;
  figures.write("map-home " + spaceTreeFigure(*tree) + "\n");
}

// The pointer resting on node `index` of the map's rings.
void hover(SpaceMapView& view, int64_t index) {
  SunburstView* rings = view.stage() ? view.stage()->view() : nullptr;
  if (!rings || !rings->graph()) return;
  const std::optional<QPointF> point =
      sunburst::previewAnchor(*rings->graph(), index, rings->shownWindow(), rings->diameter());
  if (!point) return;
  QMouseEvent move(QEvent::MouseMove, *point, rings->mapToGlobal(*point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(rings, &move);
}

// Moves `path` through the map's reclaim, confirmed at once; true once its
// result shows.
bool moveConfirmed(TourModels& models, const std::string& path) {
  models.scan->planReclaim({path}, "Space Map", BMSection::findings);
  waitFor([&] { return models.scan->stage() == ScanStage::confirming || models.scan->stage() == ScanStage::browsing; });
  if (models.scan->stage() != ScanStage::confirming) return false;
  models.scan->confirmReclaim(journalLabel(JournalLabel::spaceMap));
  return waitFor([&] { return models.scan->stage() == ScanStage::result; });
}

// One scratch disk of the benchmark goes to the Trash, then the whole
// bench-runs folder that held it; then the first move is put back. The disk
// comes back into a folder the map no longer holds, so the map says its
// numbers are out of date.
void wentBack(QStringList& written, const QString& directory, TourModels& models, SpaceMapView& view) {
  const auto stopped = [](const char* why) {
    std::fprintf(stderr, "The space map tour drew no notice of items back from the Trash: %s.\n", why);
  };
  const std::string modules = models.home + "/Projects/pixel-lab/bench-runs";
  const std::string package = modules + "/2024-11-02/scratch-3.img";
  models.scan->returnToBrowsing();
  if (!moveConfirmed(models, package)) return stopped("the scratch disk did not move");
  std::optional<Uuid> first;
  for (const JournalEntry& entry : models.journal.entries())
    for (const TrashedItem& item : entry.items)
      if (item.originalPath == package) first = entry.id;
  if (!first) return stopped("the scratch disk's move is not in the journal");
  models.scan->returnToBrowsing();
  if (!moveConfirmed(models, modules)) return stopped("bench-runs did not move");
  models.scan->returnToBrowsing();
  bool done = false;
  putBack(
      models.journal, *first, std::nullopt, [&done](const PutBackSummary&) { done = true; }, models.workCenter,
      models.trash, models.paths, models.workers);
  if (!waitFor([&] { return done; })) return stopped("Put Back did not finish");
  if (!waitFor([&] { return models.scan->spaceTreeIsStale(); })) return stopped("the map kept its numbers");
  models.map->select(std::nullopt);
  writeBoth(written, directory, "went-back", view);
}

}  // namespace

QByteArray spaceTreeFigure(const SpaceTree& tree) {
  // FNV-1a over each node's place below the root and its sizes.
  uint64_t digest = 14695981039346656037ULL;
  const size_t rootLength = tree.root.path.size();
  std::function<void(const SpaceNode&)> add = [&](const SpaceNode& node) {
    const std::string entry = node.path.substr(std::min(rootLength, node.path.size())) + "=" +
                              std::to_string(node.bytes) + "," + std::to_string(node.otherBytes) + ";";
    for (const unsigned char c : entry) {
      digest ^= c;
      digest *= 1099511628211ULL;
    }
    for (const SpaceNode& child : node.children) add(child);
  };
  add(tree.root);
  return QByteArray::number(static_cast<qulonglong>(tree.root.bytes)) + " " +
         QByteArray::number(static_cast<qulonglong>(digest), 16);
}

QStringList writeSpaceMapTour(const QString& directory, const AppContext& context) {
  QStringList written;
  // The map's home goes beside the fixture home: only a fixture home will do.
  if (!std::getenv("BM_HOME")) {
    std::fprintf(stderr, "The space map tour needs BM_HOME at a fixture home; skipped.\n");
    return written;
  }
  const std::string mapHome = mapHomeBeside(context.paths()->paths());
  if (!freshMapHome(mapHome, context.paths()->paths())) return written;
  const MapHome ofMap = mapHomeOf(mapHome, context);

  {
    // Before the first scan: the volume ring.
    TourModels models(ofMap);
    auto view = makeView(models);
    writeBoth(written, directory, "idle", *view);
    // The page of the smallest window the app allows: the ring at its
    // smallest, its figure still whole in the hole.
    view->resize(kSmallestPageSize);
    writeBoth(written, directory, "idle-smallest", *view, {}, kSmallestPageSize);
  }
  {
    // Before the first scan, on a volume whose figures cannot be read: no
    // ring to draw yet.
    ModelOptions unknown;
    unknown.volumeUnknown = true;
    TourModels models(ofMap, unknown);
    auto view = makeView(models);
    writeBoth(written, directory, "idle-unmeasured", *view);
  }
  {
    // A scan that ran into its time limit: the map of what it measured, and
    // the notice under the rings.
    ModelOptions limited;
    limited.stopsAtTheLimit = true;
    TourModels models(ofMap, limited);
    models.scanHome();
    auto view = makeView(models);
    writeBoth(written, directory, "time-limit", *view);
  }
  {
    // A scan that could not list two folders of another account (a build
    // tree made as root, a container's volume): it ran to its end, and the
    // home's inspector says why it counted at least what it did.
    ModelOptions unread;
    unread.unreadFolders = {"Projects/pixel-lab/build-root", ".local/share/containers/storage"};
    TourModels models(ofMap, unread);
    models.scanHome();
    auto view = makeView(models);
    models.map->select(models.map->rootIndex());
    writeBoth(written, directory, "inspector-unread", *view);
  }
  {
    // A running scan, with what it reports; it runs until stopped.
    ModelOptions running;
    // Its biggest items so far are the home's own, at their sizes on disk.
    running.heldReports = [](const std::string& home) {
      std::vector<ProgressEvent> reports = {
          makeCountProgress(home + "/.local/share/flatpak/app/org.mozilla.firefox", 0, kLoadingItems)};
      for (const char* relative : {"Projects/pixel-lab/bench-runs/2024-11-02/scratch-1.img", "VMs/windows-11-dev.qcow2",
                                   "Applications/Obsidian-1.6.7.AppImage"})
        if (const std::optional<FileStatus> status = statPath(home + "/" + relative))
          reports.push_back(makeBigItemProgress(home + "/" + relative, status->allocatedBytes()));
      return reports;
    };
    TourModels models(ofMap, running);
    models.scan->startScan(DistributionMode::direct, true, 30);
    // The picture is 3 s into the scan.
    *models.clock = tourNow() + 3;
    waitFor([&] { return models.scan->biggestSoFar().size() == 3 && models.scan->elapsed() >= 3; });
    auto view = makeView(models);
    writeBoth(written, directory, "loading", *view);
    models.scan->stopScan();
    waitFor([&] { return !models.scan->isScanning(); });
  }
  {
    TourModels models(ofMap);
    models.scanHome();
    noteHomeFigure(directory, models);
    auto view = makeView(models);
    writeBoth(written, directory, "folders", *view);
    if (std::optional<int64_t> lab = models.index("Projects/pixel-lab")) {
      writeBoth(written, directory, "hover", *view, [&] { hover(*view, *lab); });
      if (view->stage()) {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->stage()->view(), &leave);
      }
    }
    // Each inspected node first has its frees measured.
    auto measured = [&](const std::string& relative) {
      waitFor([&] {
        return !models.map->frees().contains(models.home + "/" + relative) ||
               models.map->frees().at(models.home + "/" + relative).kind != SpaceFreesState::Kind::measuring;
      });
    };
    if (std::optional<int64_t> runs = models.index("Projects/pixel-lab/bench-runs")) {
      models.map->select(*runs);
      waitFor([] { return true; });
      measured("Projects/pixel-lab/bench-runs");
      writeBoth(written, directory, "inspector-folder", *view);
    }
    if (std::optional<int64_t> movie = models.index("Videos/Holiday 2023/Beach.mov")) {
      models.map->select(*movie);
      waitFor([] { return true; });
      measured("Videos/Holiday 2023/Beach.mov");
      writeBoth(written, directory, "inspector-file", *view);
    }
    if (std::optional<int64_t> projects = models.index("Projects")) {
      models.map->select(std::nullopt);
      models.map->zoom(*projects);
      writeBoth(written, directory, "zoomed", *view);
    }
    const std::string run = "Projects/pixel-lab/bench-runs/2024-11-02";
    if (std::optional<int64_t> target = models.index(run)) {
      // "Why is this here?" is offered only with an assistant chosen, so
      // these pictures alone have one: a folder outside any review offers to
      // ask about it, waits for the answer, then shows it; another folder's
      // question fails. One map, one zoom, one assistant throughout.
      TourAssistant assistant;
      models.map->setAssistant(&assistant);
      models.map->zoom(models.map->rootIndex());
      const auto answered = [&](const std::string& relative) {
        waitFor([&] {
          const auto found = models.map->explanations().find(models.home + "/" + relative);
          return found != models.map->explanations().end() && found->second.kind != SpaceExplainState::Kind::loading;
        });
      };
      models.map->select(*target);
      measured(run);
      writeBoth(written, directory, "why-ask", *view);
      models.map->explainRequest(*target, *models.scan);
      writeBoth(written, directory, "why-loading", *view);
      assistant.answer(
          Explanation{"The scratch disks of a pixel-lab benchmark run in November 2024, beside its results.csv; "
                      "the benchmark writes them again when it runs, so they can go once you have kept the results.",
                      IntelligenceProvider::claudeCode});
      answered(run);
      writeBoth(written, directory, "why-answer", *view);
      // Another folder of the same zoom, whose question fails.
      const std::string site = "Projects/site";
      if (std::optional<int64_t> other = models.index(site)) {
        models.map->select(*other);
        measured(site);
        models.map->explainRequest(*other, *models.scan);
        assistant.answer(IntelligenceError::timedOut("Claude Code").description());
        answered(site);
        writeBoth(written, directory, "why-failed", *view);
      }
      models.map->select(std::nullopt);
      models.map->setAssistant(nullptr);
    }
    models.map->zoom(models.map->rootIndex());
    models.map->applyGrouping(SpaceMapGrouping::owners, *models.scan, DistributionMode::direct);
    waitFor([&] { return !models.map->isAttributing(); });
    writeBoth(written, directory, "owners", *view);
    if (const std::shared_ptr<const SpaceTree> tree = models.scan->spaceTree()) {
      // With a week of history the map groups by the week's growth; the
      // inspector of a folder that grew says by how much.
      QTemporaryDir historyFolder;
      std::unique_ptr<GrowthHistory> history = weekOfGrowth(*tree, models.home, historyFolder);
      models.map->setGrowthSource(history.get());
      models.map->applyGrouping(SpaceMapGrouping::growth, *models.scan, DistributionMode::direct);
      if (std::optional<int64_t> downloads = models.index("Downloads")) models.map->select(*downloads);
      measured("Downloads");
      writeBoth(written, directory, "growth", *view);
      models.map->select(std::nullopt);
      models.map->applyGrouping(SpaceMapGrouping::folders, *models.scan, DistributionMode::direct);
      models.map->setGrowthSource(nullptr);
    }
    models.map->applyGrouping(SpaceMapGrouping::folders, *models.scan, DistributionMode::direct);

    if (std::optional<int64_t> vms = models.index("VMs")) {
      models.map->select(*vms);
      // The vault's check before the move, held until drawn: the app's own
      // progress view, with Cancel.
      models.hold = true;
      models.scan->planReclaim({models.home + "/VMs"}, "Space Map", BMSection::findings);
      if (models.scan->stage() == ScanStage::planning && !models.held.empty())
        writeBoth(written, directory, "reclaim-checking", *view);
      models.release();
      waitFor(
          [&] { return models.scan->stage() == ScanStage::confirming || models.scan->stage() == ScanStage::browsing; });
      // The sheet fades in.
      const auto fade = [] {
        QElapsedTimer timer;
        timer.start();
        waitFor([&] { return timer.elapsed() > 450; });
      };
      writeBoth(written, directory, "confirm-trash", *view, fade);
      if (models.scan->stage() == ScanStage::confirming) {
        // Confirmed: the move is held before it starts, so its progress
        // stays on screen; then it runs and shows its result.
        models.hold = true;
        models.scan->confirmReclaim(journalLabel(JournalLabel::spaceMap));
        writeBoth(written, directory, "reclaim-progress", *view, fade);
        models.release();
        waitFor([&] { return models.scan->stage() == ScanStage::result; });
        writeBoth(written, directory, "reclaim-result", *view);
        wentBack(written, directory, models, *view);
      } else {
        models.scan->stopWork();
      }
    }
  }
  {
    // A home folder that cannot be read: a file stands in its place.
    const std::string blocked = mapHome + "/.map-tour-not-a-folder";
    if (std::FILE* file = std::fopen(blocked.c_str(), "w")) std::fclose(file);
    ModelOptions refused;
    refused.scanned = blocked;
    TourModels models(ofMap, refused);
    models.scanHome();
    auto view = makeView(models);
    writeBoth(written, directory, "refused", *view);
  }
  // The copy is as large as the fixture home: it goes once drawn.
  removeHomeCopy(fs::path(mapHome).parent_path().string());
  return written;
}

QStringList writeSpaceMapStates(const QString& directory, const AppContext& context) {
  QStringList written;
  if (!std::getenv("BM_HOME")) return written;
  // Beside the map tour's own home, so each part can run alone.
  const std::string mapHome =
      (fs::path(mapHomeBeside(context.paths()->paths())).parent_path().parent_path() / "map-states" / "home").string();
  if (!freshMapHome(mapHome, context.paths()->paths())) return written;
  const MapHome ofMap = mapHomeOf(mapHome, context);
  {
    // The 1 GiB swap file Linux uses, made by root in the home folder, as
    // System Data's pictures of that disk count it: the system's, so the
    // inspector says what it is and offers no move. It is drawn first, in
    // the home as the tour found it while nothing else works in it, and
    // goes before the other states; the home keeps its times.
    const std::string swap = mapHome + "/swapfile";
    struct stat before {};
    const bool kept = ::stat(mapHome.c_str(), &before) == 0;
    const int fd = ::open(swap.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      const auto bytes = static_cast<off_t>(1024 * kMiB);
      const timespec times[2] = {{static_cast<time_t>(tourNow() - 90 * 86400), 0},
                                 {static_cast<time_t>(tourNow() - 90 * 86400), 0}};
      if (::posix_fallocate(fd, 0, bytes) == 0) ::futimens(fd, times);
      ::close(fd);
      MapHome withSwap = ofMap;
      withSwap.paths.swapFiles = {swap};
      TourModels swapModels(withSwap);
      swapModels.scanHome();
      auto swapView = makeView(swapModels);
      swapModels.map->rebuildIfNeeded(*swapModels.scan, DistributionMode::direct);
      waitFor([&] { return swapModels.index("swapfile").has_value(); });
      if (const std::optional<int64_t> index = swapModels.index("swapfile")) {
        swapModels.map->select(*index);
        waitFor([] { return true; });
        writeBoth(written, directory, "inspector-swap", *swapView);
      } else {
        std::fprintf(stderr, "The space map tour drew no swap file: the scan did not list %s.\n", swap.c_str());
      }
    }
    ::unlink(swap.c_str());
    if (kept) {
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ::utimensat(AT_FDCWD, mapHome.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  {
    // The last scan ended with an error: the idle page says so.
    ModelOptions failing;
    failing.scanFails = "Input/output error.";
    TourModels models(ofMap, failing);
    models.scanHome();
    auto view = makeView(models);
    writeBoth(written, directory, "idle-error", *view);
  }
  {
    // A model download written to two minutes ago: it is still being written to.
    // Its own scan sees it; it goes after its picture, before the scan of
    // the other states, so none of them counts it.
    const std::string recording = mapHome + "/.cache/huggingface/hub/models--org--model/blobs/cd34.incomplete";
    // Its folder's times are set back after, so no later picture finds it changed.
    const std::string folder = fs::path(recording).parent_path().string();
    struct stat before {};
    const bool kept = ::stat(folder.c_str(), &before) == 0;
    const int fd = ::open(recording.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      const auto bytes = static_cast<off_t>(16 * kMiB);
      const timespec times[2] = {{static_cast<time_t>(tourNow() - 120), 0}, {static_cast<time_t>(tourNow() - 120), 0}};
      if (::posix_fallocate(fd, 0, bytes) == 0 || ::ftruncate(fd, bytes) == 0) ::futimens(fd, times);
      ::close(fd);
    }
    TourModels recordingModels(ofMap);
    recordingModels.scanHome();
    auto stillWritten = makeView(recordingModels);
    // The map is drawn from the scan's tree once it is built.
    recordingModels.map->rebuildIfNeeded(*recordingModels.scan, DistributionMode::direct);
    waitFor([&] {
      return recordingModels.index(".cache/huggingface/hub/models--org--model/blobs/cd34.incomplete").has_value();
    });
    if (const std::optional<int64_t> index =
            recordingModels.index(".cache/huggingface/hub/models--org--model/blobs/cd34.incomplete")) {
      recordingModels.map->select(*index);
      const std::string path =
          recordingModels.home + "/.cache/huggingface/hub/models--org--model/blobs/cd34.incomplete";
      waitFor([&] {
        return !recordingModels.map->frees().contains(path) ||
               recordingModels.map->frees().at(path).kind != SpaceFreesState::Kind::measuring;
      });
      writeBoth(written, directory, "inspector-still-written", *stillWritten);
    }
    ::unlink(recording.c_str());
    if (kept) {
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ::utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  TourModels models(ofMap);
  models.scanHome();
  auto view = makeView(models);
  const auto inspect = [&](const std::string& relative, const QString& state) {
    const std::optional<int64_t> index = models.index(relative);
    if (!index) return;
    models.map->select(*index);
    const std::string path = models.home + "/" + relative;
    waitFor([&] {
      return !models.map->frees().contains(path) ||
             models.map->frees().at(path).kind != SpaceFreesState::Kind::measuring;
    });
    writeBoth(written, directory, state, *view);
  };
  // The volume above the home folder, and its free space.
  for (const auto& [key, state] :
       {std::pair<const char*, const char*>{"v:root", "inspector-volume"}, {"v:free", "inspector-free"}})
    if (std::optional<int64_t> index = models.map->nodeIndex(key)) {
      models.map->select(*index);
      writeBoth(written, directory, state, *view);
    }
  // The home folder itself, at the centre.
  models.map->select(models.map->rootIndex());
  writeBoth(written, directory, "inspector-home", *view);
  // An item already in the Trash, and one the vault keeps where it is.
  inspect(".local/share/Trash/files/Viewer_Pro-2.1.AppImage", "inspector-trash-item");
  inspect("Documents", "inspector-personal");
  // ~/VMs, one of the biggest things listed and offered to move, became a
  // Git working tree after the scan, as in the window's own refused move:
  // the vault's check before the move refuses it, and the inspector says it
  // stays.
  if (const std::optional<int64_t> vms = models.index("VMs")) {
    const std::string path = models.home + "/VMs";
    const fs::path repository = fs::path(path) / ".git";
    std::error_code error;
    fs::create_directories(repository, error);
    models.map->select(*vms);
    models.scan->planReclaim({path}, "Space Map", BMSection::findings);
    waitFor([&] { return models.scan->stage() != ScanStage::planning; });
    if (models.scan->stage() == ScanStage::browsing && models.scan->deniedPaths().contains(path))
      writeBoth(written, directory, "inspector-refused", *view);
    else
      std::fprintf(stderr, "The space map tour drew no refused folder: the vault let %s go.\n", path.c_str());
    if (models.scan->stage() != ScanStage::browsing) models.scan->stopWork();
    waitFor([&] { return models.scan->stage() == ScanStage::browsing; });
    models.scan->setPageNotice(std::nullopt);
    fs::remove_all(repository, error);
  }
  // A cache whose measuring the vault refused (a Git working tree inside
  // it): the inspector says so instead of offering the move.
  if (models.index(".cache/huggingface")) {
    const fs::path repository = fs::path(models.home) / ".cache/huggingface/.git";
    std::error_code error;
    fs::create_directories(repository, error);
    models.map->remeasureFrees();
    const std::string path = models.home + "/.cache/huggingface";
    models.map->select(*models.index(".cache/huggingface"));
    waitFor([&] {
      const auto found = models.map->frees().find(path);
      return found != models.map->frees().end() && found->second.kind != SpaceFreesState::Kind::measuring;
    });
    writeBoth(written, directory, "inspector-frees-refused", *view);
    fs::remove_all(repository, error);
    models.map->select(std::nullopt);
    models.map->remeasureFrees();
  }
  // The Applications of the volume ring: it opens the Apps page.
  // Drawn with the whole volume, where its ring shows.
  const int64_t homeRoot = models.map->rootIndex();
  models.map->zoom(0);
  if (std::optional<int64_t> apps = models.map->nodeIndex("v:apps")) {
    models.map->select(*apps);
    writeBoth(written, directory, "inspector-apps", *view);
  }
  models.map->select(std::nullopt);
  models.map->zoom(homeRoot);
  // An app's share of the home folder, grouped by owner.
  models.map->applyGrouping(SpaceMapGrouping::owners, *models.scan, DistributionMode::direct);
  waitFor([&] { return !models.map->isAttributing(); });
  if (const SpaceMapModel::GraphRef& graph = models.map->graph())
    for (size_t i = 0; i < graph->nodes.size(); ++i)
      if (graph->nodes[i].kind == SpaceMapGraph::Kind::owner) {
        models.map->select(static_cast<int64_t>(i));
        writeBoth(written, directory, "inspector-owner", *view);
        break;
      }
  models.map->select(std::nullopt);
  models.map->applyGrouping(SpaceMapGrouping::folders, *models.scan, DistributionMode::direct);
  view.reset();
  removeHomeCopy(fs::path(mapHome).parent_path().string());
  return written;
}

}  // namespace bm
