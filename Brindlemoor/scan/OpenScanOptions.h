#pragma once

#include <cstdint>

namespace bm {

// What one open-world scan keeps. No defaults: whoever starts a scan passes
// all four.
struct OpenScanOptions {
  uint32_t topN;          // most findings; 0 counts as 1
  uint32_t maxTreeDepth;  // deepest folder level with a recorded total (root 0)
  uint64_t minNodeBytes;  // smallest candidate file and listed folder total
  bool includeUserData;   // carried for the caller; the scan does not consult it

  // The ranking limit: topN, at least 1.
  uint32_t limit() const { return topN == 0 ? 1 : topN; }

  bool operator==(const OpenScanOptions&) const = default;
};

}  // namespace bm
