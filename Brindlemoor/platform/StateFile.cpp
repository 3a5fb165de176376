#include "platform/StateFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/BoundedFile.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/UniqueFd.h"

namespace bm {
namespace {

using Done = std::function<void(std::optional<std::string>)>;

std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string errnoText() {
  return systemErrorText(errno);
}

// A name for a temporary file beside `base` that no one else uses yet.
std::string temporaryName(const std::string& base) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[6] = {};
  if (::getrandom(random, sizeof random, 0) != sizeof random) {
    static std::atomic<unsigned> counter{0};
    const unsigned mix =
        counter++ * 2654435761u ^ static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    for (size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mix >> (i * 5));
  }
  std::string name = "." + base + ".tmp-";
  for (unsigned char byte : random) name += letters[byte % (sizeof letters - 1)];
  return name;
}

// Temporary file beside the target, fsync, rename over it, fsync the folder;
// all relative to the folder, opened without following links. Returns the
// reason on failure.
std::optional<std::string> writeAtomically(const std::string& folder, const std::string& base,
                                           const std::string& contents) {
  UniqueFd dir = openNoSymlinks(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
  if (!dir) return errnoText();
  std::string temporary;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temporary = temporaryName(base);
    fd.reset(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd && errno != EEXIST) return errnoText();
  }
  if (!fd) return errnoText();
  auto fail = [&](std::string why) {
    ::unlinkat(dir.get(), temporary.c_str(), 0);
    return std::optional<std::string>(std::move(why));
  };
  if (!writeAll(fd.get(), contents) || ::fsync(fd.get()) != 0) return fail(errnoText());
  if (::close(fd.release()) != 0) return fail(errnoText());
  if (::renameat(dir.get(), temporary.c_str(), dir.get(), base.c_str()) != 0) return fail(errnoText());
  if (::fsync(dir.get()) != 0) return "the folder could not be synced: " + errnoText();
  return std::nullopt;
}

std::string utcStamp() {
  time_t now = time(nullptr);
  tm parts{};
  gmtime_r(&now, &parts);
  char buffer[32];
  strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
  return buffer;
}

}  // namespace

// The one serial writer of a path: a queue drained by its own thread, so
// writes land in the order they were requested. Queued writes that a newer
// one supersedes are not written at all.
struct StateFileWriter {
  // Links on the way to the folder are resolved once, here; from then on a
  // folder swapped for a link makes writes fail instead of landing elsewhere.
  explicit StateFileWriter(std::string p)
      : path(std::move(p)), folder(resolveExistingLinks(parentOf(path))), base(baseNameOf(path)) {}
  ~StateFileWriter() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  void enqueue(std::string contents, Done done,
               std::chrono::milliseconds retryAfter = std::chrono::milliseconds::zero(), StateFile::Ready ready = {}) {
    std::lock_guard lock(mutex);
    queue.push_back(Job{std::move(contents), std::move(done), retryAfter, std::move(ready)});
    retrying = true;
    if (!thread.joinable()) thread = std::thread([this] { drain(); });
    wake.notify_all();
  }

  void flush() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return queue.empty() && !busy; });
  }

  // No failed write is tried again from now on; a write under way lands
  // first.
  void stopRetrying() {
    std::unique_lock lock(mutex);
    retry.reset();
    retrying = false;
    wake.notify_all();
    idle.wait(lock, [&] { return !busy; });
  }

  // Temporary files of this path that a process ended mid-write left behind.
  // Taken between this process's writes; the caller is the file's one
  // writer, so no other process is writing one now.
  void removeLeftoverTemporaries() {
    std::lock_guard lock(ioMutex);
    UniqueFd dir = openNoSymlinks(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY);
    if (!dir) return;
    const std::string prefix = "." + base + ".tmp-";
    std::vector<std::string> leftovers;
    const int copy = ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!listing) {
      if (copy >= 0) ::close(copy);
      return;
    }
    while (dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) leftovers.push_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : leftovers) {
      const std::optional<FileStatus> status = statAt(dir.get(), name);
      if (status && status->isRegular() && ::unlinkat(dir.get(), name.c_str(), 0) == 0)
        logLine("StateFile", "Removed " + name + ", left behind by an interrupted save of " + path);
    }
  }

  void markPending(const std::string& why) {
    std::lock_guard lock(ioMutex);
    asidePending = true;
    asideReason = why;
  }

  // The path it moved to, or the reason it could not move.
  std::pair<std::optional<std::string>, std::optional<std::string>> moveAsideIfPending() {
    std::lock_guard lock(ioMutex);
    auto moved = moveAsideLocked();
    return {moved, asideError};
  }

  struct Job {
    std::string contents;
    Done done;
    std::chrono::milliseconds retryAfter = std::chrono::milliseconds::zero();
    StateFile::Ready ready;
  };

  std::string path;
  std::string folder;
  std::string base;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Job> queue;
  bool busy = false;
  bool stopping = false;
  std::optional<Job> retry;  // the last write, failed, to be tried again
  bool retrying = true;      // false from stopRetrying to the next write
  std::thread thread;

  std::mutex ioMutex;  // held while the file is moved or written
  bool asidePending = false;
  std::string asideReason;
  std::optional<std::string> asideError;

 private:
  // Throws nothing; on failure remembers why in asideError.
  std::optional<std::string> moveAsideLocked() {
    asideError.reset();
    if (!asidePending) return std::nullopt;
    UniqueFd dir = openNoSymlinks(AT_FDCWD, folder, O_PATH | O_DIRECTORY);
    if (!dir) {
      asideError = "the unreadable file could not be moved aside: " + errnoText();
      return std::nullopt;
    }
    const std::string stamp = base + ".unreadable-" + utcStamp();
    for (int attempt = 1; attempt < 1000; ++attempt) {
      std::string target = attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
      if (::renameat2(dir.get(), base.c_str(), dir.get(), target.c_str(), RENAME_NOREPLACE) == 0) {
        target = path.substr(0, path.size() - base.size()) + target;
        asidePending = false;
        logLine("StateFile", "Moved unreadable " + path + " aside to " + target + " (" + asideReason + ")");
        return target;
      }
      if (errno == EEXIST) continue;
      if (errno == ENOENT) {
        asidePending = false;  // nothing left to protect
        return std::nullopt;
      }
      asideError = "the unreadable file could not be moved aside: " + errnoText();
      return std::nullopt;
    }
    asideError = "the unreadable file could not be moved aside: no free name";
    return std::nullopt;
  }

  void drain() {
    std::unique_lock lock(mutex);
    while (true) {
      const auto woken = [&] { return stopping || !queue.empty(); };
      if (retry) {
        // Written again once its time has come, unless a newer write came.
        const auto after = retry->retryAfter;
        if (!wake.wait_for(lock, after, [&] { return woken() || !retry; }) && retry) queue.push_back(std::move(*retry));
        retry.reset();
      } else {
        wake.wait(lock, woken);
      }
      if (queue.empty()) {
        if (stopping) return;  // nothing left
        continue;              // the retry was dropped
      }
      std::deque<Job> batch;
      batch.swap(queue);
      busy = true;
      lock.unlock();
      std::optional<std::string> error;
      // Its owner may not write the file yet: its own reason, said as it is.
      std::optional<std::string> notReady = batch.back().ready ? batch.back().ready() : std::nullopt;
      if (!notReady) {
        std::lock_guard io(ioMutex);
        moveAsideLocked();
        if (asideError)
          error = *asideError;
        else if (auto why = writeAtomically(folder, base, batch.back().contents))
          error = *why;
      }
      if (error) {
        error = "Saving " + path + ": " + *error;
        logLine("StateFile", *error);
      }
      if (notReady) error = std::move(notReady);
      for (Job& job : batch)
        if (job.done) job.done(error);
      lock.lock();
      if (error && retrying && batch.back().retryAfter > std::chrono::milliseconds::zero())
        retry = std::move(batch.back());
      busy = false;
      idle.notify_all();
    }
  }
};

namespace {

std::shared_ptr<StateFileWriter> writerFor(const std::string& path) {
  static std::mutex mutex;
  static std::map<std::string, std::weak_ptr<StateFileWriter>> writers;
  std::lock_guard lock(mutex);
  for (auto it = writers.begin(); it != writers.end();) it = it->second.expired() ? writers.erase(it) : std::next(it);
  auto& slot = writers[path];
  if (auto existing = slot.lock()) return existing;
  auto created = std::make_shared<StateFileWriter>(path);
  slot = created;
  return created;
}

}  // namespace

struct StateFile::Impl {
  std::string path;
  std::shared_ptr<StateFileWriter> writer;
};

StateFile::StateFile(std::string path) : impl_(std::make_shared<Impl>()) {
  impl_->writer = writerFor(path);
  impl_->path = std::move(path);
}

StateFile::~StateFile() = default;

const std::string& StateFile::path() const {
  return impl_->path;
}

StateFile::LoadResult StateFile::load(Leftovers leftovers) {
  if (leftovers == Leftovers::remove) impl_->writer->removeLeftoverTemporaries();
  LoadResult result;
  BoundedFile read = readBoundedFile(impl_->path, kStateFileSizeLimit);
  if (read.unreadable) {
    result.unreadable = true;
    result.problem = std::move(read.problem);
    impl_->writer->markPending(result.problem);
    return result;
  }
  result.contents = std::move(read.contents);
  return result;
}

void StateFile::markUndecodable(const std::string& why) {
  impl_->writer->markPending(why);
}

std::optional<std::string> StateFile::moveAsideIfPending() {
  auto [moved, error] = impl_->writer->moveAsideIfPending();
  if (error) throw std::runtime_error("Saving " + impl_->path + ": " + *error);
  return moved;
}

void StateFile::save(const std::string& contents) {
  std::promise<std::optional<std::string>> outcome;
  auto future = outcome.get_future();
  impl_->writer->enqueue(contents, [&outcome](std::optional<std::string> error) { outcome.set_value(error); });
  if (auto error = future.get()) throw std::runtime_error(*error);
}

void StateFile::saveAsync(std::string contents, std::function<void(std::optional<std::string>)> done,
                          std::chrono::milliseconds retryAfter, Ready ready) {
  impl_->writer->enqueue(std::move(contents), std::move(done), retryAfter, std::move(ready));
}

void StateFile::flush() {
  impl_->writer->flush();
}

void StateFile::stopRetrying() {
  impl_->writer->stopRetrying();
}

}  // namespace bm
