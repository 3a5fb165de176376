/*
 * Loads the growth history and writes it through a background runner. save() leaves its data in a
 * single waiting slot and starts a worker if none is running; the worker's drain() empties the
 * slot until nothing is left, and flush() waits for that. The worker shares ownership of the
 * state, so it can finish after the store is gone.
 */
#include "disk/GrowthHistoryStore.h"

#include <condition_variable>
#include <exception>
#include <mutex>

#include "platform/Home.h"
#include "platform/StateFile.h"

namespace bm {

struct GrowthHistoryStore::Shared {
  struct Pending {
    std::vector<GrowthSample> samples;
    std::shared_ptr<const std::vector<FolderSnapshot>> snapshots;
    std::vector<Done> done;
  };

  // `file` is declared before `path`, so it copies the argument before `path` moves it away.
  explicit Shared(std::string path) : file(path), path(std::move(path)) {}

  // Runs on a worker until nothing is waiting.
  void drain() {
    std::unique_lock lock(mutex);
    while (pending) {
      // Emptying the slot before unlocking lets save() queue newer data while this job is being
      // written.
      Pending job = std::move(*pending);
      pending.reset();
      lock.unlock();
      std::optional<std::string> error;
      try {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) makeDirectories(path.substr(0, slash));
        static const std::vector<FolderSnapshot> none;
        file.save(encodeGrowthHistory(job.samples, job.snapshots ? *job.snapshots : none));
      } catch (const std::exception& thrown) {
        error = thrown.what();
      }
      // Called without the lock, so a callback may call save(); it must not call flush(), as
      // `draining` is still true.
      for (Done& done : job.done)
        if (done) done(error);
      lock.lock();
    }
    // Cleared under the lock that saw the slot empty, so a save is either picked up by this loop
    // or starts a new worker.
    draining = false;
    idle.notify_all();
  }

  StateFile file;
  const std::string path;
  std::mutex mutex;
  std::condition_variable idle;
  std::optional<Pending> pending;
  bool draining = false;
};

GrowthHistoryStore::GrowthHistoryStore(std::string path, Runner runInBackground)
    : shared_(std::make_shared<Shared>(std::move(path))), run_(std::move(runInBackground)) {}

GrowthHistoryStore::~GrowthHistoryStore() = default;

const std::string& GrowthHistoryStore::path() const {
  return shared_->path;
}

std::optional<GrowthHistoryStored> GrowthHistoryStore::load() {
  StateFile::LoadResult loaded = shared_->file.load();
  if (!loaded.contents) return std::nullopt;
  std::optional<GrowthHistoryStored> stored = decodeGrowthHistory(*loaded.contents);
  if (!stored) shared_->file.markUndecodable("not a growth history");
  return stored;
}

void GrowthHistoryStore::save(std::vector<GrowthSample> samples,
                              std::shared_ptr<const std::vector<FolderSnapshot>> snapshots, Done done) {
  bool start = false;
  {
    std::lock_guard lock(shared_->mutex);
    std::vector<Done> waiting;
    if (shared_->pending) waiting = std::move(shared_->pending->done);
    waiting.push_back(std::move(done));
    shared_->pending = Shared::Pending{std::move(samples), std::move(snapshots), std::move(waiting)};
    if (!shared_->draining) start = shared_->draining = true;
  }
  // Started after unlocking: a runner that does the work at once on this thread would otherwise
  // block on the mutex in drain().
  if (start) run_([shared = shared_] { shared->drain(); });
}

void GrowthHistoryStore::flush() {
  {
    std::unique_lock lock(shared_->mutex);
    shared_->idle.wait(lock, [&] { return !shared_->draining; });
  }
  shared_->file.flush();
}

}  // namespace bm
