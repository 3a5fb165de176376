#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace bm {

// The clone identifiers met so far in one space scan (by identifier alone,
// whatever the volume), so a clone group's shared bytes are reported once.
class SharedCloneLedger {
 public:
  // True when the identifier is met for the first time.
  bool recordSighting(uint64_t cloneID) {
    std::lock_guard guard(lock_);
    return seen_.insert(cloneID).second;
  }

 private:
  std::mutex lock_;
  std::unordered_set<uint64_t> seen_;
};

}  // namespace bm
