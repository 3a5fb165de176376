#include "tour/ReviewsTour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "app/AppContext.h"
#include "cleanup/Catalog.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMFrameClock.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "reviews/LargeOldFinder.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"
#include "tour/FixtureDisk.h"
#include "tour/Still.h"
#include "tour/TourHolds.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultPolicy.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

namespace fs = std::filesystem;

constexpr double kTourNow = 1'765'000'000;  // the fixture's "now": December 2025
constexpr double kDay = 86400;
constexpr uint64_t kMiB = 1024 * 1024;

struct ReviewFile {
  const char* path;
  uint64_t bytes;
  double daysAgo;                  // its file times
  const char* linkedAs = nullptr;  // a second name of the same file
  double openedDaysAgo = 0;        // in the recently used list when set
};

// Laid in this order, so each group's copies are born oldest first. Each
// group of copies has a size of its own (the files read as zeros), the
// large files one each too, just over the 50 MiB that makes a file large.
const std::vector<ReviewFile>& reviewFiles() {
  static const std::vector<ReviewFile> files = {
      // The same film in Videos, Downloads and what an old phone held.
      {"Videos/Holiday 2023/Beach.mov", 24 * kMiB + 4096, 700},
      {"Downloads/Beach.mov", 24 * kMiB + 4096, 420},
      {"Archive/Phone 2023/Beach copy.mov", 24 * kMiB + 4096, 90},
      // An installer kept in Documents and Downloads, and twice more as two
      // names of one file.
      {"Documents/Installers/ubuntu-24.04-desktop-amd64.iso", 12 * kMiB + 8192, 500},
      {"Downloads/ubuntu-24.04-desktop-amd64.iso", 12 * kMiB + 8192, 300},
      {"Installers/iso/ubuntu.iso", 12 * kMiB + 8192, 300, "Installers/iso/ubuntu-link.iso"},
      // A photo in Pictures and in a Git project.
      {"Pictures/Raw/IMG_2041.CR3", 4 * kMiB + 12288, 1200},
      {"Projects/site/assets/IMG_2041.CR3", 4 * kMiB + 12288, 200},
      // A clip in an old project and in its copy.
      {"Projects/old-site/intro.mp4", 9 * kMiB + 16384, 800},
      {"Archive/site-2023/intro.mp4", 9 * kMiB + 16384, 640},
      // Large files nobody opened for long.
      {"VMs/windows-11-dev.qcow2", 140 * kMiB, 640, nullptr, 640},
      {"Videos/Wedding/Ceremony full.mkv", 96 * kMiB, 1100, nullptr, 900},
      {"Downloads/DaVinci_Resolve_18.6.6_Linux.zip", 84 * kMiB, 500, nullptr, 500},
      {"Videos/GoPro/GX010233.MP4", 78 * kMiB, 450, nullptr, 410},
      {"Archive/laptop-2022.tar.gz", 72 * kMiB, 760, nullptr, 700},
      {"Documents/Thesis/dataset-raw.h5", 64 * kMiB, 800, nullptr, 800},
      {"Music/Ardour/Album demo/export/Album demo (master).wav", 56 * kMiB, 520, nullptr, 520},
  };
  return files;
}

timespec at(double daysAgo) {
  return {static_cast<time_t>(kTourNow - daysAgo * kDay), 0};
}

std::string isoDate(double daysAgo) {
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(kTourNow - daysAgo * kDay), QTimeZone::utc())
      .toString(Qt::ISODate)
      .toStdString();
}

// The desktop's recently used list of the review home, as GLib writes it.
std::string recentlyUsed(const std::string& home) {
  std::string bookmarks;
  for (const ReviewFile& file : reviewFiles()) {
    if (file.openedDaysAgo == 0) continue;
    const std::string href =
        QUrl::fromLocalFile(QString::fromStdString(home + "/" + file.path)).toEncoded().toStdString();
    const std::string when = isoDate(file.openedDaysAgo);
    bookmarks += "  <bookmark href=\"" + href + "\" added=\"" + isoDate(file.daysAgo) + "\" modified=\"" + when +
                 "\" visited=\"" + when + "\"/>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
         "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
         "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n" +
         bookmarks + "</xbel>\n";
}

// Returns once the clock the file system stamps births with has passed the
// birth of `path`: files laid one after another within one tick would be
// born at the same moment, and which copy of a group is kept (the oldest)
// would fall to their names.
void waitPastBirth(const fs::path& path) {
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &status) != 0 ||
      !(status.stx_mask & STATX_BTIME))
    return;
  const std::pair<int64_t, int64_t> born(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
  timespec now{};
  do {
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  } while (std::pair<int64_t, int64_t>(now.tv_sec, now.tv_nsec) <= born);
}

// Gives each file its blocks without writing them and its fixed times; the
// folders, the home folder included, are dated like the oldest file.
bool layReviewHome(const std::string& home) {
  std::error_code error;
  fs::remove_all(home, error);
  for (const ReviewFile& file : reviewFiles()) {
    const fs::path path = fs::path(home) / file.path;
    fs::create_directories(path.parent_path(), error);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const bool sized = ::posix_fallocate(fd, 0, static_cast<off_t>(file.bytes)) == 0 ||
                       ::ftruncate(fd, static_cast<off_t>(file.bytes)) == 0;
    const timespec times[2] = {at(file.daysAgo), at(file.daysAgo)};
    ::futimens(fd, times);
    ::close(fd);
    if (!sized) return false;
    if (file.linkedAs && ::link(path.c_str(), (fs::path(home) / file.linkedAs).c_str()) != 0) return false;
    waitPastBirth(path);
  }
  // A Git project: what lies in it stays unless Git ignores it.
  fs::create_directories(fs::path(home) / "Projects/site/.git", error);
  QFile list(QString::fromStdString(home + "/.local/share/recently-used.xbel"));
  fs::create_directories(fs::path(home) / ".local/share", error);
  if (!list.open(QIODevice::WriteOnly) || list.write(QByteArray::fromStdString(recentlyUsed(home))) < 0) return false;
  list.close();
  dateFolders(home, at(1200).tv_sec);
  return true;
}

// Lays the review home, or says it could not.
bool laidReviewHome(const std::string& home) {
  if (layReviewHome(home)) return true;
  std::fprintf(stderr, "The reviews' home could not be laid at %s\n", home.c_str());
  return false;
}

// The reviews' own home beside the fixture home: the other tours move things
// into and out of the fixture home; this one holds only the files above.
std::string reviewHome(const HomePaths& tourHome) {
  return (fs::path(tourHome.home).parent_path() / "reviews-tour" / "home").string();
}

// The app's walk, comparison, large-old finder and vault over the review
// home. The files were born today, so the finder looks from two years on;
// when each was opened is the home's own recently used list.
WorthALookFinders reviewFinders(std::shared_ptr<const PathPolicy> paths) {
  WorthALookFinders finders = fixtureWorthFinders(paths);
  finders.findLargeOld = [paths](const ReviewHomeWalk& walk, const std::stop_token& stop) {
    LargeOldOptions options;
    options.now = Date::fromSeconds(Date::now().secondsSince1970 + 2 * 365 * kDay);
    QFile list(QString::fromStdString(walk.home + "/.local/share/recently-used.xbel"));
    const std::string text = list.open(QIODevice::ReadOnly) ? list.readAll().toStdString() : std::string();
    // On a root that records reads, whatever the machine's mounts.
    const LargeOldFinder finder{options,
                                ReviewCatalogCoverage(catalogTargets(DistributionMode::direct), *paths),
                                std::make_shared<DesktopLastOpenedReader>(parseRecentlyUsed(text)),
                                stop,
                                {},
                                parseMountInfo("1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n")};
    return finder.run(walk.result, walk.started);
  };
  return finders;
}

// A run of the reviews caught at two moments, each held at its gate until
// drawn: the walk once it has read the home, the comparison once it has
// compared. Each hands on how far it got first, as its last report: a walk
// of a home this small reads it all before its first report is due.
WorthALookFinders heldFinders(WorthALookFinders finders, std::shared_ptr<TourGate> walked,
                              std::shared_ptr<TourGate> compared) {
  finders.walkHome = [walk = finders.walkHome, walked](const std::string& home, const std::stop_token& stop,
                                                       const ReviewProgressHandler& progress) {
    ReviewHomeWalk made = walk(home, stop, progress);
    progress(ReviewProgress{ReviewProgress::Stage::walking, made.result.nodeCount, std::nullopt, 1});
    walked->wait(stop);
    return made;
  };
  finders.findHomeDuplicates = [find = finders.findHomeDuplicates, compared](const ReviewHomeWalk& walk,
                                                                             const std::stop_token& stop,
                                                                             const ReviewProgressHandler& progress) {
    DuplicateReport report = find(walk, stop, progress);
    progress(
        ReviewProgress{ReviewProgress::Stage::comparing, static_cast<uint64_t>(report.comparedFiles), std::nullopt, 1});
    compared->wait(stop);
    return report;
  };
  return finders;
}

// The app's vault policy over the review home and the review home's own
// Trash (never the user's). While a gate is set, the next plan, or the next
// move's first check, waits at it, so a picture catches the move bar
// checking or moving.
class ReviewVault {
 public:
  explicit ReviewVault(std::shared_ptr<const PathPolicy> paths) : trash_(paths->paths().trash) {
    auto policy = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(paths));
    service_ = std::make_shared<VaultService>(
        [policy, held = held_](const std::vector<std::string>& requested, const std::vector<std::string>& roots,
                               const VaultMeterRef& meter) {
          held->waitAt(held->plan);
          return policy->makePlan(requested, roots, meter);
        },
        [policy, held = held_](const VaultPlanItem& item, const std::string& planNonce, const VaultMeterRef& meter) {
          held->waitAt(held->move);
          policy->revalidate(item, planNonce, meter);
        },
        &trash_);
  }

  std::shared_ptr<VaultService> service() const { return service_; }
  void holdNextPlan(std::shared_ptr<TourGate> gate) { held_->set(held_->plan, std::move(gate)); }
  void holdNextMove(std::shared_ptr<TourGate> gate) { held_->set(held_->move, std::move(gate)); }

 private:
  struct Held {
    std::mutex mutex;
    std::shared_ptr<TourGate> plan;
    std::shared_ptr<TourGate> move;
    void set(std::shared_ptr<TourGate>& slot, std::shared_ptr<TourGate> gate) {
      std::lock_guard lock(mutex);
      slot = std::move(gate);
    }
    // Only the first to come waits.
    void waitAt(std::shared_ptr<TourGate>& slot) {
      std::shared_ptr<TourGate> gate;
      {
        std::lock_guard lock(mutex);
        gate = std::exchange(slot, nullptr);
      }
      if (gate) gate->wait({});
    }
  };

  FreedesktopTrash trash_;
  std::shared_ptr<Held> held_ = std::make_shared<Held>();
  std::shared_ptr<VaultService> service_;
};

// The app's reviews and vault over a review home: the moves go to the
// review home's own Trash and a journal in memory.
struct ReviewRun {
  WorkCenter workCenter{quietWorkCenter()};
  ReclaimJournal journal{std::nullopt};
  std::shared_ptr<const PathPolicy> paths;
  ReviewVault vault;
  WorthALookModel::Environment env;

  ReviewRun(const std::string& home, const AppContext& context)
      : paths(std::make_shared<const PathPolicy>(HomePaths{home, home + "/.local/share/Trash", {}})), vault(paths) {
    env.paths = paths;
    env.finders = reviewFinders(paths);
    env.vault = vault.service();
    env.workCenter = &workCenter;
    env.journal = &journal;
    env.workers = &context.workers();
  }
};

}  // namespace

struct ReviewHomeRun::Run : ReviewRun {
  using ReviewRun::ReviewRun;
};

ReviewHomeRun::ReviewHomeRun(const AppContext& context, const std::string& name)
    : home_((fs::path(reviewHome(context.paths()->paths())).parent_path().parent_path() / name / "home").string()) {
  if (laidReviewHome(home_)) run_ = std::make_unique<Run>(home_, context);
}

ReviewHomeRun::~ReviewHomeRun() = default;

bool ReviewHomeRun::laid() const {
  return run_ != nullptr;
}

const std::string& ReviewHomeRun::home() const {
  return home_;
}

const WorthALookModel::Environment& ReviewHomeRun::environment() const {
  return run_->env;
}

const ReviewFindings& reviewFindings(const AppContext& context) {
  static const ReviewFindings found = [&] {
    ReviewFindings findings;
    const ReviewHomeRun run(context, "review-findings");
    if (!run.laid()) return findings;
    const WorthALookFinders& finders = run.environment().finders;
    const std::stop_source stop;
    const ReviewHomeWalk walk = finders.walkHome(run.home(), stop.get_token(), [](const ReviewProgress&) {});
    findings.largeOld = finders.findLargeOld(walk, stop.get_token());
    findings.duplicates = finders.findHomeDuplicates(walk, stop.get_token(), [](const ReviewProgress&) {});
    return findings;
  }();
  return found;
}

namespace {

// Ticks every copy the sheet lets go; the keeps and what the vault refuses
// stay as the model has them. Returns the ticked copies.
std::set<std::string> tickEveryCopy(DuplicatesReviewModel& duplicates) {
  std::set<std::string> copies;
  if (duplicates.report())
    for (const DuplicateGroup& group : duplicates.report()->groups)
      for (const std::string& path : duplicates.selectablePaths(group)) copies.insert(path);
  duplicates.session().setSelection(copies);
  return copies;
}

void settle(const std::function<bool()>& done) {
  runEventsUntil(done);
  QApplication::processEvents();
}

void writeBoth(QStringList& written, const QString& directory, const QString& area, const QString& state,
               const std::function<std::unique_ptr<QWidget>()>& make) {
  written += writeStills(QDir(directory).filePath(area), state, [&](bool dark) { return drawStill(*make(), dark); });
}

}  // namespace

WorkCenter::Environment quietWorkCenter() {
  WorkCenter::Environment env = WorkCenter::Environment::live();
  env.schedule = [](std::chrono::milliseconds, QObject*, std::function<void()>) {};
  env.isRunningAsAppBundle = [] { return false; };
  return env;
}

QStringList writeReviewsTour(const QString& directory, const AppContext& context) {
  const std::string home = reviewHome(context.paths()->paths());
  if (!laidReviewHome(home)) return {};
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  QStringList written;
  ReviewRun run(home, context);
  const WorthALookModel::Environment& env = run.env;
  ReviewVault& vault = run.vault;

  // A first run caught reading the folders, then comparing contents.
  {
    auto walked = std::make_shared<TourGate>();
    auto compared = std::make_shared<TourGate>();
    WorthALookModel::Environment held = env;
    held.finders = heldFinders(env.finders, walked, compared);
    WorthALookModel running(held);
    running.start();
    DuplicatesReviewModel& reading = running.duplicatesModel();
    settle([&] { return walked->waiting() == 1 && reading.walkProgress().has_value(); });
    writeBoth(written, directory, "duplicates", "reading",
              [&] { return std::make_unique<DuplicatesReview>(reading, [] {}); });
    walked->open();
    settle([&] { return compared->waiting() == 1 && reading.compareProgress().has_value(); });
    writeBoth(written, directory, "duplicates", "comparing",
              [&] { return std::make_unique<DuplicatesReview>(reading, [] {}); });
    compared->open();
    settle([&] { return !running.isRunning() && running.protectionChecked(); });
  }

  WorthALookModel model(env);
  model.start();
  settle([&] { return !model.isRunning() && model.protectionChecked(); });

  DuplicatesReviewModel& duplicates = model.duplicatesModel();
  tickEveryCopy(duplicates);
  const auto duplicatesSheet = [&] { return std::make_unique<DuplicatesReview>(duplicates, [] {}); };
  writeBoth(written, directory, "duplicates", "sheet", duplicatesSheet);

  // The two largest files that may move.
  LargeOldReviewModel& largeOld = model.largeOldModel();
  std::set<std::string> ticked;
  if (largeOld.report())
    for (const std::string& path : largeOld.selectablePaths(largeOld.report()->items))
      if (ticked.size() < 2) ticked.insert(path);
  largeOld.session().setSelection(ticked);
  const auto largeOldSheet = [&] { return std::make_unique<LargeOldReview>(largeOld, [] {}); };
  writeBoth(written, directory, "large-old", "sheet", largeOldSheet);

  // The ticked copies, checked by the vault, confirmed and moved to the
  // review home's Trash.
  using Stage = VaultReviewSession::Stage;
  VaultReviewSession& copiesRun = duplicates.session();
  model.prepareDuplicatesReview();
  settle([&] { return copiesRun.stage() != Stage::planning; });
  writeBoth(written, directory, "duplicates", "confirm", duplicatesSheet);
  copiesRun.confirmMove();
  settle([&] { return copiesRun.stage() != Stage::working; });
  writeBoth(written, directory, "duplicates", "moved", duplicatesSheet);

  // The large files' move bar as the vault checks them, as they move and
  // once they have moved.
  VaultReviewSession& filesRun = largeOld.session();
  auto checking = std::make_shared<TourGate>();
  vault.holdNextPlan(checking);
  model.prepareLargeOldReview();
  settle([&] { return filesRun.stage() == Stage::planning && checking->waiting() == 1; });
  writeBoth(written, directory, "large-old", "checking", largeOldSheet);
  checking->open();
  settle([&] { return filesRun.stage() != Stage::planning; });
  auto moving = std::make_shared<TourGate>();
  vault.holdNextMove(moving);
  const int64_t confirmed = filesRun.confirmation().itemCount;
  filesRun.confirmMove();
  settle([&] {
    return filesRun.stage() == Stage::working && moving->waiting() == 1 &&
           filesRun.moveProgress().totalCount == confirmed;
  });
  writeBoth(written, directory, "large-old", "moving", largeOldSheet);
  moving->open();
  settle([&] { return filesRun.stage() != Stage::working; });
  writeBoth(written, directory, "large-old", "moved", largeOldSheet);

  // A picked folder with no copies in it.
  copiesRun.finish();
  duplicates.session().setSelection({});
  model.pickDuplicateFolder(home + "/Pictures");
  settle([&] { return duplicates.phase().kind != ReviewPhase::Kind::running; });
  writeBoth(written, directory, "duplicates", "empty",
            [&] { return std::make_unique<DuplicatesReview>(duplicates, [] {}); });

  settle([&context] { return context.workers().idle(); });
  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

QStringList writeReviewStates(const QString& directory, const AppContext& context) {
  const std::string home =
      (fs::path(reviewHome(context.paths()->paths())).parent_path().parent_path() / "review-states" / "home").string();
  if (!laidReviewHome(home)) return {};
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  QStringList written;
  ReviewRun run(home, context);
  const WorthALookModel::Environment& env = run.env;
  ReviewVault& vault = run.vault;
  const auto sheet = [](DuplicatesReviewModel& model) {
    return [&model] { return std::make_unique<DuplicatesReview>(model, [] {}); };
  };

  // The comparison stopped at its time limit: what it found, and a note.
  {
    WorthALookModel::Environment limited = env;
    limited.finders.findHomeDuplicates = [find = env.finders.findHomeDuplicates](
                                             const ReviewHomeWalk& walk, const std::stop_token& stop,
                                             const ReviewProgressHandler& progress) {
      DuplicateReport report = find(walk, stop, progress);
      report.truncated = true;
      return report;
    };
    WorthALookModel model(limited);
    model.start();
    settle([&] { return !model.isRunning() && model.protectionChecked(); });
    writeBoth(written, directory, "duplicates", "time-limit", sheet(model.duplicatesModel()));
  }
  // On a file system that shares extents, one copy is a clone of its keep:
  // moving it frees nothing.
  {
    WorthALookModel::Environment cloned = env;
    cloned.finders.findHomeDuplicates = [find = env.finders.findHomeDuplicates](const ReviewHomeWalk& walk,
                                                                                const std::stop_token& stop,
                                                                                const ReviewProgressHandler& progress) {
      DuplicateReport report = find(walk, stop, progress);
      for (DuplicateGroup& group : report.groups) {
        for (DuplicateFile& file : group.files) file.privateBytes = file.physicalBytes;
        if (group.files.size() > 1) group.files.back().privateBytes = 0;
      }
      return report;
    };
    WorthALookModel model(cloned);
    model.start();
    settle([&] { return !model.isRunning() && model.protectionChecked(); });
    writeBoth(written, directory, "duplicates", "clone", sheet(model.duplicatesModel()));
  }
  // Every copy ticked: checked by the vault, then moving.
  {
    WorthALookModel model(env);
    model.start();
    settle([&] { return !model.isRunning() && model.protectionChecked(); });
    DuplicatesReviewModel& duplicates = model.duplicatesModel();
    const std::set<std::string> copies = tickEveryCopy(duplicates);
    using Stage = VaultReviewSession::Stage;
    VaultReviewSession& run = duplicates.session();
    // Each step is held until drawn.
    auto checking = std::make_shared<TourGate>();
    vault.holdNextPlan(checking);
    model.prepareDuplicatesReview();
    settle([&] { return run.stage() == Stage::planning && checking->waiting() == 1; });
    writeBoth(written, directory, "duplicates", "checking", sheet(duplicates));
    checking->open();
    settle([&] { return run.stage() != Stage::planning; });
    if (run.stage() == Stage::confirming && !copies.empty()) {
      auto moving = std::make_shared<TourGate>();
      vault.holdNextMove(moving);
      const int64_t confirmed = run.confirmation().itemCount;
      run.confirmMove();
      settle([&] {
        return run.stage() == Stage::working && moving->waiting() == 1 && run.moveProgress().totalCount == confirmed;
      });
      writeBoth(written, directory, "duplicates", "moving", sheet(duplicates));
      moving->open();
      settle([&] { return run.stage() != Stage::working; });
    }
  }
  // A home where nothing large has gone unopened for a year.
  {
    WorthALookModel::Environment recent = env;
    recent.finders.findLargeOld = [](const ReviewHomeWalk& walk, const std::stop_token&) {
      LargeOldReport report;
      report.cutoff = Date::fromSeconds(walk.started.secondsSince1970 - 365 * kDay);
      return report;
    };
    WorthALookModel model(recent);
    model.start();
    settle([&] { return !model.isRunning() && model.protectionChecked(); });
    writeBoth(written, directory, "large-old", "empty",
              [&] { return std::make_unique<LargeOldReview>(model.largeOldModel(), [] {}); });
  }
  // Worth a look's confirmation of the large files ticked.
  {
    WorthALookModel model(env);
    model.start();
    settle([&] { return !model.isRunning() && model.protectionChecked(); });
    LargeOldReviewModel& largeOld = model.largeOldModel();
    std::set<std::string> ticked;
    if (largeOld.report())
      for (const std::string& path : largeOld.selectablePaths(largeOld.report()->items))
        if (ticked.size() < 3) ticked.insert(path);
    largeOld.session().setSelection(ticked);
    using Stage = VaultReviewSession::Stage;
    VaultReviewSession& run = largeOld.session();
    model.prepareLargeOldReview();
    settle([&] { return run.stage() != Stage::planning; });
    writeBoth(written, directory, "large-old", "confirm",
              [&] { return std::make_unique<LargeOldReview>(largeOld, [] {}); });
    run.cancelConfirm();
  }
  settle([&context] { return context.workers().idle(); });
  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
