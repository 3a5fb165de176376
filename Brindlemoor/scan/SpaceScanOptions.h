#pragma once

#include <cstdint>

#include "scan/OpenScanOptions.h"

namespace bm {

// The shape of a space tree and of the findings gathered in the same pass.
struct SpaceScanOptions {
  int64_t maxDepth = 0;           // deepest level below the root holding nodes (the root is 0)
  int64_t nodeBudget = 0;         // most nodes below the root
  uint64_t minimumNodeBytes = 0;  // smallest node kept
  int64_t maxChildren = 0;        // most children of one node
  OpenScanOptions findings{};

  bool operator==(const SpaceScanOptions&) const = default;

  // Depth 6, 3000 nodes from 1 MiB, 48 children; findings: 40 to depth 6
  // from 10 MiB, user data included. Made once, shared read-only.
  static const SpaceScanOptions& standard();
};

}  // namespace bm
