#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "fs/EntryReader.h"
#include "fs/ParallelWalk.h"
#include "fs/WorkHandout.h"

namespace bm {

// Lets the workers of one parallel walk share big work items: once the item
// queue is empty, idle workers wait here and busy ones hand them the
// subfolders they meet. The split never changes what is counted, only who
// counts it.
template <typename Task>
class WorkSharing {
 public:
  explicit WorkSharing(int workers, WorkHandout handout = WorkHandout::whenIdle)
      : workers_(workers), handout_(handout) {}
  WorkSharing(const WorkSharing&) = delete;
  WorkSharing& operator=(const WorkSharing&) = delete;

  // Whether a walking worker should hand out its next subfolder: some worker
  // that can still walk is idle and nothing is queued for it. Read without
  // the lock, on every subfolder.
  bool wantsWork() const { return handout_ == WorkHandout::always || hungry_.load(std::memory_order_relaxed) > 0; }

  WorkHandout handout() const { return handout_; }

  void give(Task task) {
    {
      std::lock_guard guard(lock_);
      pool_.push_back(std::move(task));
      publish();
    }
    wake_.notify_one();
  }

  // The oldest queued subfolder; blocks while there is none and some worker
  // is still busy; nothing once every worker is idle and the queue is empty.
  // A stopped worker still takes subfolders (to finish them unread) but does
  // not ask for them.
  std::optional<Task> take(bool stopped) {
    std::unique_lock guard(lock_);
    while (true) {
      if (!pool_.empty()) {
        Task task = std::move(pool_.front());
        pool_.pop_front();
        publish();
        return task;
      }
      if (done_) return std::nullopt;
      ++idle_;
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

  // A worker that failed, stopped for good, or whose thread never started,
  // and takes no more part.
  void leave() {
    std::lock_guard guard(lock_);
    --workers_;
    if (idle_ >= workers_ && pool_.empty()) {
      done_ = true;
      wake_.notify_all();
    }
  }

 private:
  void publish() {  // under the lock
    hungry_.store(static_cast<int64_t>(idleWalkers_) - static_cast<int64_t>(pool_.size()), std::memory_order_relaxed);
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Task> pool_;
  int workers_;
  const WorkHandout handout_;
  int idle_ = 0;
  int idleWalkers_ = 0;
  bool done_ = false;
  std::atomic<int64_t> hungry_{0};
};

// Hands slices of a very large folder's listing to idle workers: once the
// reading worker has read 1,024 of its entries, at every 128th entry, while
// some worker is idle and nothing is queued for it, slices of 1,024 entries
// (at most eight at a time). Handing out always, every folder is cut into
// slices of two entries. `makeTask` turns a slice into a task. Answers
// whether a slice was handed out.
template <typename Task, typename MakeTask>
bool handOutSlices(WorkSharing<Task>& sharing, EntryReader& reader, uint64_t entriesRead, MakeTask&& makeTask) {
  const bool eager = sharing.handout() == WorkHandout::always;
  const uint64_t large = eager ? 1 : 1024;
  const uint64_t every = eager ? 1 : 128;
  const size_t entries = eager ? 2 : 1024;
  const int most = eager ? 1 : 8;
  if (entriesRead < large || entriesRead % every != 0 || reader.isSlice()) return false;
  bool gave = false;
  for (int i = 0; i < most && sharing.wantsWork(); ++i) {
    std::optional<EntrySlice> slice = reader.cut(entries);
    if (!slice) break;
    sharing.give(makeTask(std::move(*slice)));
    gave = true;
  }
  return gave;
}

// runConcurrently for workers that share `sharing`: a worker that throws, or
// whose thread never started, leaves it, so the others never wait for it.
template <typename Task>
void runSharingWorkers(int workers, WorkSharing<Task>& sharing, const std::function<void(int)>& body) {
  runConcurrently(
      workers,
      [&](int worker) {
        try {
          body(worker);
        } catch (...) {
          sharing.leave();
          throw;
        }
      },
      [&](int missing) {
        for (int i = 0; i < missing; ++i) sharing.leave();
      });
}

}  // namespace bm
