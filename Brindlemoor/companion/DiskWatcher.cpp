/*
 * Watches a set of folders through inotify and hands the changes to a handler in batches.
 * DiskWatcher::start opens the descriptors, sets the watches and then starts one thread; that
 * thread reads events, turns them into paths and passes them to DiskChangeCollector, which merges
 * them and decides when a batch is due. The handler runs on this same thread. A folder that does
 * not exist yet is stood in for by its nearest existing parent, and the watches are worked out
 * again when folders come or go. Writing to an eventfd ends the thread.
 */
#include "companion/DiskWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/UniqueFd.h"

namespace bm {

namespace {

// A steady clock, so setting the system time neither delays a batch nor brings it forward.
int64_t monotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Far below the kernel's queue of 16,384 events at a burst's usual pace.
constexpr int kGatherMs = 50;

// IN_CLOSE_WRITE reports a file when its writer closes it rather than at each write. IN_ONLYDIR
// and IN_DONT_FOLLOW make the kernel refuse files and symlinks, matching the lstat in isFolder.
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

// The last flush is set an hour back so that, for a minimum gap of up to an hour, the first batch
// waits just the shortest delay.
DiskChangeCollector::DiskChangeCollector(std::vector<std::string> applicationRoots, std::vector<std::string> trashRoots,
                                         int64_t nowMs, Timing timing)
    : applicationRoots_(std::move(applicationRoots)),
      trashRoots_(std::move(trashRoots)),
      timing_(timing),
      lastFlushMs_(nowMs - 3600 * 1000) {}

// One rescan flag marks the whole batch, since a loss can have hidden a change anywhere; flags are
// not matched to paths. The root tests come before the size limit, so paths that no longer fit
// still set the marks.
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
  // Later events do not move the deadline, so a steady stream cannot put a batch off. With a gap
  // of 10000, a delay of 1000 and the last flush at 0, a first event at 4000 gives 10000 and one
  // at 12000 gives 13000.
  if (!deadline_) deadline_ = std::max(lastFlushMs_ + timing_.minimumGapMs, nowMs + timing_.shortestDelayMs);
}

std::optional<DiskChangeBatch> DiskChangeCollector::flush(int64_t nowMs) {
  if (!deadline_ || nowMs < *deadline_) return std::nullopt;
  deadline_.reset();
  if (!pending_) return std::nullopt;
  std::optional<DiskChangeBatch> batch = std::move(pending_);
  // A moved-from optional still counts as filled, so without this enqueue would merge the next
  // batch into the old one's marks.
  pending_.reset();
  lastFlushMs_ = nowMs;
  return batch;
}

DiskWatcher::Options DiskWatcher::Options::standard(const std::vector<std::string>& applicationRoots,
                                                    const std::vector<std::string>& trashRoots) {
  Options options;
  auto add = [&](const std::string& folder) {
    if (std::find(options.folders.begin(), options.folders.end(), folder) == options.folders.end())
      options.folders.push_back(folder);
  };
  for (const std::string& root : applicationRoots) add(root);
  // What goes to a Trash or leaves it shows in files/ and info/.
  for (const std::string& trash : trashRoots)
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) add(folder);
  options.applicationRoots = applicationRoots;
  options.trashRoots = trashRoots;
  return options;
}

namespace {

bool isFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder itself when it exists, else its nearest existing parent.
std::string nearestExisting(std::string path) {
  while (!isFolder(path)) {
    const size_t slash = path.rfind('/');
    // For /a/b/c with just /a present this tries /a/b, then /a. A relative path without an
    // existing folder ends empty and gets no watch.
    if (slash == std::string::npos || path == "/") return {};
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return path;
}

}  // namespace

// Everything the thread touches. The thread's function holds a shared pointer to it, so it
// outlives the DiskWatcher's own pointer when stop is called from the handler.
struct DiskWatcher::Worker {
  Options options;
  Handler handler;
  UniqueFd inotify;
  UniqueFd wake;
  // pathOf and watchOf mirror each other and must change together: events arrive by number, while
  // resolvePass looks up by path.
  std::unordered_map<int, std::string> pathOf;
  std::map<std::string, int> watchOf;
  DiskChangeCollector collector;
  std::atomic<size_t> watched{0};

  // The collector is built from the member options, as o has been moved from; options must
  // therefore stay declared before collector.
  Worker(Options o, Handler h)
      : options(std::move(o)),
        handler(std::move(h)),
        collector(options.applicationRoots, options.trashRoots, monotonicMs(), options.timing) {}

  bool isTarget(const std::string& path) const {
    return std::find(options.folders.begin(), options.folders.end(), path) != options.folders.end();
  }

  // Watches each folder, or the nearest parent of one still missing, and
  // drops the watches no longer needed. False with the reason when the
  // system refuses a watch. A folder made inside a parent before the
  // parent's watch took sends no event, so the folders are looked at again
  // after each pass that added a watch, until nothing new is wanted.
  bool resolve(std::string* problem = nullptr) {
    bool allSet = true;
    // Bounded: a folder made and removed over and over must not hold it.
    for (int pass = 0; pass < 64 && resolvePass(problem, allSet); ++pass) {
    }
    watched = watchOf.size();
    return allSet;
  }

  bool resolvePass(std::string* problem, bool& allSet) {
    std::set<std::string> wanted;
    for (const std::string& folder : options.folders) {
      std::string existing = nearestExisting(folder);
      if (!existing.empty()) wanted.insert(std::move(existing));
    }
    for (auto it = watchOf.begin(); it != watchOf.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      ::inotify_rm_watch(inotify.get(), it->second);
      // The removal still queues an IN_IGNORED event; with the number gone from pathOf, readEvents
      // skips it.
      pathOf.erase(it->second);
      it = watchOf.erase(it);
    }
    bool added = false;
    for (const std::string& path : wanted) {
      if (watchOf.count(path)) continue;
      const int wd = ::inotify_add_watch(inotify.get(), path.c_str(), kWatchMask);
      if (wd < 0) {
        if (problem && allSet) *problem = "Watching " + path + ": " + std::strerror(errno);
        allSet = false;
        continue;
      }
      // The kernel gives the same number for a folder already watched, for example after a rename,
      // so the entry under its old path must go.
      if (auto old = pathOf.find(wd); old != pathOf.end()) watchOf.erase(old->second);
      pathOf[wd] = path;
      watchOf[path] = wd;
      added = true;
    }
    return added;
  }

  void readEvents(std::vector<std::string>& paths, std::vector<uint32_t>& flags) {
    alignas(inotify_event) char buffer[65536];
    bool reshaped = false;
    for (;;) {
      ssize_t n = ::read(inotify.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + event->len;
        if (event->mask & IN_Q_OVERFLOW) {
          // An overflow names no folder. The empty path keeps the list from being empty, so run
          // still calls handleEvents, which skips the path but sees the flag.
          paths.emplace_back();
          flags.push_back(diskEventFlags::kernelDropped);
          reshaped = true;
          continue;
        }
        auto where = pathOf.find(event->wd);
        if (where == pathOf.end()) continue;
        // A copy, because erasing the entry below would destroy the string.
        const std::string folder = where->second;
        const bool target = isTarget(folder);
        if (event->mask & IN_IGNORED) {
          watchOf.erase(folder);
          pathOf.erase(where);
          reshaped = true;
          continue;
        }
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          // Gone or moved away: what it held must be read again.
          if (target) {
            paths.push_back(folder);
            flags.push_back(diskEventFlags::rootChanged);
          }
          reshaped = true;
          continue;
        }
        std::string path = event->len ? joinPath(folder, event->name) : folder;
        const bool folderCameOrWent =
            (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM));
        // A parent watched for a folder still missing: only the way to
        // that folder matters.
        bool onTheWay = false;
        if (folderCameOrWent)
          for (const std::string& wanted : options.folders)
            if (pathIsWithin(wanted, path)) onTheWay = true;
        // With /a standing in for /a/b/c, making /a/b sets this and the watch moves on to /a/b;
        // making /a/x does not.
        if (folderCameOrWent && onTheWay) reshaped = true;
        if (!target && !onTheWay) continue;
        paths.push_back(std::move(path));
        flags.push_back(0);
      }
    }
    // Done after the queue is drained, because changing the maps earlier would lose the folder
    // names of events still to be read.
    if (reshaped) resolve();
  }

  void run() {
    for (;;) {
      int timeout = -1;
      if (auto deadline = collector.flushDeadline())
        timeout = static_cast<int>(std::clamp<int64_t>(*deadline - monotonicMs(), 0, INT32_MAX));
      pollfd fds[2] = {{wake.get(), POLLIN, 0}, {inotify.get(), POLLIN, 0}};
      int ready = ::poll(fds, 2, timeout);
      if (ready < 0 && errno != EINTR) return;
      // Stopping comes first: a batch still pending is dropped.
      if (fds[0].revents) return;
      if (ready > 0 && (fds[1].revents & POLLIN)) {
        std::vector<std::string> paths;
        std::vector<uint32_t> flags;
        readEvents(paths, flags);
        if (!paths.empty()) collector.handleEvents(paths, flags, monotonicMs());
        // Events come in bursts: let them gather so one read takes many
        // instead of waking for each (no batch is due sooner anyway).
        pollfd pause{wake.get(), POLLIN, 0};
        // Waits on the wake descriptor instead of sleeping, so stop need not sit out the 50 ms.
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

// On failure worker_ stays unset and the local worker goes away with its descriptors, so start can
// be called again.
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
  // The watches are set here, before the thread runs: the thread alone
  // changes them afterwards.
  if (!worker->resolve(problem)) return false;
  worker_ = worker;
  thread_ = std::thread([worker] { worker->run(); });
  return true;
}

size_t DiskWatcher::watchCount() const {
  return worker_ ? worker_->watched.load() : 0;
}

void DiskWatcher::stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(worker_->wake.get(), &one, sizeof one);
  // A thread cannot join itself, so when the handler calls stop it is detached; it ends at the
  // wake once the handler returns, and its own pointer then frees the worker.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
  worker_.reset();
}

}  // namespace bm
