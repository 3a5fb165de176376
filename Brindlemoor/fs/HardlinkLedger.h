#pragma once

#include <cstdint>
#include <unordered_map>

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

  bool operator==(const HardlinkLedger&) const = default;
};

}  // namespace bm
