#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <unordered_set>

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
    Shard& shard = shards_[shardOf(metadata.inode)];
    std::lock_guard guard(shard.lock);
    return shard.seen.insert(key).second;
  }

 private:
  static constexpr size_t kShards = 64;
  static size_t shardOf(uint64_t inode) { return static_cast<size_t>((inode * 0x9E3779B97F4A7C15ull) >> 58); }

  // Each on its own cache line, so neighbouring locks do not slow each other.
  struct alignas(64) Shard {
    std::mutex lock;
    std::unordered_set<HardlinkLedger::Key, HardlinkLedger::KeyHash> seen;
  };
  std::array<Shard, kShards> shards_;
};

}  // namespace bm
