/*
 * Keeps the largest sizes offered so far in a min-heap shared by the scan's workers. The smallest
 * kept size sits at heap_[0], so one comparison settles an offer once the heap is full. Until then
 * each size from the floor up is accepted and current_ stays at the floor.
 */
#include "scan/SpaceRetention.h"

#include <algorithm>
#include <utility>

namespace bm {

// A budget of 3000 gives room for 6000 sizes, one of 10 still gets 64; the INT64_MAX / 2 test
// keeps the doubling from overflowing.
SpaceRetention::SpaceRetention(int64_t nodeBudget, uint64_t minimumNodeBytes)
    : capacity_(static_cast<size_t>(std::max<int64_t>(64, nodeBudget > INT64_MAX / 2 ? INT64_MAX : 2 * nodeBudget))),
      floor_(minimumNodeBytes),
      current_(minimumNodeBytes) {
  heap_.reserve(capacity_);
}

bool SpaceRetention::offer(uint64_t bytes) {
  if (bytes < floor_) return false;
  std::lock_guard guard(lock_);
  if (heap_.size() < capacity_) {
    heap_.push_back(bytes);
    siftUp(heap_.size() - 1);
    if (heap_.size() == capacity_) current_ = std::max(floor_, heap_[0]);
    return true;
  }
  // A tie is refused: if a full heap's smallest size is 5, another 5 fails, while 7 replaces it
  // and sinks into place.
  if (heap_[0] >= bytes) return false;
  heap_[0] = bytes;
  siftDown(0);
  current_ = std::max(floor_, heap_[0]);
  return true;
}

uint64_t SpaceRetention::current() const {
  std::lock_guard guard(lock_);
  return current_;
}

void SpaceRetention::siftUp(size_t i) {
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    if (!(heap_[i] < heap_[parent])) return;
    std::swap(heap_[i], heap_[parent]);
    i = parent;
  }
}

void SpaceRetention::siftDown(size_t i) {
  while (true) {
    size_t left = 2 * i + 1;
    if (left >= heap_.size()) return;
    size_t child = left;
    if (left + 1 < heap_.size() && heap_[left + 1] < heap_[left]) child = left + 1;
    if (!(heap_[child] < heap_[i])) return;
    std::swap(heap_[child], heap_[i]);
    i = child;
  }
}

}  // namespace bm
