#include "companion/DiskWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>

#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/UniqueFd.h"

namespace bm {

namespace {

int64_t monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Far below the kernel's queue of 16,384 events at a burst's usual pace.
constexpr int kGatherMs = 50;

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

}  // namespace

std::string normalizedEventPath(std::string path) {
  while (path.size() >= 2 && path.back() == '/') path.pop_back();
  return path;
}

bool isWithinAnyRoot(const std::string& path, const std::vector<std::string>& roots) {
  return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return pathIsWithin(path, root); });
}

DiskChangeCollector::DiskChangeCollector(std::vector<std::string> applicationRoots, std::vector<std::string> trashRoots,
                                         int64_t nowMs, Timing timing)
    : applicationRoots_(std::move(applicationRoots)),
      trashRoots_(std::move(trashRoots)),
      timing_(timing),
      lastFlushMs_(nowMs - 3600 * 1000) {}

void DiskChangeCollector::handleEvents(const std::vector<std::string>& paths, const std::vector<uint32_t>& flags,
                                       int64_t nowMs) {
  bool rescan = false;
  for (uint32_t flag : flags)
    if (flag & diskEventFlags::rescanMask) rescan = true;
  DiskChangeBatch batch;
  batch.mustRescan = rescan;
  for (const std::string& raw : paths) {
    std::string path = normalizedEventPath(raw);
    if (path.empty()) continue;
    if (!rescan) {
      if (!batch.applicationsChanged && isWithinAnyRoot(path, applicationRoots_)) batch.applicationsChanged = true;
      if (!batch.trashChanged && isWithinAnyRoot(path, trashRoots_)) batch.trashChanged = true;
    }
    if (batch.paths.size() < pathsPerBatch) batch.paths.push_back(std::move(path));
  }
  if (rescan) batch.applicationsChanged = batch.trashChanged = true;
  enqueue(std::move(batch), nowMs);
}

void DiskChangeCollector::enqueue(DiskChangeBatch batch, int64_t nowMs) {
  if (!pending_) {
    pending_ = std::move(batch);
  } else {
    for (std::string& path : batch.paths) {
      if (pending_->paths.size() >= pathsPerBatch) break;
      pending_->paths.push_back(std::move(path));
    }
    pending_->applicationsChanged = pending_->applicationsChanged || batch.applicationsChanged;
    pending_->trashChanged = pending_->trashChanged || batch.trashChanged;
    pending_->mustRescan = pending_->mustRescan || batch.mustRescan;
  }
  if (!deadline_) deadline_ = std::max(lastFlushMs_ + timing_.minimumGapMs, nowMs + timing_.shortestDelayMs);
}

std::optional<DiskChangeBatch> DiskChangeCollector::flush(int64_t nowMs) {
  if (!deadline_ || nowMs < *deadline_) return std::nullopt;
  deadline_.reset();
  if (!pending_) return std::nullopt;
  std::optional<DiskChangeBatch> batch = std::move(pending_);
  pending_.reset();
  lastFlushMs_ = nowMs;
  return batch;
}

DiskWatcher::Options DiskWatcher::Options::standard(const std::string& home,
                                                    const std::vector<std::string>& applicationRoots,
                                                    const std::vector<std::string>& trashRoots,
                                                    const std::vector<std::string>& ownFolders) {
  Options options;
  options.roots.push_back(home);
  for (const auto* list : {&applicationRoots, &trashRoots})
    for (const std::string& root : *list)
      if (!isWithinAnyRoot(root, options.roots)) options.roots.push_back(root);
  options.applicationRoots = applicationRoots;
  options.trashRoots = trashRoots;
  for (const char* busy :
       {"/Library/Caches", "/Library/Developer/Xcode/DerivedData", "/Library/Developer/CoreSimulator/Caches",
        "/Library/Logs", "/Library/Metadata", "/.cache", "/.npm/_cacache", "/.local/share/flatpak/repo"})
    options.exclusions.push_back(home + busy);
  for (const std::string& own : ownFolders) options.exclusions.push_back(own);
  options.watchCap = defaultWatchCap();
  return options;
}

size_t DiskWatcher::defaultWatchCap() {
  std::ifstream in("/proc/sys/fs/inotify/max_user_watches");
  size_t limit = 0;
  if (!(in >> limit) || limit == 0) return 65536;
  return std::min<size_t>(65536, limit / 2);
}

struct DiskWatcher::Worker {
  Options options;
  Handler handler;
  UniqueFd inotify;
  UniqueFd wake;
  std::unordered_map<int, std::string> pathOf;
  std::map<std::string, int> watchOf;
  std::vector<int> rootWatches;
  bool capped = false;
  DiskChangeCollector collector;
  std::atomic<size_t> watched{0};
  std::mutex setupMutex;
  std::condition_variable setupDone;
  bool watching = false;

  Worker(Options o, Handler h)
      : options(std::move(o)),
        handler(std::move(h)),
        collector(options.applicationRoots, options.trashRoots, monotonicMs(), options.timing) {}

  // False when the cap is reached.
  bool addWatch(const std::string& path, int* wdOut = nullptr) {
    if (pathOf.size() >= options.watchCap) return false;
    int wd = ::inotify_add_watch(inotify.get(), path.c_str(), kWatchMask);
    if (wd < 0) return errno != ENOSPC;
    if (auto old = pathOf.find(wd); old != pathOf.end()) watchOf.erase(old->second);
    pathOf[wd] = path;
    watchOf[path] = wd;
    if (wdOut) *wdOut = wd;
    return true;
  }

  // Watches every folder below `top` (which is watched already); reports a
  // rescan once when the cap stops it.
  void addTree(const std::string& top, std::vector<std::string>& paths, std::vector<uint32_t>& flags) {
    std::vector<std::string> stack{top};
    while (!stack.empty()) {
      std::string folder = std::move(stack.back());
      stack.pop_back();
      UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!fd) continue;
      DIR* dir = ::fdopendir(fd.get());
      if (!dir) continue;
      fd.release();
      while (dirent* entry = ::readdir(dir)) {
        if (isDotOrDotDot(entry->d_name)) continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
          struct stat st {};
          isDir = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (!isDir) continue;
        std::string child = joinPath(folder, entry->d_name);
        if (isWithinAnyRoot(child, options.exclusions)) continue;
        if (!addWatch(child)) {
          if (!capped) {
            capped = true;
            paths.push_back(top);
            flags.push_back(diskEventFlags::mustScanSubDirs);
          }
          ::closedir(dir);
          return;
        }
        stack.push_back(std::move(child));
      }
      ::closedir(dir);
    }
  }

  void dropTree(const std::string& top) {
    auto it = watchOf.lower_bound(top);
    while (it != watchOf.end() && pathIsWithin(it->first, top)) {
      ::inotify_rm_watch(inotify.get(), it->second);
      pathOf.erase(it->second);
      it = watchOf.erase(it);
    }
  }

  bool isRoot(int wd) const { return std::find(rootWatches.begin(), rootWatches.end(), wd) != rootWatches.end(); }

  void readEvents(std::vector<std::string>& paths, std::vector<uint32_t>& flags) {
    alignas(inotify_event) char buffer[65536];
    for (;;) {
      ssize_t n = ::read(inotify.get(), buffer, sizeof buffer);
      if (n <= 0) return;
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          paths.emplace_back();
          flags.push_back(diskEventFlags::kernelDropped);
          continue;
        }
        auto where = pathOf.find(event->wd);
        if (where == pathOf.end()) continue;
        const std::string& folder = where->second;
        if (event->mask & IN_IGNORED) {
          watchOf.erase(folder);
          pathOf.erase(where);
          continue;
        }
        const uint32_t self = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;
        if (event->mask & self) {
          paths.push_back(folder);
          flags.push_back(isRoot(event->wd) ? diskEventFlags::rootChanged : 0);
          continue;
        }
        std::string path = event->len ? joinPath(folder, event->name) : folder;
        if (event->mask & IN_ISDIR) {
          if (event->mask & IN_MOVED_FROM) dropTree(path);
          if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && !isWithinAnyRoot(path, options.exclusions)) {
            if (addWatch(path))
              addTree(path, paths, flags);
            else if (!capped) {
              capped = true;
              paths.push_back(path);
              flags.push_back(diskEventFlags::mustScanSubDirs);
            }
          }
        }
        paths.push_back(std::move(path));
        flags.push_back(0);
      }
    }
  }

  void run() {
    {
      std::vector<std::string> paths;
      std::vector<uint32_t> flags;
      for (int wd : rootWatches) addTree(pathOf[wd], paths, flags);
      if (!paths.empty()) collector.handleEvents(paths, flags, monotonicMs());
      watched = pathOf.size();
      std::lock_guard lock(setupMutex);
      watching = true;
      setupDone.notify_all();
    }
    for (;;) {
      int timeout = -1;
      if (auto deadline = collector.flushDeadline())
        timeout = static_cast<int>(std::clamp<int64_t>(*deadline - monotonicMs(), 0, INT32_MAX));
      pollfd fds[2] = {{wake.get(), POLLIN, 0}, {inotify.get(), POLLIN, 0}};
      int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      if (fds[0].revents) return;
      if (ready > 0 && (fds[1].revents & POLLIN)) {
        std::vector<std::string> paths;
        std::vector<uint32_t> flags;
        readEvents(paths, flags);
        if (!paths.empty()) collector.handleEvents(paths, flags, monotonicMs());
        watched = pathOf.size();
        // Events come in bursts: let them gather so one read takes many
        // instead of waking for each (no batch is due sooner anyway).
        pollfd pause{wake.get(), POLLIN, 0};
        if (::poll(&pause, 1, kGatherMs) > 0) return;
      }
      if (auto batch = collector.flush(monotonicMs())) handler(*batch);
    }
  }
};

DiskWatcher::DiskWatcher(Options options, Handler handler)
    : options_(std::move(options)), handler_(std::move(handler)) {}

DiskWatcher::~DiskWatcher() {
  stop();
}

bool DiskWatcher::start(std::string* problem) {
  if (isRunning()) return true;
  auto worker = std::make_shared<Worker>(options_, handler_);
  worker->inotify = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!worker->inotify) {
    if (problem) *problem = std::string("inotify: ") + std::strerror(errno);
    return false;
  }
  worker->wake = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!worker->wake) {
    if (problem) *problem = std::string("eventfd: ") + std::strerror(errno);
    return false;
  }
  for (const std::string& root : options_.roots) {
    struct stat st {};
    if (::lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    int wd = -1;
    if (!worker->addWatch(root, &wd) || wd < 0) {
      if (problem) *problem = "Watching " + root + ": " + std::strerror(errno ? errno : ENOSPC);
      return false;
    }
    worker->rootWatches.push_back(wd);
  }
  worker_ = worker;
  thread_ = std::thread([worker] { worker->run(); });
  return true;
}

bool DiskWatcher::waitUntilWatching(std::chrono::milliseconds limit) const {
  if (!worker_) return false;
  std::unique_lock lock(worker_->setupMutex);
  return worker_->setupDone.wait_for(lock, limit, [&] { return worker_->watching; });
}

size_t DiskWatcher::watchCount() const {
  return worker_ ? worker_->watched.load() : 0;
}

void DiskWatcher::stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(worker_->wake.get(), &one, sizeof one);
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
  worker_.reset();
}

}  // namespace bm
