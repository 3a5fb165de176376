#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/Finding.h"
#include "scan/ScanWarning.h"
#include "vault/MeasuredWalk.h"

namespace bm {

struct OpenScanResult {
  uint64_t totalPhysicalBytes = 0;
  uint64_t cloneSharedBytes = 0;  // only the space tree scan fills it
  std::vector<Finding> topFindings;
  // What lay below each folder among the findings, as the vault's walk of
  // it would meet it (only the space tree scan fills it).
  MeasuredFolders folderWalks;
  uint64_t scannedNodeCount = 0;
  std::vector<ScanWarning> warnings;  // each once, in order of first appearance
  uint64_t durationMs = 0;

  bool operator==(const OpenScanResult&) const = default;
};

}  // namespace bm
