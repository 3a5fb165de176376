#pragma once

#include <cstddef>
#include <mutex>
#include <optional>

namespace bm {

// The shared index from which the workers of one home walk take their work
// items, one at a time, in list order.
class WorkQueue {
 public:
  explicit WorkQueue(size_t count) : count_(count) {}
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // The next index, or nothing once every item was handed out.
  std::optional<size_t> next() {
    std::lock_guard<std::mutex> guard(lock_);
    if (nextIndex_ >= count_) return std::nullopt;
    return nextIndex_++;
  }

  size_t count() const { return count_; }

 private:
  std::mutex lock_;
  size_t nextIndex_ = 0;
  const size_t count_;
};

}  // namespace bm
