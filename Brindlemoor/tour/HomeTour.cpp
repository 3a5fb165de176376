#include "tour/HomeTour.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "app/AppContext.h"
#include "disk/GrowthHistoryFile.h"
#include "disk/StorageReport.h"
#include "disk/qt/ActivitySources.h"
#include "disk/qt/GrowthHistory.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMSurfaces.h"
#include "model/HeldScan.h"
#include "model/ScanModel.h"
#include "model/ScanRules.h"
#include "platform/FreedesktopTrash.h"
#include "platform/HomePaths.h"
#include "platform/PreferenceStore.h"
#include "scan/ScanProgress.h"
#include "scan/ScanWarning.h"
#include "scan/SpaceScanService.h"
#include "scan/Verdicts.h"
#include "screens/growth/FreeSpaceChart.h"
#include "screens/home/ActivityView.h"
#include "screens/home/FindingsView.h"
#include "screens/home/ReclaimViews.h"
#include "screens/home/ScanningView.h"
#include "sweep/SkippedTargets.h"
#include "sweep/SweepTile.h"
#include "tour/FixtureDisk.h"
#include "tour/Still.h"
#include "vault/JournalLabels.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"
#include "vault/qt/TrashPresence.h"

namespace bm {
namespace {

constexpr double kDay = 86400;
constexpr uint64_t kMiB = 1024 * 1024;

// The page as the main window shows it: on the window's background.
class PageFrame : public QWidget {
 public:
  explicit PageFrame(QWidget* page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    BMAuroraBackground::paint(painter, rect(), renderContext::of(this));
  }
};

QImage render(QWidget* page, bool dark, QSize size) {
  PageFrame frame(page);
  const QImage image = drawStill(frame, dark, {.size = size});
  frame.hide();
  page->setParent(nullptr);
  return image;
}

struct Writer {
  QString directory;
  QStringList written;

  // `make` builds the page anew for each scheme.
  void write(const QString& area, const QString& state, const std::function<QWidget*()>& make,
             QSize size = {1000, 720}) {
    written += writeStills(QDir(directory).filePath(area), state, [&](bool dark) {
      std::unique_ptr<QWidget> page(make());
      return render(page.get(), dark, size);
    });
  }
};

// ---- Activity ----

class FixtureSources : public ActivitySources {
 public:
  std::vector<FolderSnapshot> snapshots;
  std::vector<DepartedApp> departed;
  const std::vector<FolderSnapshot>& folderSnapshots() const override { return snapshots; }
  const std::vector<DepartedApp>& departedApps() const override { return departed; }
};

// What the window's Sweep moves when Today's Reclaim takes what it ticks
// (the fixture home's build products, app caches and a used installer): each
// item with its group, catalogue target and size as the Sweep measured it.
struct SweptItem {
  const char* relative;
  SweepTile::Kind group;
  const char* target;  // none for the installer
  uint64_t bytes;
};
constexpr SweptItem kSwept[] = {
    {".cache/JetBrains/IntelliJIdea2024.3/caches/content.dat", SweepTile::Kind::developer, "ide_caches", 18'874'368},
    {".config/Code/CachedData", SweepTile::Kind::developer, "ide_caches", 14'680'064},
    {"snap/codium/123/.config/VSCodium/CachedData", SweepTile::Kind::developer, "ide_caches", 6'291'456},
    {".cache/google-chrome", SweepTile::Kind::appCaches, "browser_caches", 30'408'704},
    {".cache/mozilla/firefox/ab12.default-release/cache2", SweepTile::Kind::appCaches, "browser_caches", 28'311'552},
    {".config/obsidian/Cache/data_1", SweepTile::Kind::appCaches, "productivity_caches", 12'582'912},
    {"snap/firefox/common/.cache/mozilla/firefox/zz.default/cache2", SweepTile::Kind::appCaches, "browser_caches",
     12'582'912},
    {".var/app/com.google.Chrome/cache/google-chrome", SweepTile::Kind::appCaches, "browser_caches", 9'437'184},
    {".config/google-chrome/Default/GPUCache", SweepTile::Kind::appCaches, "browser_caches", 5'632'000},
    {".cache/mesa_shader_cache", SweepTile::Kind::appCaches, "system_shader_caches", 4'710'400},
    {".cache/thumbnails", SweepTile::Kind::appCaches, "system_quicklook", 3'481'600},
    {".cache/tracker3", SweepTile::Kind::appCaches, "system_search_index", 2'867'200},
    {".cache/ksycoca6_en_ab12", SweepTile::Kind::appCaches, "system_icon_caches", 1'228'800},
    {".cache/fontconfig", SweepTile::Kind::appCaches, "system_font_caches", 430'080},
    {".var/app/org.mozilla.firefox/cache/fontconfig", SweepTile::Kind::appCaches, "system_font_caches", 184'320},
    {"Downloads/Obsidian-1.6.7.AppImage", SweepTile::Kind::installers, nullptr, 94'371'840},
};
// The growth chart gives back what the Sweep moved.
constexpr uint64_t sweptTotal() {
  uint64_t total = 0;
  for (const SweptItem& item : kSwept) total += item.bytes;
  return total;
}
static_assert(sweptTotal() == fixtureSweptBytes);
// The installer a Put Back of the Sweep can find something else in the
// place of (the same download made again).
constexpr const char* kSweptInstaller = "Downloads/Obsidian-1.6.7.AppImage";

// The folder the window's findings move: the fixture home's virtual
// machines, the one disk image in it.
constexpr const char* kFoundFolder = "VMs";
constexpr uint64_t kFoundBytes = 140 * kMiB;

// The catalogue's targets of npm's and Cargo's caches.
constexpr const char* kNpmTarget = "javascript_tools";
constexpr const char* kCargoTarget = "rust_go";

// The fixture home's journal as the window leaves it a minute after its
// Sweep moved (the Sweep's entry, its items in a Trash of the tour's own),
// with what came before the tour's day: Obsidian uninstalled three days ago
// and put back, as the Apps pictures move and bring back its AppImage and
// launcher; caches cleaned 32 days ago, whose Trash was emptied since (older
// than Today's 30 days, which count only the window's moves); and the
// noticed changes around them. `withFindings`: the window's findings move
// too, made after the Sweep.
struct ActivityFixture {
  QTemporaryDir folder;
  // A minute after the window's Sweep, so the entries' times read as the
  // window's do, in every run.
  Date now = tourMoment().addingSeconds(fixtureReclaimAfter + fixtureSweptAgo);
  ReclaimJournal journal{std::nullopt, [this] { return now; }};
  FixtureSources sources;
  std::unique_ptr<PreferenceStore> preferences;
  std::string home;
  Uuid sweep, findings, caches;

  std::string path(const std::string& relative) {
    return folder.filePath(QString::fromStdString(relative)).toStdString();
  }

  TrashedItem trashed(const std::string& relative, const std::string& group, uint64_t bytes,
                      std::optional<std::string> target = std::nullopt, bool present = true) {
    const std::string name = relative.substr(relative.rfind('/') + 1);
    QDir().mkpath(QString::fromStdString(path("Trash/files")));
    // Two items of one name get two names in the Trash, as in a real one.
    std::string inTrash = path("Trash/files/" + name);
    for (int copy = 2; QFileInfo::exists(QString::fromStdString(inTrash)); ++copy)
      inTrash = path("Trash/files/" + name + "." + std::to_string(copy));
    std::ofstream(inTrash) << name;
    TrashedItem item;
    item.originalPath = home + "/" + relative;
    item.trashPath = inTrash;
    item.bytes = bytes;
    item.identityToken = TrashRestore::identityToken(inTrash).value_or("");
    if (!present) item.identityToken = "0:0";  // the Trash was emptied since
    item.group = group;
    item.targetID = std::move(target);
    return item;
  }

  Uuid entry(const std::string& title, JournalEntry::Kind kind, Date date, std::vector<TrashedItem> items,
             std::optional<std::map<std::string, uint64_t>> targetBytes = std::nullopt) {
    const Uuid id = journal.beginEntry(title, kind);
    std::vector<JournalEntry> entries = journal.entries();
    entries.front().date = date;
    entries.front().items = std::move(items);
    entries.front().targetBytes = targetBytes;
    if (targetBytes) {
      std::map<std::string, uint64_t> left;
      for (const auto& [target, bytes] : *targetBytes) left[target] = 0;
      entries.front().targetRemainingBytes = left;
    }
    journal.setEntries(std::move(entries));
    return id;
  }

  // `noticed`: the changes the app notices on its own with the one reclaim
  // they follow: the caches that came back after it, as a Sweep measured
  // them four days ago (the fixture home, 2 GB in all, has no folder that
  // could have grown by the gibibyte a growth notice needs, nor caches of
  // the 256 MiB a return needs).
  ActivityFixture(std::string fixtureHome, bool noticed = false, bool withFindings = false)
      : home(std::move(fixtureHome)) {
    preferences = std::make_unique<PreferenceStore>(path("preferences.json"));
    // Caches of a few hundred megabytes, under the catalogue's own targets
    // (the ones "Skip them" leaves out of the Sweep): enough for their
    // return to be noticed.
    const uint64_t npm = 300 * kMiB;
    const uint64_t cargo = 120 * kMiB;
    caches = entry("Caches", JournalEntry::Kind::caches, now.addingSeconds(-32 * kDay),
                   {trashed(".npm/_cacache", "npm cache", npm, kNpmTarget, false),
                    trashed(".cargo/registry/cache", "Cargo registry", cargo, kCargoTarget, false)},
                   std::map<std::string, uint64_t>{{kNpmTarget, npm}, {kCargoTarget, cargo}});
    // The Flatpak removed ten days before the tour's moment, whose leftovers
    // the companion found.
    DepartedApp gone;
    gone.appId = "com.example.Gone";
    gone.name = "Gone";
    gone.path = home + "/.local/share/flatpak/app/com.example.Gone";
    gone.departedAt = tourMoment().addingSeconds(-10 * kDay);
    gone.wentToTrash = false;
    gone.state = DepartedApp::State::found;
    gone.bytes = 18 * kMiB;
    gone.places = 1;
    sources.departed = {gone};
    using Folder = FolderSnapshot::Folder;
    if (noticed) {
      sources.snapshots = {
          {now.addingSeconds(-4 * kDay),
           FolderSnapshot::Source::sweep,
           {Folder("npm", "target:" + std::string(kNpmTarget), home + "/.npm", 270 * kMiB),
            Folder("Cargo", "target:" + std::string(kCargoTarget), home + "/.cargo/registry", 100 * kMiB)}}};
    }
    const std::string itsData = journalLabel(JournalLabel::itsData);
    std::vector<TrashedItem> obsidian = {
        trashed("Applications/Obsidian-1.6.7.AppImage", itsData, 90 * kMiB),
        trashed(".local/share/applications/appimagekit_0f3a-Obsidian.desktop", itsData, 4096)};
    for (TrashedItem& item : obsidian) item.restored = true;
    entry(journalLabel(JournalLabel::uninstalled, "Obsidian"), JournalEntry::Kind::uninstall,
          now.addingSeconds(-3 * kDay), obsidian);
    const Date swept = now.addingSeconds(-fixtureSweptAgo);
    std::vector<TrashedItem> items;
    for (const SweptItem& item : kSwept)
      items.push_back(trashed(item.relative, SweepTile::rawValue(item.group), item.bytes,
                              item.target ? std::optional<std::string>(item.target) : std::nullopt));
    sweep = entry(journalLabel(JournalLabel::sweep), JournalEntry::Kind::sweep, swept, std::move(items));
    if (withFindings) {
      const std::string picked = journalLabel(JournalLabel::findings);
      findings = entry(picked, JournalEntry::Kind::findings, swept, {trashed(kFoundFolder, picked, kFoundBytes)});
    }
  }

  // What Put Back answers for an entry, when it answers at once.
  std::map<Uuid, PutBackSummary> answers;
  PutBackQueue putBacks;

  // The free-space line above the feed: a month of the fixture disk's
  // readings, falling slowly, with the Sweep's space back when it moved.
  std::unique_ptr<GrowthHistory> growth;
  FreeSpaceChart* chart() {
    if (!growth) {
      // The tour disk's one history, down to the disk as it is now.
      std::vector<GrowthSample> samples =
          fixtureGrowthReadings(now, static_cast<double>(fixtureDiskReport().available), fixtureGrowthPerDay);
      const std::string file = path("growth.json");
      std::ofstream(file) << encodeGrowthHistory(samples, {});
      GrowthHistory::Environment env;
      env.now = [now = now] { return now; };
      env.readVolume = [](Date) { return std::nullopt; };
      env.runInBackground = [](std::function<void()> work) { work(); };
      growth = std::make_unique<GrowthHistory>(file, env);
    }
    return new FreeSpaceChart(*growth, now, *preferences);
  }

  ActivityView* view(bool withEvents = true, bool withChart = false) {
    ActivityView::Environment env;
    env.putBack = [this](ReclaimJournal&, const Uuid& entry, const std::optional<std::string>&,
                         ActivityView::PutBackDone done) {
      if (const auto found = answers.find(entry); found != answers.end()) done(found->second);
    };
    env.now = [now = now] { return now; };
    env.home = home;  // the entries' home: paths read from "~" as in the app
    env.putBacks = &putBacks;
    auto* presence = new TrashPresence({}, [](std::function<void()> task) { task(); });
    env.presence = presence;
    static FixtureSources none;
    auto* made = new ActivityView(
        journal, withEvents ? static_cast<ActivitySources&>(sources) : none, *preferences,
        withChart ? chart() : nullptr, [](BMSection) {}, env);
    presence->setParent(made);
    return made;
  }
};

void writeActivity(Writer& writer, const std::string& home) {
  // The window's Sweep moves these from the fixture home: one the home
  // lacks means the fixture changed and the list above is to be measured
  // again.
  if (std::getenv("BM_HOME") && *std::getenv("BM_HOME"))
    for (const SweptItem& item : kSwept)
      if (!QFileInfo::exists(QString::fromStdString(home + "/" + item.relative)))
        std::fprintf(stderr, "Activity's Sweep lists %s, which the fixture home lacks.\n", item.relative);
  {
    // The window's journal a minute after its Sweep, as its own Activity
    // page shows it, and what came before.
    ActivityFixture fixture(home);
    writer.write("activity", "feed", [&] { return fixture.view(); });
    writer.write("activity", "feed-chart", [&] { return fixture.view(true, true); }, {1000, 900});
    // A Put Back of the Sweep under way, as the window starts it.
    fixture.putBacks.run(fixture.sweep, [](std::function<void()>) {});
    writer.write("activity", "put-back-running", [&] { return fixture.view(); });
  }
  {
    // The lines a Put Back leaves under its entry, with the window's
    // findings move made after the Sweep: the folder came back, as the
    // window's own Put Back brings it; the Sweep's items came back but the
    // installer, whose name something else took since; the old caches'
    // Trash was emptied.
    ActivityFixture fixture(home, false, true);
    PutBackSummary found;
    found.restoredCount = 1;
    found.restoredBytes = kFoundBytes;
    PutBackSummary partly;
    for (const SweptItem& item : kSwept) {
      if (std::string_view(item.relative) == kSweptInstaller) continue;
      ++partly.restoredCount;
      partly.restoredBytes += item.bytes;
    }
    partly.skippedPaths = {home + "/" + kSweptInstaller};
    partly.skippedReasons = {{PutBackReason::Kind::nameTaken}};
    PutBackSummary emptied;
    emptied.skippedPaths = {home + "/.npm/_cacache", home + "/.cargo/registry/cache"};
    fixture.answers = {{fixture.findings, found}, {fixture.sweep, partly}, {fixture.caches, emptied}};
    // The journal marks what came back, as a real Put Back does.
    std::vector<JournalEntry> entries = fixture.journal.entries();
    for (JournalEntry& entry : entries)
      for (TrashedItem& item : entry.items)
        if (entry.id == fixture.findings ||
            (entry.id == fixture.sweep && item.originalPath != home + "/" + kSweptInstaller))
          item.restored = true;
    fixture.journal.setEntries(std::move(entries));
    writer.write("activity", "put-back-outcomes", [&] {
      ActivityView* view = fixture.view();
      for (const Uuid& entry : {fixture.findings, fixture.sweep, fixture.caches}) view->startPutBack(entry, {});
      return view;
    });
  }
  {
    // What the app noticed on its own beside the same journal: a removed
    // app's leftovers, caches that came back after a clean; then those caches
    // left out of future Sweeps, their row offering "Undo".
    ActivityFixture fixture(home, true);
    writer.write("activity", "noticed", [&] { return fixture.view(); });
    saveSkippedTargets({kNpmTarget, kCargoTarget}, *fixture.preferences);
    writer.write("activity", "undo", [&] { return fixture.view(); });
  }
  // Nothing moved yet and nothing noticed: the header, the chart and the
  // empty state, at the tour's moment, before the window's Sweep.
  ActivityFixture empty(home);
  empty.now = tourMoment();
  empty.journal.setEntries({});
  writer.write("activity", "empty", [&] { return empty.view(false, true); });
}

// ---- Findings, scanning and reclaim ----

// Runs the main thread's events until `done` holds or ten seconds pass.
bool settle(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

// What a scan meets beside the real walk of the home folder: folders it may
// not read (`skipped`, below the home folder), its time limit; or a home
// folder it cannot read at all.
// How many of the biggest items a scan stopped at its time limit found.
constexpr size_t kFoundByTheLimit = 5;

struct ScanMet {
  std::vector<std::string> skipped;
  bool timeLimit = false;
  bool unreadableHome = false;
};

// A scan model over a small fixture home of its own, with a fixture Trash,
// an in-memory journal and a fixed storage reading. Background work runs on
// the fixture's pool, or is held back while `hold` is set (so a passing state
// stays).
struct FindingsFixture {
  QTemporaryDir folder;
  // The tour's home.
  const HomePaths& tourHome;
  // The fixture home itself when there is one, so paths read as "~/…";
  // never the real home, whose files the result step would move.
  const bool inFixtureHome;
  std::string home = inFixtureHome ? tourHome.home : path("home");
  std::unique_ptr<PreferenceStore> preferences = std::make_unique<PreferenceStore>(path("preferences.json"));
  WorkCenter center;
  WorkerPool workers;
  ReclaimJournal journal{std::nullopt};
  std::string trashFolder = inFixtureHome ? tourHome.trash : path("Trash");
  std::shared_ptr<FreedesktopTrash> trash = std::make_shared<FreedesktopTrash>(trashFolder);
  bool hold = false;
  std::vector<std::function<void()>> held;
  // The held scan's clock: it moves only when the tour moves it.
  std::shared_ptr<double> clock = std::make_shared<double>(1'765'000'000);
  std::unique_ptr<ScanModel> model;

  std::string path(const std::string& relative) const {
    return folder.filePath(QString::fromStdString(relative)).toStdString();
  }

  void file(const std::string& relative, size_t bytes) {
    const std::string full = home + "/" + relative;
    QDir().mkpath(QFileInfo(QString::fromStdString(full)).path());
    std::ofstream out(full, std::ios::binary);
    const std::string chunk(1 << 16, 'x');
    for (size_t written = 0; written < bytes; written += chunk.size())
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), bytes - written)));
  }

  // `heldReports`: a scan that sends these reports (for the home folder) and
  // runs until stopped stands in for the real one.
  explicit FindingsFixture(const HomePaths& tour, bool withFiles = true,
                           std::function<std::vector<ProgressEvent>(const std::string&)> heldReports = {},
                           ScanMet met = {})
      : tourHome(tour), inFixtureHome(withFiles && std::getenv("BM_HOME") && *std::getenv("BM_HOME")) {
    QDir().mkpath(QString::fromStdString(home));
    // The fixture home is looked at as it is; a home of the tour's own gets
    // a few files to find.
    if (withFiles && !inFixtureHome) {
      file("Projects/site/node_modules/.cache/bundle.tgz", 30 * kMiB);
      file("Downloads/ubuntu-24.04-desktop-amd64.iso", 24 * kMiB);
      file(".cache/pip/http/wheels.bin", 16 * kMiB);
      file("Videos/Holiday 2023.mov", 12 * kMiB);
      // Big enough to rank: the one the pictures tick and move.
      file("old-vm/disk.qcow2", 96 * kMiB);
    }
    std::vector<std::string> roots;
    for (const std::string& root : systemFolders())
      if (!pathIsWithin(home, root)) roots.push_back(root);
    auto paths = std::make_shared<const PathPolicy>(HomePaths{home, trashFolder});
    auto policy = [paths, roots] { return VaultPolicy(paths, roots, VCSIgnoreCheck::live()); };
    auto vault = std::make_shared<VaultService>(
        [policy](const std::vector<std::string>& paths, const std::vector<std::string>& r, const VaultMeterRef& meter) {
          return policy().makePlan(paths, r, meter);
        },
        [policy](const VaultPlanItem& item, const std::string& nonce, const VaultMeterRef& meter) {
          policy().revalidate(item, nonce, meter);
        },
        trash.get());
    ScanModel::Environment env =
        ScanModel::Environment::live(paths, AppServices{journal, center, *preferences, workers, *trash});
    env.probeStorage = fixtureStorage;
    env.outsideHomeBytes = [] { return uint64_t{0}; };
    env.homeFolder = home;
    if (heldReports) {
      env.scanFolder = heldScan(heldReports(home));
      // The clock moves only when the tour moves it, so the running scan's
      // time and bar read the same in every run.
      env.now = [clock = clock] { return Date::fromSeconds(*clock); };
    }
    if (met.timeLimit || !met.skipped.empty()) env.scanFolder = meeting(met, home, paths);
    if (met.unreadableHome) {
      // The tour runs with every right to read, so a file stands where the
      // home folder should be: the scan cannot list it, as it cannot list a
      // folder it has no right to.
      env.homeFolder = path("home-not-a-folder");
      std::ofstream(env.homeFolder) << "";
    }
    env.runInBackground = [this](std::function<void()> task) {
      if (hold) {
        held.push_back(std::move(task));
        return;
      }
      workers.submit(std::move(task));
    };
    model = std::make_unique<ScanModel>(vault, journal, fixtureStorage, env);
  }

  // The real scan of the home folder, reporting what `met` says besides.
  static ScanModel::ScanFolder meeting(const ScanMet& met, const std::string& home,
                                       const std::shared_ptr<const PathPolicy>& paths) {
    std::vector<ScanWarning> warnings;
    for (const std::string& relative : met.skipped)
      warnings.push_back(ScanWarning::cannotRead(home + "/" + relative, "Permission denied"));
    return [warnings, paths, home, timeLimit = met.timeLimit](const std::string& folder, DistributionMode distribution,
                                                              double, SpaceScanService::ProgressHandler progress,
                                                              const std::stop_token& stop) {
      SpaceScanResult result =
          SpaceScanService(paths).scan(folder, distribution, kTourWalkSeconds, std::move(progress), stop);
      for (const ScanWarning& warning : warnings) {
        result.openScan.warnings.push_back(warning);
        result.tree.warnings.push_back(warning);
      }
      if (timeLimit) {
        endAtTimeLimit(result);
        // A walk stopped early found only some of the biggest items, so the
        // picture holds the banner, the rows, the skipped lines and the
        // footer together.
        std::vector<Finding> found = rankFindings(result.openScan.topFindings, home);
        if (found.size() > kFoundByTheLimit) found.resize(kFoundByTheLimit);
        result.openScan.topFindings = std::move(found);
      }
      return result;
    };
  }

  ~FindingsFixture() {
    settle([&] { return !model->isScanning() && model->stage() != ScanModel::Stage::working; });
    model.reset();
    // What still runs uses the journal and the Trash below.
    workers.drain(std::chrono::minutes(1));
  }

  bool scan() {
    model->startScan(DistributionMode::direct, true, 30);
    return settle([&] { return !model->isScanning(); });
  }

  // The folder the pictures tick and move: the fixture home's virtual
  // machines, which the vault lets go (in a home of the tour's own, its old
  // disk image).
  std::optional<Finding> tickable() const {
    for (const Finding& finding : model->rankedFindings())
      if (finding.actionable && (finding.url == home + "/VMs" || finding.url == home + "/old-vm")) return finding;
    return std::nullopt;
  }

  FindingsView* view() {
    return new FindingsView(
        *model, [] {}, [] {});
  }
};

// The scanning looks' budget: the window's first scan of the home takes 300
// seconds.
constexpr double kLookSeconds = 300;

// A scan's reports so far: the two biggest items it met, and `items` looked at.
std::vector<ProgressEvent> scanReports(const std::string& home, uint64_t items) {
  return {makeBigItemProgress(home + "/VMs/windows-11-dev.qcow2", 140 * kMiB),
          makeBigItemProgress(home + "/Downloads/Obsidian-1.6.7.AppImage", 90 * kMiB),
          makeCountProgress(home + "/.cache/pip/http", 0, items)};
}

// A scan before its first report, and one still reading past the time it
// was given.
void writeScanningStates(Writer& writer, const HomePaths& tourHome) {
  {
    FindingsFixture fixture(tourHome, true, [](const std::string&) { return std::vector<ProgressEvent>{}; });
    fixture.model->startScan(DistributionMode::direct, true, kLookSeconds);
    settle([&] { return fixture.model->isScanning(); });
    writer.write("scanning", "starting", [&] { return fixture.view(); });
    fixture.model->stopScan();
  }
  {
    // The same look as the running one, later: past its 300 seconds, it
    // keeps what that one found, and has looked at most of the fixture
    // home's few hundred items.
    FindingsFixture fixture(tourHome, true, [](const std::string& home) { return scanReports(home, 368); });
    fixture.model->startScan(DistributionMode::direct, true, kLookSeconds);
    *fixture.clock += kLookSeconds + 5;
    settle([&] { return fixture.model->scannedCount() > 0 && fixture.model->elapsed() > kLookSeconds; });
    writer.write("scanning", "past-budget", [&] { return fixture.view(); });
    fixture.model->stopScan();
  }
}

// The ticked finding checked, confirmed, moved and put back again.
void writeFindingsMove(Writer& writer, FindingsFixture& fixture) {
  // The check of the ticked findings under way, then waiting for the answer.
  fixture.hold = true;
  fixture.model->planSelectedFindings();
  writer.write("reclaim", "progress", [&] { return fixture.view(); });
  fixture.hold = false;
  for (auto& task : fixture.held) task();
  fixture.held.clear();
  settle([&] { return fixture.model->stage() != ScanModel::Stage::planning; });
  writer.write("findings", "confirm", [&] { return fixture.view(); });
  // The confirmed move under way, held before it starts.
  fixture.hold = true;
  fixture.model->confirmReclaim(journalLabel(JournalLabel::findings));
  if (fixture.model->stage() == ScanModel::Stage::working && !fixture.held.empty())
    writer.write("reclaim", "working", [&] { return fixture.view(); });
  fixture.hold = false;
  for (auto& task : fixture.held) task();
  fixture.held.clear();
  settle([&] { return fixture.model->stage() == ScanModel::Stage::result; });
  writer.write("reclaim", "result", [&] { return fixture.view(); });
  // Back to the list and scanned again: the image is no longer listed
  // where it was, and the Trash's own row (opened) holds it, once.
  fixture.model->returnToBrowsing();
  settle([&] { return fixture.model->stage() == ScanModel::Stage::browsing; });
  fixture.model->setPageNotice(std::nullopt);
  fixture.scan();
  for (const Finding& finding : fixture.model->rankedFindings())
    if (finding.url == fixture.trashFolder) {
      fixture.model->setExpandedPath(finding.url);
      writer.write("findings", "in-trash", [&] { return fixture.view(); });
    }
  // Put back from Activity, so the pictures after this one are of the same
  // disk: the image in its place once, not in the Trash as well. A move the
  // vault refused whole left no entry.
  if (const std::vector<JournalEntry> moved = fixture.journal.entries(); !moved.empty()) {
    std::optional<PutBackSummary> back;
    bm::putBack(
        fixture.journal, moved.front().id, std::nullopt, [&](const PutBackSummary& summary) { back = summary; },
        fixture.center, *fixture.trash, fixture.model->homeContext().paths, fixture.workers);
    settle([&] { return back.has_value(); });
  }
}

void writeFindings(Writer& writer, const HomePaths& tourHome) {
  {
    FindingsFixture fixture(tourHome);
    if (!fixture.scan()) return;
    const std::optional<Finding> first = fixture.tickable();
    struct stat firstTimes {
    }, homeTimes{};
    if (first) {
      ::stat(first->url.c_str(), &firstTimes);
      ::stat(fixture.home.c_str(), &homeTimes);
      fixture.model->toggleSelection(*first);
    }
    writer.write("findings", "list", [&] { return fixture.view(); });
    if (!fixture.model->rankedFindings().empty())
      fixture.model->setExpandedPath(fixture.model->rankedFindings().front().url);
    writer.write("findings", "detail", [&] { return fixture.view(); });
    fixture.model->setExpandedPath(std::nullopt);

    // A home with nothing to tick has no check, move or Put Back to draw.
    if (first) {
      writeFindingsMove(writer, fixture);
      // With its times and the home's as they were, for the pictures after these.
      for (const auto& [path, times] : {std::pair{first->url, firstTimes}, std::pair{fixture.home, homeTimes}}) {
        const timespec kept[2] = {times.st_atim, times.st_mtim};
        ::utimensat(AT_FDCWD, path.c_str(), kept, AT_SYMLINK_NOFOLLOW);
      }
    }
  }
  {
    // A ticked folder that became a Git working tree after the scan: the
    // vault's check refuses it, and its row says so.
    FindingsFixture fixture(tourHome);
    if (fixture.scan()) {
      if (const std::optional<Finding> ticked = fixture.tickable()) {
        fixture.model->toggleSelection(*ticked);
        const QString repository = QString::fromStdString(ticked->url + "/.git");
        // Its times are set back after, so no later picture finds it changed.
        struct stat before {};
        ::stat(ticked->url.c_str(), &before);
        QDir().mkpath(repository);
        fixture.model->planSelectedFindings();
        settle([&] { return fixture.model->stage() != ScanModel::Stage::planning; });
        if (fixture.model->deniedPaths().contains(ticked->url))
          writer.write("findings", "refused", [&] { return fixture.view(); });
        QDir(repository).removeRecursively();
        const timespec kept[2] = {before.st_atim, before.st_mtim};
        ::utimensat(AT_FDCWD, ticked->url.c_str(), kept, AT_SYMLINK_NOFOLLOW);
      }
    }
  }
  {
    FindingsFixture empty(tourHome, false);
    if (empty.scan()) writer.write("findings", "empty", [&] { return empty.view(); });
    FindingsFixture fresh(tourHome, false);
    writer.write("findings", "not-scanned", [&] { return fresh.view(); });
  }
  {
    // The scan stopped at its time limit, and two folders could not be read.
    ScanMet met;
    met.timeLimit = true;
    met.skipped = {".cache/doc", ".local/share/containers/storage/overlay"};
    FindingsFixture fixture(tourHome, true, {}, met);
    if (fixture.scan()) writer.write("findings", "time-limit-skipped", [&] { return fixture.view(); });
  }
  {
    ScanMet met;
    met.unreadableHome = true;
    FindingsFixture fixture(tourHome, false, {}, met);
    if (fixture.scan()) writer.write("findings", "home-unreadable", [&] { return fixture.view(); });
  }
  {
    // A scan on its way: its reports arrive and it runs until stopped.
    FindingsFixture fixture(tourHome, true, [](const std::string& home) { return scanReports(home, 184); });
    fixture.model->startScan(DistributionMode::direct, true, kLookSeconds);
    // About half of the fixture home's items, 42 seconds in.
    *fixture.clock += 42;
    settle([&] { return fixture.model->scannedCount() > 0 && fixture.model->elapsed() >= 42; });
    writer.write("scanning", "running", [&] { return fixture.view(); });
    fixture.model->stopScan();
  }
  writeScanningStates(writer, tourHome);
}

}  // namespace

QStringList writeHomeTour(const QString& directory, const AppContext& context) {
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  Writer writer{directory, {}};
  writeActivity(writer, context.paths()->home());
  writeFindings(writer, context.paths()->paths());
  BMFrameClock::shared().setTimeSource(nullptr);
  return writer.written;
}

}  // namespace bm
