#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "fs/HardlinkLedger.h"
#include "platform/FileStatus.h"

namespace bm {

// One hard-link ledger shared by the workers of a parallel walk, so a
// multiply-linked file counts once, whichever worker meets it first. Split
// by inode into shards of their own lock, so workers meeting many links at
// once seldom wait for each other. A tree of nothing but links sends every
// file here: each shard keeps its keys in one open-addressed table, so a
// sighting allocates nothing and mostly touches one slot.
class SharedHardlinkLedger {
 public:
  // True for a file with fewer than two links and for the first sighting of
  // a multiply-linked one.
  bool recordSighting(const FileStatus& metadata) {
    // Most files have one link: they never wait for a lock.
    if (metadata.linkCount < 2) return true;
    const HardlinkLedger::Key key{metadata.device, metadata.inode};
    const uint64_t hash = mixed(key);
    Shard& shard = shards_[static_cast<size_t>(hash >> kShardShift)];
    std::lock_guard guard(shard.lock);
    return shard.keys.insert(key, hash);
  }

 private:
  static constexpr size_t kShards = 256;
  static constexpr int kShardShift = 56;  // the hash's top 8 bits pick the shard, its low bits the slot

  // Every bit of the key reaches every bit of the hash (the 64-bit
  // finaliser of MurmurHash3), so neither shards nor slots crowd together.
  static uint64_t mixed(const HardlinkLedger::Key& key) {
    uint64_t h = key.inode ^ (key.device * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
  }

  // Keys in a table of a power-of-two size, at most 3/4 full, probed
  // linearly. A free slot holds the one key no file has in practice; should
  // a file have it after all, it is remembered aside.
  class KeySet {
   public:
    // True when the key was not in the set yet.
    bool insert(const HardlinkLedger::Key& key, uint64_t hash) {
      if (key == kFree) return !std::exchange(holdsFree_, true);
      if ((count_ + 1) * 4 > slots_.size() * 3) grow();
      return place(key, hash);
    }

   private:
    static constexpr HardlinkLedger::Key kFree{UINT64_MAX, UINT64_MAX};

    bool place(const HardlinkLedger::Key& key, uint64_t hash) {
      const size_t mask = slots_.size() - 1;
      for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
        HardlinkLedger::Key& slot = slots_[at];
        if (slot == key) return false;
        if (slot == kFree) {
          slot = key;
          ++count_;
          return true;
        }
      }
    }

    void grow() {
      std::vector<HardlinkLedger::Key> old(slots_.empty() ? 16 : slots_.size() * 2, kFree);
      old.swap(slots_);
      count_ = 0;
      for (const HardlinkLedger::Key& key : old)
        if (key != kFree) place(key, mixed(key));
    }

    std::vector<HardlinkLedger::Key> slots_;
    size_t count_ = 0;
    bool holdsFree_ = false;
  };

  // Each on its own cache line, so neighbouring locks do not slow each other.
  struct alignas(64) Shard {
    std::mutex lock;
    KeySet keys;
  };
  std::array<Shard, kShards> shards_;
};

}  // namespace bm
