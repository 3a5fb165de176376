#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "vault/VaultPlanItem.h"

namespace bm {

// The result slots of one planning run: workers take the next index from a
// shared cursor and store each item in its own slot, so the plan keeps the
// request order however the checks finish.
class ClassifiedItems {
 public:
  explicit ClassifiedItems(size_t count) : slots_(count) {}

  // The next index to judge, or nothing when every path was handed out.
  std::optional<size_t> take() {
    std::lock_guard guard(lock_);
    if (cursor_ >= slots_.size()) return std::nullopt;
    return cursor_++;
  }
  void store(size_t index, VaultPlanItem item) {
    std::lock_guard guard(lock_);
    slots_[index] = std::move(item);
  }
  // The filled slots in index order.
  std::vector<VaultPlanItem> collect() {
    std::lock_guard guard(lock_);
    std::vector<VaultPlanItem> items;
    for (auto& slot : slots_)
      if (slot) items.push_back(*slot);
    return items;
  }

 private:
  std::mutex lock_;
  std::vector<std::optional<VaultPlanItem>> slots_;
  size_t cursor_ = 0;
};

}  // namespace bm
