#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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

  std::unordered_map<Key, uint64_t, KeyHash> sightings;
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
