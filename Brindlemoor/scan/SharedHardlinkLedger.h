#pragma once

#include <mutex>

#include "fs/HardlinkLedger.h"
#include "platform/FileStatus.h"

namespace bm {

// One hard-link ledger shared by the workers of a parallel walk, so a
// multiply-linked file counts once, whichever worker meets it first.
class SharedHardlinkLedger {
 public:
  // True for a file with fewer than two links and for the first sighting of
  // a multiply-linked one.
  bool recordSighting(const FileStatus& metadata) {
    // Most files have one link: they never wait for the lock.
    if (metadata.linkCount < 2) return true;
    std::lock_guard guard(lock_);
    return ledger_.recordSighting(metadata);
  }

 private:
  std::mutex lock_;
  HardlinkLedger ledger_;
};

}  // namespace bm
