/*
 * Paints the states of the space map into PNG files, each in light and dark, from a made-up home
 * folder. writeSpaceMapTour() lays the files, then builds a fresh set of models and a view for
 * each group of states, drives the models by direct calls, turns the event loop until they settle
 * and renders the view without showing it on screen. Clock, volume and file sizes are fixed, so
 * the pictures don't hang on the machine's own disk or date. A view refers to its models, so the
 * models are declared first and destroyed last.
 */
#include "screens/map/SpaceMapTour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "fs/PathPolicy.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "model/HeldScan.h"
#include "model/ScanModel.h"
#include "platform/Home.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "scan/ScanProgress.h"
#include "scan/qt/SpaceMapAssistant.h"
#include "scan/qt/SpaceMapModel.h"
#include "screens/map/SpaceMapInspector.h"
#include "screens/map/SpaceMapStage.h"
#include "screens/map/SpaceMapView.h"
#include "screens/map/SunburstView.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"
#include "vault/qt/WorkCenter.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

// File dates and the clocks of both models count from this one moment, so the ages shown don't
// depend on the day the tour runs.
constexpr double kTourNow = 1'765'000'000;  // the fixture's "now": December 2025
constexpr double kDay = 86400;
constexpr uint64_t kMiB = 1024 * 1024;
const QSize kPageSize(1080, 728);

struct FixtureFile {
  const char* path;
  uint64_t mebibytes;
  double daysAgo;
};

// A home with a few projects, media, downloads, caches and an item in the
// Trash: enough folders for five rings.
const std::vector<FixtureFile>& fixtureFiles() {
  // Paths are relative to the home folder. The tour looks several of them up by name, so renaming
  // one here makes its pictures drop out. Together the files hold 582 MiB, which has to fit on the
  // disk.
  static const std::vector<FixtureFile> files = {
      {"Projects/website/node_modules/typescript/lib/typescript.js", 30, 40},
      {"Projects/website/node_modules/react-dom/cjs/react-dom.development.js", 24, 40},
      {"Projects/website/node_modules/webpack/lib/index.js", 18, 40},
      {"Projects/website/node_modules/sass/sass.dart.js", 9, 40},
      {"Projects/website/dist/bundle.js", 14, 12},
      {"Projects/website/src/assets/hero.png", 8, 12},
      {"Projects/engine/target/debug/engine", 42, 6},
      {"Projects/engine/target/debug/deps/libcore.rlib", 21, 6},
      {"Projects/engine/src/main.rs", 3, 6},
      {"Videos/Holiday 2024/beach.mov", 96, 300},
      {"Videos/Holiday 2024/harbour.mov", 41, 300},
      {"Videos/Clips/standup.mp4", 22, 90},
      {"Music/Albums/Night Drive/01 Intro.flac", 28, 600},
      {"Music/Albums/Night Drive/02 Coast.flac", 19, 600},
      {"Downloads/ubuntu-24.04-desktop-amd64.iso", 64, 200},
      {"Downloads/installer.deb", 12, 120},
      {".cache/pip/wheels/numpy.whl", 23, 20},
      {".cache/mozilla/firefox/cache2/entries.bin", 17, 2},
      {".cache/thumbnails/large/thumbs.bin", 6, 15},
      {".cache/huggingface/hub/models--bert-base/blobs/model.bin", 34, 50},
      {".cache/zed/languages/index.bin", 9, 8},
      {".local/share/evolution/mail/local/cur/messages.bin", 11, 3},
      {"Documents/Thesis/draft.pdf", 15, 45},
      {".local/share/Trash/files/old-backup.zip", 9, 30},
      {"Pictures/Screenshots/screenshot.png", 7, 60},
  };
  return files;
}

// Gives each file its blocks without writing them and dates it; every folder
// takes the date of its newest file.
bool layFixture(const std::string& home) {
  for (const FixtureFile& file : fixtureFiles()) {
    const fs::path path = fs::path(home) / file.path;
    std::error_code error;
    // An error here isn't looked at, because a missing folder makes the open() below fail.
    fs::create_directories(path.parent_path(), error);
    // Existing files are reused rather than emptied, so the tour can run again over the same home.
    // A symbolic link in the file's place makes the open fail instead of being followed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    // Reserves real blocks, so that the file takes up its size on disk and not just in its length.
    // The error comes back as the result, not in errno.
    const int allocated = ::posix_fallocate(fd, 0, static_cast<off_t>(file.mebibytes * kMiB));
    // Where blocks can't be reserved, setting the length alone is enough to go on; only when both
    // fail is the fixture given up.
    if (allocated != 0 && ::ftruncate(fd, static_cast<off_t>(file.mebibytes * kMiB)) != 0) {
      ::close(fd);
      return false;
    }
    // For a file 40 days old: 1,765,000,000 - 40 * 86,400 = 1,761,544,000. The same second serves
    // as access and modification time.
    const double when = kTourNow - file.daysAgo * kDay;
    const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ::futimens(fd, times);
    ::close(fd);
  }
  // Folders, the home folder included, are dated like their oldest file so
  // that no change looks recent.
  const timespec old[2] = {{static_cast<time_t>(kTourNow - 700 * kDay), 0},
                           {static_cast<time_t>(kTourNow - 700 * kDay), 0}};
  // This pass comes after all files exist, because creating an entry renews the date of its
  // folder. 700 days is older than the oldest file, which is 600 days old. An error ends the walk
  // without failing the fixture, and the home folder is dated separately because the iterator
  // doesn't yield its own starting folder.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(home, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_directory(error)) ::utimensat(AT_FDCWD, it->path().c_str(), old, AT_SYMLINK_NOFOLLOW);
  ::utimensat(AT_FDCWD, home.c_str(), old, AT_SYMLINK_NOFOLLOW);
  return true;
}

// The vault the tour plans with: the home folder's own, without the system
// roots that hold the fixture home (it may lie below /tmp).
VaultPolicy tourPolicy(std::shared_ptr<const PathPolicy> paths) {
  std::vector<std::string> roots;
  // Drops just the roots that contain the home folder. With a home at /tmp/home, a root of /tmp
  // would go and one of /usr would stay.
  for (const std::string& root : vaultSystemRoots())
    if (!pathIsWithin(paths->home(), root)) roots.push_back(root);
  return VaultPolicy(std::move(paths), roots, VCSIgnoreCheck::live());
}

// Turns the event loop until done() holds, for up to 60 seconds, and returns false when the time
// runs out. The condition is tested before the time, so one that already holds succeeds at once.
// The last processEvents() runs even then, which lets callers use a condition that is always true
// as a single turn of the loop.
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

WorkCenter::Environment quietWorkCenter() {
  WorkCenter::Environment env = WorkCenter::Environment::live();
  // Drops the callback altogether: whatever the work center would do after a delay never happens
  // in the tour.
  env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
  env.isRunningAsAppBundle = [] { return false; };
  env.setBadgeLabel = [](const QString&) {};
  return env;
}

// A volume with 1536 - 420 = 1116 MiB in use. The fixture's files account for 582 of it and the
// applications set in TourModels for 180. With nothing purgeable, the raw and the available free
// space agree.
StorageReport fixtureStorage() {
  StorageReport report;
  report.totalCapacity = 1536 * kMiB;
  report.rawFree = 420 * kMiB;
  report.importantAvailable = 420 * kMiB;
  report.purgeable = 0;
  return report;
}

// The scan model of the tour: the fixture home, a fixed volume, an in-memory
// journal, a quiet work center, its own preference file, and the real vault
// without the system roots that hold the fixture home.
struct TourModels {
  // Members are built from top to bottom: home reads paths, so paths has to come first.
  std::shared_ptr<const PathPolicy> paths = std::make_shared<const PathPolicy>(HomePaths::ofProcess());
  std::string home = paths->home();
  // The scan's clock: the tour moves it on to show time passing.
  std::shared_ptr<double> clock = std::make_shared<double>(kTourNow);
  // The scan model gets plain pointers to the preferences, the work center and the journal, so all
  // three are declared before it and outlive it.
  std::unique_ptr<PreferenceStore> preferences;
  WorkCenter workCenter{quietWorkCenter()};
  ReclaimJournal journal{std::nullopt};
  std::unique_ptr<ScanModel> scan;
  std::unique_ptr<SpaceMapModel> map;

  // `heldReports`: a scan that sends these reports (for the home folder) and
  // runs until stopped stands in for the real one.
  explicit TourModels(std::function<std::vector<ProgressEvent>(const std::string&)> heldReports = {},
                      std::optional<std::string> scanned = std::nullopt) {
    // Outside the home folder, so that the scan does not see it change.
    preferences = std::make_unique<PreferenceStore>(temporaryDirectoryPath() + "/bm-map-tour-preferences.json");
    // Each call builds a new policy from the same paths, so making a plan and checking it again
    // later use the same reduced set of roots. The captured copy of the shared pointer keeps the
    // closures independent of this struct.
    auto policy = [paths = paths] { return tourPolicy(paths); };
    auto vault = std::make_shared<VaultService>(
        [policy](const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                 const VaultMeterRef& meter) { return policy().makePlan(paths, roots, meter); },
        [policy](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
          policy().revalidate(item, nonce, meter);
        },
        nullptr);
    // Starts from the live environment and replaces what would bring in the real machine: storage,
    // preferences, work center, bytes outside the home folder and time.
    ScanModel::Environment env = ScanModel::Environment::live(paths);
    env.probeStorage = [](bool, bool) { return std::optional<StorageReport>(fixtureStorage()); };
    env.preferences = preferences.get();
    env.workCenter = &workCenter;
    env.outsideHomeBytes = [] { return uint64_t{0}; };
    // Reads through the shared pointer on every call, so a later change to *clock reaches the
    // running scan.
    env.now = [clock = clock] { return Date::fromSeconds(*clock); };
    if (heldReports) env.scanFolder = heldScan(heldReports(home));
    // Only the folder to be scanned changes; home and paths still name the fixture home.
    if (scanned) env.homeFolder = *scanned;
    scan = std::make_unique<ScanModel>(
        vault, &journal, [](bool, bool) { return std::optional<StorageReport>(fixtureStorage()); }, env);
    scan->setApplicationsBytes(180 * kMiB);
    SpaceMapModel::Environment mapEnv = SpaceMapModel::Environment::live(paths);
    mapEnv.planOne = [paths = paths, home = home](const std::string& path, const VaultMeterRef& meter) {
      return tourPolicy(paths).makePlan({path}, {home}, meter);
    };
    // The map's time stands still, even when the tour moves the scan's clock on.
    mapEnv.now = [] { return kTourNow; };
    map = std::make_unique<SpaceMapModel>(mapEnv);
    // The map follows the scan before the storage is refreshed, so it is already listening when
    // the report arrives.
    map->follow(*scan);
    scan->refreshStorage(true);
    // The report may come later than the call; without the wait the first picture could be taken
    // before there is a volume to show.
    waitFor([&] { return scan->storage().has_value(); });
  }
  ~TourModels() {
    // Lets a running scan or reclaim end before the models go. A held scan doesn't end by itself,
    // so it has to be stopped beforehand or this waits the full 60 seconds.
    waitFor([&] { return !scan->isScanning() && scan->stage() != ScanStage::working; });
    // The map follows the scan, so it goes first.
    map.reset();
    scan.reset();
  }

  // Scans and waits for the end; false means that the scan was still running after 60 seconds.
  bool scanHome() {
    scan->startScan(DistributionMode::direct, true, 30);
    return waitFor([&] { return !scan->isScanning(); });
  }
  // Node keys are "p:" and the absolute path. The result is empty when the graph has no such node,
  // and the tour then skips the pictures that need it.
  std::optional<int64_t> index(const std::string& relative) const {
    return map->nodeIndex("p:" + home + "/" + relative);
  }
};

// An assistant that is chosen and answers one sentence at once.
class TourAssistant : public SpaceMapAssistant {
 public:
  using SpaceMapAssistant::SpaceMapAssistant;
  std::optional<std::string> assistantName() const override { return "Claude Code"; }
  // Calls done before returning, on the caller's thread, and ignores the stop token since there is
  // nothing left to stop.
  void explain(const ExplainRequest&, std::stop_token, std::function<void(ExplainOutcome)> done) override {
    done(
        Explanation{"Rust keeps every build of the engine here; cargo builds it again on the next run, so it can "
                    "go once you are not working on it.",
                    IntelligenceProvider::claudeCode});
  }
};

// The view keeps working against models, so it must be destroyed before them. The scan and open
// hooks do nothing, which keeps the view from leading out of the map.
std::unique_ptr<SpaceMapView> makeView(TourModels& models) {
  SpaceMapView::Hooks hooks;
  hooks.onScan = [] {};
  hooks.onOpen = [](BMSection) {};
  hooks.preferences = models.preferences.get();
  hooks.now = [] { return kTourNow; };
  auto view = std::make_unique<SpaceMapView>(*models.map, *models.scan, std::move(hooks));
  view->resize(kPageSize);
  return view;
}

QImage render(QWidget& view, bool dark) {
  renderContext::set(&view, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
  // Must be set before show(): the widget is then laid out and gets its events as if visible, but
  // no window appears.
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.resize(kPageSize);
  view.show();
  // A change reaches the screen over a queued refresh, a rebuild and a
  // queued show of the new content: let each of them run.
  for (int round = 0; round < 4; ++round) {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1);
  image.fill(dark ? QColor(0x13, 0x11, 0x1F) : QColor(0xF6, 0xF5, 0xFB));
  // Draws the children without the window background, so the color filled in above shows wherever
  // the view paints nothing.
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Writes one state twice: "idle" becomes map/idle-light.png and map/idle-dark.png. prepare runs
// before each of the two pictures, not once for both. A file that can't be saved is left out of
// written and the tour goes on.
void writeBoth(QStringList& written, const QString& directory, const QString& state, QWidget& view,
               const std::function<void()>& prepare = {}) {
  QDir().mkpath(QDir(directory).filePath("map"));
  for (bool dark : {false, true}) {
    if (prepare) prepare();
    const QImage image = render(view, dark);
    const QString file = QDir(directory).filePath("map/" + state + (dark ? "-dark" : "-light") + ".png");
    if (image.save(file)) written << file;
  }
}

// The pointer resting on node `index` of the map's rings.
void hover(SpaceMapView& view, int64_t index) {
  // Without a stage, a graph or an anchor for the node there is nothing to point at, and the
  // picture is taken without a hover.
  SunburstView* rings = view.stage() ? view.stage()->view() : nullptr;
  if (!rings || !rings->graph()) return;
  const std::optional<QPointF> point =
      sunburst::previewAnchor(*rings->graph(), index, rings->shownWindow(), rings->diameter());
  if (!point) return;
  // Sent straight to the rings, so the real pointer neither moves nor matters.
  QMouseEvent move(QEvent::MouseMove, *point, rings->mapToGlobal(*point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(rings, &move);
}

}  // namespace

// Returns the paths of the pictures that were saved; the list is empty if the fixture can't be
// laid. Each block below has its own models, so nothing carries over from one group of states to
// the next.
QStringList writeSpaceMapTour(const QString& directory) {
  QStringList written;
  // The fixture goes into the home folder: only a fixture home will do.
  if (!std::getenv("BM_HOME")) {
    std::fprintf(stderr, "The space map tour needs BM_HOME at a fixture home; skipped.\n");
    return written;
  }
  if (!layFixture(userHomePath())) {
    std::fprintf(stderr, "The space map tour could not lay its fixture in %s.\n", userHomePath().c_str());
    return written;
  }

  {
    // Before the first scan: the volume ring.
    TourModels models;
    auto view = makeView(models);
    writeBoth(written, directory, "idle", *view);
  }
  {
    // A running scan, with what it reports; it runs until stopped.
    TourModels models([](const std::string& home) {
      // Paths and sizes repeat those of the fixture, so the loading picture agrees with the later
      // ones.
      return std::vector<ProgressEvent>{
          makeCountProgress(home + "/Projects/website/node_modules/webpack", 0, 48211),
          makeBigItemProgress(home + "/Videos/Holiday 2024/beach.mov", 96 * kMiB),
          makeBigItemProgress(home + "/Downloads/ubuntu-24.04-desktop-amd64.iso", 64 * kMiB),
          makeBigItemProgress(home + "/Projects/engine/target/debug/engine", 42 * kMiB)};
    });
    models.scan->startScan(DistributionMode::direct, true, 30);
    // 48,211 items take a while: the picture is 12 s into the scan.
    *models.clock = kTourNow + 12;
    // Three is the number of big items reported above; change both together, or this waits until
    // the time runs out.
    waitFor([&] { return models.scan->biggestSoFar().size() == 3 && models.scan->elapsed() >= 12; });
    auto view = makeView(models);
    writeBoth(written, directory, "loading", *view);
    // The held scan runs until it is stopped, and the destructor of the models waits for its end.
    models.scan->stopScan();
    waitFor([&] { return !models.scan->isScanning(); });
  }
  {
    // One scan and one view serve all states of this block. Selection, zoom and grouping carry
    // over from one picture to the next, so the order of the steps matters.
    TourModels models;
    models.scanHome();
    auto view = makeView(models);
    writeBoth(written, directory, "folders", *view);
    if (std::optional<int64_t> website = models.index("Projects/website")) {
      writeBoth(written, directory, "hover", *view, [&] { hover(*view, *website); });
      if (view->stage()) {
        // Takes the pointer off the rings again, so the hover doesn't show in the pictures that
        // follow.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->stage()->view(), &leave);
      }
    }
    // Each inspected node first has its frees measured.
    auto measured = [&](const std::string& relative) {
      waitFor([&] {
        // A path with no entry counts as finished, so the measuring has to have begun before this
        // is asked.
        return !models.map->frees().contains(models.home + "/" + relative) ||
               models.map->frees().at(models.home + "/" + relative).kind != SpaceFreesState::Kind::measuring;
      });
    };
    if (std::optional<int64_t> modules = models.index("Projects/website/node_modules")) {
      models.map->select(*modules);
      // One turn of the event loop, so that work queued by the selection can run before measured()
      // looks for its entry.
      waitFor([] { return true; });
      measured("Projects/website/node_modules");
      writeBoth(written, directory, "inspector-folder", *view);
    }
    if (std::optional<int64_t> movie = models.index("Videos/Holiday 2024/beach.mov")) {
      models.map->select(*movie);
      waitFor([] { return true; });
      measured("Videos/Holiday 2024/beach.mov");
      writeBoth(written, directory, "inspector-file", *view);
    }
    if (std::optional<int64_t> projects = models.index("Projects")) {
      // Clears the movie's selection, so the zoomed picture shows the folder alone.
      models.map->select(std::nullopt);
      models.map->zoom(*projects);
      writeBoth(written, directory, "zoomed", *view);
    }
    if (std::optional<int64_t> target = models.index("Projects/engine/target")) {
      // With an assistant chosen, a folder outside any review offers to ask
      // about it, then shows the answer.
      TourAssistant assistant;
      // The map gets a pointer to a local object, so it must be set back to null before this block
      // ends.
      models.map->setAssistant(&assistant);
      models.map->zoom(models.map->rootIndex());
      models.map->select(*target);
      measured("Projects/engine/target");
      writeBoth(written, directory, "why-ask", *view);
      models.map->explainRequest(*target, *models.scan);
      waitFor([&] {
        const auto found = models.map->explanations().find(models.home + "/Projects/engine/target");
        // Unlike in measured(), a missing entry means not yet answered here, so the wait goes on
        // until there is one that is no longer loading.
        return found != models.map->explanations().end() && found->second.kind != SpaceExplainState::Kind::loading;
      });
      writeBoth(written, directory, "why-answer", *view);
      models.map->select(std::nullopt);
      models.map->setAssistant(nullptr);
    }
    models.map->zoom(models.map->rootIndex());
    models.map->applyGrouping(SpaceMapGrouping::owners, *models.scan, DistributionMode::direct);
    // The owners are worked out after the call returns; the picture waits for the finished
    // grouping.
    waitFor([&] { return !models.map->isAttributing(); });
    writeBoth(written, directory, "owners", *view);
    // Back to folders, because the next state selects a folder by its path.
    models.map->applyGrouping(SpaceMapGrouping::folders, *models.scan, DistributionMode::direct);

    if (std::optional<int64_t> dist = models.index("Projects/website/dist")) {
      models.map->select(*dist);
      models.scan->planReclaim({models.home + "/Projects/website/dist"}, "Space Map", BMSection::findings);
      // The plan is made after the call returns, and either of the two stages means that it is
      // ready to be shown. No step of the tour confirms it.
      waitFor(
          [&] { return models.scan->stage() == ScanStage::confirming || models.scan->stage() == ScanStage::browsing; });
      // The sheet fades in.
      writeBoth(written, directory, "confirm-trash", *view, [] {
        // Runs before the light and the dark picture alike, turning the event loop for 450 ms each
        // time so that the fade can finish.
        QElapsedTimer fade;
        fade.start();
        waitFor([&] { return fade.elapsed() > 450; });
      });
      models.scan->stopWork();
    }
  }
  {
    // A home folder that cannot be read: a file stands in its place.
    const std::string blocked = userHomePath() + "/.map-tour-not-a-folder";
    // Opening for writing creates the empty file; a scan that expects a folder there can't list
    // it.
    if (std::FILE* file = std::fopen(blocked.c_str(), "w")) std::fclose(file);
    // No held reports, so the real scan runs and meets the file itself.
    TourModels models({}, blocked);
    models.scanHome();
    auto view = makeView(models);
    writeBoth(written, directory, "refused", *view);
  }
  return written;
}

}  // namespace bm
