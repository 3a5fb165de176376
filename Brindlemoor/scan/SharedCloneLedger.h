#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "fs/ExtentLedger.h"

namespace bm {

// The clone identifiers and shared extents met so far in one space scan,
// so shared bytes are reported once.
class SharedCloneLedger {
 public:
  // True when the identifier is met for the first time (by identifier
  // alone, whatever the volume).
  bool recordSighting(uint64_t cloneID) {
    std::lock_guard guard(lock_);
    return seen_.insert(cloneID).second;
  }

  // The shared ranges of one file, met once per file.
  void recordExtents(uint64_t device, uint64_t inode, const std::vector<SharedExtent>& extents) {
    std::lock_guard guard(lock_);
    for (const SharedExtent& extent : extents)
      references_.push_back(ExtentReference{device, inode, extent.physical, extent.length});
  }

  // A device whose files may share extents with files the scan cannot see.
  void recordUnseen(uint64_t device) {
    std::lock_guard guard(lock_);
    unseen_.insert(device);
  }

  // What was met, once every worker is done.
  std::vector<ExtentReference> takeReferences() {
    std::lock_guard guard(lock_);
    return std::move(references_);
  }
  std::vector<uint64_t> unseenDevices() {
    std::lock_guard guard(lock_);
    return {unseen_.begin(), unseen_.end()};
  }

 private:
  std::mutex lock_;
  std::unordered_set<uint64_t> seen_;
  std::vector<ExtentReference> references_;
  std::unordered_set<uint64_t> unseen_;
};

}  // namespace bm
