/*
 * Queues folder tasks between a scan's workers and settles when the walk is over: once every
 * worker is idle with the pool empty, take returns nothing to all. The lock guards the pool and
 * the counts.
 */
#include "scan/SpaceWorkSharing.h"

namespace bm {

void SpaceWorkSharing::publish() {
  // Idle walkers minus queued tasks: 2 waiting with 3 queued gives -1.
  hungry_.store(static_cast<int64_t>(idleWalkers_) - static_cast<int64_t>(pool_.size()), std::memory_order_relaxed);
}

void SpaceWorkSharing::give(SpaceFolderTask task) {
  {
    std::lock_guard guard(lock_);
    pool_.push_back(std::move(task));
    publish();
  }
  wake_.notify_one();
}

std::optional<SpaceFolderTask> SpaceWorkSharing::take(bool stopped) {
  std::unique_lock guard(lock_);
  while (true) {
    if (!pool_.empty()) {
      SpaceFolderTask task = std::move(pool_.front());
      pool_.pop_front();
      publish();
      return task;
    }
    if (done_) return std::nullopt;
    ++idle_;
    // A stopped worker still takes tasks but does not count as hungry for more.
    if (!stopped) ++idleWalkers_;
    if (idle_ >= workers_) {
      // Nobody is walking, so nobody can hand out more work.
      done_ = true;
      --idle_;
      if (!stopped) --idleWalkers_;
      publish();
      wake_.notify_all();
      return std::nullopt;
    }
    publish();
    wake_.wait(guard);
    --idle_;
    if (!stopped) --idleWalkers_;
    publish();
  }
}

void SpaceWorkSharing::leave() {
  std::lock_guard guard(lock_);
  --workers_;
  if (idle_ >= workers_ && pool_.empty()) {
    done_ = true;
    wake_.notify_all();
  }
}

}  // namespace bm
