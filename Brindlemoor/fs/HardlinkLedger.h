#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/FileStatus.h"

namespace bm {

// Which multiply-linked files a measurement has already counted, so each is
// counted once; and how many entries the footprint walks visited with it.
struct HardlinkLedger {
  struct Key {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const noexcept {
      return static_cast<size_t>(key.inode * 0x9E3779B97F4A7C15ull ^ (key.device + (key.device << 17)));
    }
  };

  // Sighting counts per file in one open-addressed table of a power-of-two
  // size, at most 3/4 full, probed linearly: a tree of nothing but links
  // sends every file here, and a sighting allocates nothing and mostly
  // touches one slot.
  class Counts {
   public:
    // The key's count after one more sighting. `hash` is mixed(key).
    uint64_t add(const Key& key) { return add(key, mixed(key)); }
    uint64_t add(const Key& key, uint64_t hash);
    // 0 for a key never seen.
    uint64_t of(const Key& key) const;
    // Sets the key's count; 0 forgets the key.
    void set(const Key& key, uint64_t count);
    size_t size() const { return used_; }
    // The same keys with the same counts, whatever the table's layout.
    bool operator==(const Counts& other) const;

    // Every bit of the key reaches every bit of the hash (the 64-bit
    // finaliser of MurmurHash3), so neither slots nor shards of a shared
    // ledger crowd together.
    static uint64_t mixed(const Key& key) {
      uint64_t h = key.inode ^ (key.device * 0xC2B2AE3D27D4EB4Full);
      h ^= h >> 33;
      h *= 0xFF51AFD7ED558CCDull;
      h ^= h >> 33;
      h *= 0xC4CEB9FE1A85EC53ull;
      h ^= h >> 33;
      return h;
    }

   private:
    struct Slot {
      Key key;
      uint64_t count = 0;  // 0: a free slot
    };
    // The key's slot, or the free slot where it would go.
    size_t find(const Key& key, uint64_t hash) const;
    void grow();
    void eraseAt(size_t at);

    std::vector<Slot> slots_;
    size_t used_ = 0;
  };

  Counts sightings;
  uint64_t visited = 0;

  // True for a file with fewer than two links or at the first sighting of a
  // multiply-linked one; false at every later sighting.
  bool recordSighting(const FileStatus& metadata);
  // Counts one more sighting of the key and returns the new count.
  uint64_t countSighting(const Key& key);

  // An optional undo journal, so a planner can try a measurement on the
  // ledger and take it back without copying the whole ledger each time.
  // While a journal is active every sighting records the count it replaced.
  struct Checkpoint {
    size_t journalSize = 0;
    uint64_t visited = 0;
  };
  // Starts the journal when none is active. A checkpoint stays valid until
  // commit(); checkpoints nest.
  Checkpoint checkpoint();
  // Restores every count touched since the checkpoint, and `visited`.
  void rollback(const Checkpoint& point);
  // Keeps the counts as they are and drops the journal.
  void commit();

  // The counts and `visited`; the journal takes no part.
  bool operator==(const HardlinkLedger& other) const {
    return sightings == other.sightings && visited == other.visited;
  }

 private:
  struct Undo {
    Key key;
    uint64_t previous = 0;  // 0: the key was absent
  };
  bool journaling_ = false;
  std::vector<Undo> journal_;
};

}  // namespace bm
