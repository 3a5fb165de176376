#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "fs/HardlinkLedger.h"
#include "platform/FileStatus.h"

namespace bm {

// One hard-link ledger shared by the workers of a parallel walk, so a
// multiply-linked file counts once, whichever worker meets it first. Split
// by inode into shards of their own lock, so workers meeting many links at
// once seldom wait for each other.
class SharedHardlinkLedger {
 public:
  // True for a file with fewer than two links and for the first sighting of
  // a multiply-linked one.
  bool recordSighting(const FileStatus& metadata) {
    // Most files have one link: they never wait for a lock.
    if (metadata.linkCount < 2) return true;
    const HardlinkLedger::Key key{metadata.device, metadata.inode};
    const uint64_t hash = HardlinkLedger::Counts::mixed(key);
    Shard& shard = shards_[static_cast<size_t>(hash >> kShardShift)];
    std::lock_guard guard(shard.lock);
    return shard.keys.add(key, hash) == 1;
  }

 private:
  static constexpr size_t kShards = 256;
  static constexpr int kShardShift = 56;  // the hash's top 8 bits pick the shard, its low bits the slot

  // Each on its own cache line, so neighbouring locks do not slow each other.
  struct alignas(64) Shard {
    std::mutex lock;
    HardlinkLedger::Counts keys;
  };
  std::array<Shard, kShards> shards_;
};

}  // namespace bm
