#pragma once

#include <optional>
#include <string>

#include "platform/Date.h"
#include "scan/OpenScanResult.h"
#include "scan/SpaceTree.h"

namespace bm {

// The space tree and the open-world findings of the same pass.
struct SpaceScanResult {
  SpaceTree tree;
  OpenScanResult openScan;

  bool operator==(const SpaceScanResult&) const = default;

  // What a scan returns when it cannot measure its root: an empty, complete
  // root node and the warning, if any.
  static SpaceScanResult empty(const std::string& rootPath, const std::optional<ScanWarning>& warning, Date start);
};

}  // namespace bm
