#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/CloneAttributes.h"

namespace bm {

// What one regular file holds: identity, links, allocated bytes, the bytes
// only it owns, and its clone group when the file system reports one.
struct CloneAttributes {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t linkCount = 1;
  uint64_t allocatedBytes = 0;
  uint64_t privateBytes = 0;        // 0 ... allocatedBytes
  std::optional<uint64_t> cloneID;  // absent without clone information
  uint32_t cloneRefCount = 1;       // 1 when cloneID is absent
  // The physical ranges the file system flags as shared (reflinks).
  std::vector<SharedExtent> sharedExtents = {};
  bool operator==(const CloneAttributes&) const = default;
};

}  // namespace bm
