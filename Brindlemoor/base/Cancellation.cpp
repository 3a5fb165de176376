#include "base/Cancellation.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace bm {
namespace {

// The one timer behind every deadline stop: it sleeps until the earliest
// deadline and stops the runs whose time is up.
class DeadlineTimer {
 public:
  static DeadlineTimer& shared() {
    // Never destroyed: a run on a worker may still end after exit began.
    static DeadlineTimer* timer = new DeadlineTimer;
    return *timer;
  }

  uint64_t add(std::chrono::steady_clock::time_point deadline, std::stop_source stop) {
    std::lock_guard guard(lock_);
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token ended) { run(ended); });
    const uint64_t id = ++lastID_;
    deadlines_.emplace(id, Waiting{deadline, stop});
    wake_.notify_all();
    return id;
  }

  // After this returns the timer no longer touches the stop it held: one
  // being stopped right now is waited for, unless this is called from that
  // stop's own callbacks, on the timer's thread.
  void remove(uint64_t id) {
    std::unique_lock guard(lock_);
    deadlines_.erase(id);
    if (std::this_thread::get_id() == thread_.get_id()) return;
    fired_.wait(guard, [this, id] { return firing_ != id; });
  }

 private:
  struct Waiting {
    std::chrono::steady_clock::time_point deadline;
    std::stop_source stop;
  };

  void run(const std::stop_token& ended) {
    std::unique_lock guard(lock_);
    while (!ended.stop_requested()) {
      if (deadlines_.empty()) {
        wake_.wait(guard, ended, [this] { return !deadlines_.empty(); });
        continue;
      }
      auto first = std::min_element(deadlines_.begin(), deadlines_.end(),
                                    [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
      if (first->second.deadline <= std::chrono::steady_clock::now()) {
        // The stop's callbacks run without the lock: one may add or remove
        // a deadline stop itself.
        std::stop_source stop = std::move(first->second.stop);
        firing_ = first->first;
        deadlines_.erase(first);
        guard.unlock();
        stop.request_stop();
        guard.lock();
        firing_ = 0;
        fired_.notify_all();
        continue;
      }
      // Wakes at the deadline, or when a stop is added or goes away. The
      // deadline is copied: the wait takes it by reference and the entry
      // may be removed while the lock is released.
      const auto deadline = first->second.deadline;
      const size_t count = deadlines_.size();
      const uint64_t last = lastID_;
      wake_.wait_until(guard, ended, deadline,
                       [this, count, last] { return deadlines_.size() != count || lastID_ != last; });
    }
  }

  std::mutex lock_;
  std::condition_variable_any wake_;
  std::condition_variable fired_;  // a stop's callbacks have run
  std::map<uint64_t, Waiting> deadlines_;
  uint64_t lastID_ = 0;
  uint64_t firing_ = 0;  // whose callbacks run now, without the lock; 0: none
  std::jthread thread_;
};

}  // namespace

DeadlineStop::DeadlineStop(const std::stop_token& outer, std::chrono::steady_clock::time_point deadline)
    : link_(outer, Forward{source_}) {
  if (std::chrono::steady_clock::now() >= deadline) {
    source_.request_stop();
    return;
  }
  waiting_ = DeadlineTimer::shared().add(deadline, source_);
}

DeadlineStop::~DeadlineStop() {
  if (waiting_) DeadlineTimer::shared().remove(waiting_);
}

}  // namespace bm
