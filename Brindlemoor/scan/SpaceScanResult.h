#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Date.h"
#include "scan/OpenScanResult.h"
#include "scan/SpaceTree.h"

namespace bm {

class SharedExtentsPass;

// The space tree and the open-world findings of the same pass.
struct SpaceScanResult {
  SpaceTree tree;
  OpenScanResult openScan;
  // Set when the scan left its clone figures to come later: what the pass
  // finds adds to openScan.cloneSharedBytes. Until then that figure counts
  // every shared byte in full.
  std::shared_ptr<SharedExtentsPass> pendingCloneFigures;

  bool operator==(const SpaceScanResult&) const = default;

  // What a scan returns when it cannot measure its root: an empty, complete
  // root node and the warning, if any.
  static SpaceScanResult empty(const std::string& rootPath, const std::optional<ScanWarning>& warning, Date start);
};

}  // namespace bm
