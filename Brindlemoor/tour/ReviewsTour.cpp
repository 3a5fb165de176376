#include "tour/ReviewsTour.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "app/AppContext.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMFrameClock.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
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

constexpr double kDay = 86400;

// A file of the fixture home that the window's Worth a look finds there.
struct WorthFile {
  std::string relative;
  FileStatus status;
  std::string linkOf;  // an earlier file of the list that is the same storage
};

// The paths of what the window's Worth a look finds in `home`; none when
// the walk failed.
std::set<std::string> worthPaths(const std::string& home, const WorthALookFinders& finders) {
  std::set<std::string> paths;
  const std::stop_source stop;
  const auto quiet = [](const ReviewProgress&) {};
  try {
    const ReviewHomeWalk walk = finders.walkHome(home, stop.get_token(), quiet);
    for (const LargeOldItem& item : finders.findLargeOld(walk, stop.get_token()).items) paths.insert(item.path);
    for (const DuplicateGroup& group : finders.findHomeDuplicates(walk, stop.get_token(), quiet).groups)
      for (const DuplicateFile& file : group.files) {
        paths.insert(file.path);
        paths.insert(file.sharedWith.begin(), file.sharedWith.end());
      }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Worth a look found nothing in %s: %s\n", home.c_str(), error.what());
    return {};
  }
  return paths;
}

// What the window's Worth a look finds in the fixture home, found once,
// oldest born first: laid again in that order, each copy of a group is born
// before the next as there, and the same copy is suggested to keep.
const std::vector<WorthFile>& worthFiles(const AppContext& context) {
  static const std::vector<WorthFile> files = [&] {
    const std::string home = context.paths()->paths().home;
    const std::set<std::string> paths = worthPaths(home, fixtureWorthFinders(context.paths()));
    std::vector<WorthFile> found;
    for (const std::string& path : paths) {
      const std::optional<FileStatus> status = statPath(path);
      if (status && status->isRegular() && path.starts_with(home + "/"))
        found.push_back({path.substr(home.size() + 1), *status, {}});
    }
    const auto born = [](const WorthFile& file) {
      const FileTime time = file.status.born.value_or(file.status.modified);
      return std::pair(time.seconds, time.nanoseconds);
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const WorthFile& a, const WorthFile& b) { return born(a) < born(b); });
    for (size_t i = 0; i < found.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (found[j].linkOf.empty() && found[j].status.device == found[i].status.device &&
            found[j].status.inode == found[i].status.inode) {
          found[i].linkOf = found[j].relative;
          break;
        }
    return found;
  }();
  return files;
}

// Writes into `to` what `from` holds other than zeros: the fixture's large
// files are allocated without being written, and read as zeros.
bool copyWritten(int from, int to, uint64_t size) {
  static const std::vector<char> zeros(1 << 20);
  std::vector<char> buffer(zeros.size());
  for (uint64_t offset = 0; offset < size;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got <= 0) return got == 0;
    if (std::memcmp(buffer.data(), zeros.data(), static_cast<size_t>(got)) != 0 &&
        ::pwrite(to, buffer.data(), static_cast<size_t>(got), static_cast<off_t>(offset)) != got)
      return false;
    offset += static_cast<uint64_t>(got);
  }
  return true;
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

// Lays `file` of the fixture home again at `path`, its contents, mode and
// times the same, its blocks allocated as there. Reading the original
// leaves its access time as it was: the apps tour reads an AppImage's as
// when it was last started.
bool layAgain(const fs::path& fixtureHome, const WorthFile& file, const fs::path& path) {
  const int from = ::open((fixtureHome / file.relative).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOATIME);
  const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, file.status.mode & 07777);
  const off_t size = static_cast<off_t>(file.status.size);
  bool laid = from >= 0 && to >= 0 &&
              (size == 0 || ::posix_fallocate(to, 0, size) == 0 || ::ftruncate(to, size) == 0) &&
              copyWritten(from, to, file.status.size);
  const timespec times[2] = {{file.status.accessed.seconds, file.status.accessed.nanoseconds},
                             {file.status.modified.seconds, file.status.modified.nanoseconds}};
  if (laid) laid = ::futimens(to, times) == 0;
  if (from >= 0) ::close(from);
  if (to >= 0) ::close(to);
  return laid;
}

// A home holding only what Worth a look finds in the fixture home, each
// file where it lies there; the folders are dated like the fixture home.
bool layReviewHome(const std::string& home, const AppContext& context) {
  const fs::path fixtureHome = context.paths()->paths().home;
  const std::vector<WorthFile>& files = worthFiles(context);
  if (files.empty()) return false;
  std::error_code error;
  fs::remove_all(home, error);
  fs::create_directories(home, error);
  for (const WorthFile& file : files) {
    const fs::path path = fs::path(home) / file.relative;
    fs::create_directories(path.parent_path(), error);
    if (!file.linkOf.empty()) {
      if (::link((fs::path(home) / file.linkOf).c_str(), path.c_str()) != 0) return false;
      continue;
    }
    if (!layAgain(fixtureHome, file, path)) return false;
    waitPastBirth(path);
  }
  const std::optional<FileStatus> dated = statPath(fixtureHome.string());
  if (!dated) return false;
  dateFolders(home, static_cast<time_t>(dated->modified.seconds));
  return true;
}

// Lays the review home, or says it could not.
bool laidReviewHome(const std::string& home, const AppContext& context) {
  if (layReviewHome(home, context)) return true;
  std::fprintf(stderr, "The reviews' home could not be laid at %s\n", home.c_str());
  return false;
}

// The reviews' own home beside the fixture home: the other tours move things
// into and out of the fixture home; this one holds only the files above.
std::string reviewHome(const HomePaths& tourHome) {
  return (fs::path(tourHome.home).parent_path() / "reviews-tour" / "home").string();
}

// A part's copy of the home goes when the part ends (declared before what
// works in it, it goes after them): each copy is a quarter of the fixture's
// size, and the parts after it never hold it on the disk too.
struct CopyRemovedAtEnd {
  std::string home;
  explicit CopyRemovedAtEnd(std::string at) : home(std::move(at)) {}
  CopyRemovedAtEnd(const CopyRemovedAtEnd&) = delete;
  CopyRemovedAtEnd& operator=(const CopyRemovedAtEnd&) = delete;
  ~CopyRemovedAtEnd() { removeHomeCopy(fs::path(home).parent_path().string()); }
};

// `path` below `from` as the same path below `to`.
std::string rebased(const std::string& path, const std::string& from, const std::string& to) {
  return path.starts_with(from + "/") ? to + path.substr(from.size()) : path;
}

// An entry of the fixture home as the tour found it.
struct RestingEntry {
  std::string relative;
  FileStatus status;
  std::string linkTarget;
  std::optional<std::string> contents;  // a small file's, read at once
};

std::vector<RestingEntry>& restingEntries() {
  static std::vector<RestingEntry> entries;
  return entries;
}

std::string& restingHome() {
  static std::string home;
  return home;
}

constexpr uint64_t kKeptContents = 64 * 1024;

std::optional<std::string> smallContents(const fs::path& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOATIME);
  if (fd < 0) return std::nullopt;
  std::string contents(size, '\0');
  const ssize_t got = ::pread(fd, contents.data(), contents.size(), 0);
  ::close(fd);
  if (got != static_cast<ssize_t>(size)) return std::nullopt;
  return contents;
}

// Lays a file of the resting home at `path`: its blocks, its contents (kept
// in memory, else copied from the home where it is still as it was), its
// mode and times.
bool layResting(const RestingEntry& entry, const fs::path& path) {
  const FileStatus& status = entry.status;
  const fs::path original = fs::path(restingHome()) / entry.relative;
  const std::optional<FileStatus> now = statPath(original.string());
  const bool unchanged = now && now->isRegular() && now->size == status.size &&
                         now->modified.seconds == status.modified.seconds &&
                         now->modified.nanoseconds == status.modified.nanoseconds;
  if (!entry.contents && unchanged) return layAgain(restingHome(), WorthFile{entry.relative, status, {}}, path);
  const int to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, status.mode & 07777);
  if (to < 0) return false;
  const auto size = static_cast<off_t>(status.size);
  bool laid = size == 0 || ::posix_fallocate(to, 0, size) == 0 || ::ftruncate(to, size) == 0;
  if (laid && entry.contents)
    laid =
        ::pwrite(to, entry.contents->data(), entry.contents->size(), 0) == static_cast<ssize_t>(entry.contents->size());
  const timespec times[2] = {{status.accessed.seconds, status.accessed.nanoseconds},
                             {status.modified.seconds, status.modified.nanoseconds}};
  if (laid) laid = ::futimens(to, times) == 0;
  ::close(to);
  return laid;
}

}  // namespace

void noteHomeAtRest(const std::string& home) {
  std::vector<RestingEntry>& entries = restingEntries();
  entries.clear();
  restingHome() = home;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(home, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::optional<FileStatus> status = statPath(it->path().string());
    if (!status) continue;
    RestingEntry entry{it->path().lexically_relative(home).string(), *status, {}, {}};
    if (status->isSymlink()) {
      // A link gone since the walk met it is left out; its error is not
      // the walk's.
      std::error_code unread;
      entry.linkTarget = fs::read_symlink(it->path(), unread).string();
      if (unread) continue;
    }
    if (status->isRegular() && status->size <= kKeptContents) entry.contents = smallContents(it->path(), status->size);
    entries.push_back(std::move(entry));
  }
  if (const std::optional<FileStatus> root = statPath(home)) entries.push_back({"", *root, {}, {}});
}

bool layHomeAtRest(const std::string& to) {
  const std::vector<RestingEntry>& entries = restingEntries();
  if (entries.empty() || entries.back().relative != "") return false;
  std::error_code error;
  // What stopped the copy, on the error output: a tour that draws no map
  // says why.
  const auto stopped = [](const std::string& what, const std::string& path, int number) {
    std::fprintf(stderr, "The home copy stopped at %s %s: %s.\n", what.c_str(), path.c_str(), std::strerror(number));
    return false;
  };
  if (!fs::create_directories(to, error) && error) return stopped("the folder", to, error.value());
  // Files laid again because their blocks came in pieces, held until the
  // copy is laid so that the next try lands elsewhere.
  std::vector<std::string> pieces;
  const auto dropPieces = [&pieces] {
    for (const std::string& piece : pieces) ::unlink(piece.c_str());
  };
  for (const RestingEntry& entry : entries) {
    if (entry.relative.empty()) continue;
    const fs::path path = fs::path(to) / entry.relative;
    const FileStatus& status = entry.status;
    if (status.isDirectory()) {
      if (!fs::create_directory(path, error) && error) return stopped("the folder", path.string(), error.value());
    } else if (status.isSymlink()) {
      // A link into the home leads to the same place in the copy, relative:
      // a longer target than the original's would take a block of its own.
      std::string target = entry.linkTarget;
      if (target.starts_with(restingHome() + "/"))
        target = fs::path(target).lexically_relative((fs::path(restingHome()) / entry.relative).parent_path()).string();
      const timespec times[2] = {{status.accessed.seconds, status.accessed.nanoseconds},
                                 {status.modified.seconds, status.modified.nanoseconds}};
      if (::symlink(target.c_str(), path.c_str()) != 0 ||
          ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return stopped("the link", path.string(), errno);
    } else if (status.isRegular()) {
      // Free space in pieces gives a large file more extents, and an index
      // block more on disk, than its size needs: it is laid again until it
      // takes no more than that (nor than the original), whatever pieces
      // the original's own free space came in.
      const uint64_t wanted = std::min<uint64_t>(status.blocks, (status.size + 4095) / 4096 * 8);
      for (int attempt = 0;; ++attempt) {
        if (!layResting(entry, path)) {
          const int number = errno;
          dropPieces();
          return stopped("the file", path.string(), number);
        }
        const std::optional<FileStatus> laid = statPath(path.string());
        if (!laid || laid->blocks <= wanted || attempt == 7) break;
        const std::string piece = path.string() + ".piece-" + std::to_string(attempt);
        if (::rename(path.c_str(), piece.c_str()) != 0) break;
        pieces.push_back(piece);
      }
    }
  }
  dropPieces();
  // Folders take their modes and dates once all below them is laid,
  // deepest first (the walk listed each before what it holds): laying a
  // file dates its folder anew.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!entry->status.isDirectory()) continue;
    const std::string path = entry->relative.empty() ? to : (fs::path(to) / entry->relative).string();
    const timespec times[2] = {{entry->status.accessed.seconds, entry->status.accessed.nanoseconds},
                               {entry->status.modified.seconds, entry->status.modified.nanoseconds}};
    if (::chmod(path.c_str(), entry->status.mode & 07777) != 0 ||
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      return stopped("the folder", path, errno);
  }
  return true;
}

void removeHomeCopy(const std::string& home) {
  std::error_code error;
  if (!fs::exists(home, error)) return;
  // A copy of a read-only folder (Go's module cache) takes its write bit
  // back first, or nothing below it could go.
  for (auto it = fs::recursive_directory_iterator(home, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_directory(error) && !it->is_symlink(error))
      fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
  fs::permissions(home, fs::perms::owner_write, fs::perm_options::add, error);
  fs::remove_all(home, error);
}

namespace {

// The window's finders over a review home. What starts a copy there is what
// starts its original in the fixture home, whose menu entries name the
// originals; so is what the Sweep takes as an installer already used.
WorthALookFinders reviewFinders(std::shared_ptr<const PathPolicy> paths, std::shared_ptr<const PathPolicy> fixture) {
  WorthALookFinders finders = fixtureWorthFinders(paths);
  finders.programCopies = [home = paths->paths().home, fixtureHome = fixture->paths().home,
                           started = fixtureWorthFinders(fixture).programCopies](const std::vector<std::string>& copies,
                                                                                 const std::string&) {
    std::vector<std::string> originals;
    for (const std::string& copy : copies) originals.push_back(rebased(copy, home, fixtureHome));
    std::map<std::string, ProgramUse> uses;
    for (const auto& [original, use] : started(originals, fixtureHome))
      uses.emplace(rebased(original, fixtureHome, home), use);
    return uses;
  };
  // The Sweep's installers are judged in the fixture home, whose copies
  // were born in the order they were installed.
  finders.usedInstallers = [home = paths->paths().home, fixtureHome = fixture->paths().home,
                            used =
                                fixtureWorthFinders(fixture).usedInstallers](const std::vector<std::string>& copies) {
    std::vector<std::string> originals;
    for (const std::string& copy : copies) originals.push_back(rebased(copy, home, fixtureHome));
    std::map<std::string, std::string> installers;
    for (const auto& [original, app] : used(originals)) installers.emplace(rebased(original, fixtureHome, home), app);
    return installers;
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
    env.finders = reviewFinders(paths, context.paths());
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
  if (laidReviewHome(home_, context)) run_ = std::make_unique<Run>(home_, context);
}

// The copy goes with the run, as every part's does.
ReviewHomeRun::~ReviewHomeRun() {
  run_.reset();
  removeHomeCopy(fs::path(home_).parent_path().string());
}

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
  env.isBrindlemoorApplication = [] { return false; };
  return env;
}

QStringList writeReviewsTour(const QString& directory, const AppContext& context) {
  const std::string home = reviewHome(context.paths()->paths());
  const CopyRemovedAtEnd removal(home);
  if (!laidReviewHome(home, context)) return {};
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
  const CopyRemovedAtEnd removal(home);
  if (!laidReviewHome(home, context)) return {};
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
  // On a file system that shares extents, a copy that may move is a clone
  // of its keep: moving it frees nothing. A copy that stays anyway (its
  // folder is the user's own, or a program starts it) keeps its blocks, so
  // its group still shows.
  {
    WorthALookModel::Environment cloned = env;
    cloned.finders.findHomeDuplicates = [finders = env.finders, home = run.paths->paths().home](
                                            const ReviewHomeWalk& walk, const std::stop_token& stop,
                                            const ReviewProgressHandler& progress) {
      DuplicateReport report = finders.findHomeDuplicates(walk, stop, progress);
      for (DuplicateGroup& group : report.groups) {
        std::vector<std::string> paths;
        for (DuplicateFile& file : group.files) {
          file.privateBytes = file.physicalBytes;
          paths.push_back(file.path);
        }
        const std::map<std::string, Refusal> staying = finders.protectionReasons(paths, home);
        const std::map<std::string, ProgramUse> started = finders.programCopies(paths, home);
        for (auto file = group.files.rbegin(); file != group.files.rend(); ++file)
          if (file->path != group.suggestedKeep && !staying.contains(file->path) && !started.contains(file->path)) {
            file->privateBytes = 0;
            break;
          }
      }
      return report;
    };
    WorthALookModel model(cloned);
    model.start();
    settle([&] { return !model.isRunning() && model.protectionChecked(); });
    // Tall enough for the group of three, which lists the clone.
    written += writeStills(QDir(directory).filePath("duplicates"), "clone", [&](bool dark) {
      DuplicatesReview review(model.duplicatesModel(), [] {});
      return drawStill(review, dark, {.size = {820, 880}});
    });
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
