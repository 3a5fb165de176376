#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/Finding.h"
#include "scan/ScanWarning.h"

namespace bm {

struct OpenScanResult {
  uint64_t totalPhysicalBytes = 0;
  uint64_t cloneSharedBytes = 0;  // only the space tree scan fills it
  std::vector<Finding> topFindings;
  uint64_t scannedNodeCount = 0;
  std::vector<ScanWarning> warnings;  // each once, in order of first appearance
  uint64_t durationMs = 0;

  bool operator==(const OpenScanResult&) const = default;
};

}  // namespace bm
