#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace bm {

// Decides, for all workers of one space scan, which folders and files are
// big enough to become tree nodes: it keeps the `capacity` largest sizes
// accepted so far, so the tree stays near its node budget however big the
// home folder is. `current` only ever rises.
class SpaceRetention {
 public:
  // capacity = max(64, 2 × nodeBudget); floor = current = minimumNodeBytes.
  SpaceRetention(int64_t nodeBudget, uint64_t minimumNodeBytes);
  SpaceRetention(const SpaceRetention&) = delete;
  SpaceRetention& operator=(const SpaceRetention&) = delete;

  // Whether a node of this size may be kept. Sizes below the floor are
  // refused without taking the lock.
  bool offer(uint64_t bytes);
  // The size a node must reach now (read under the lock).
  uint64_t current() const;

  size_t capacity() const { return capacity_; }
  uint64_t floor() const { return floor_; }

 private:
  void siftUp(size_t i);
  void siftDown(size_t i);

  mutable std::mutex lock_;
  std::vector<uint64_t> heap_;  // min-heap, never longer than capacity
  const size_t capacity_;
  const uint64_t floor_;
  uint64_t current_;
};

}  // namespace bm
