/*
 * Builds the result for a root that could not be measured, with the same warnings and duration in
 * the tree and the findings.
 */
#include "scan/SpaceScanResult.h"

#include <cmath>

namespace bm {

SpaceScanResult SpaceScanResult::empty(const std::string& rootPath, const std::optional<ScanWarning>& warning,
                                       Date start) {
  SpaceScanResult result;
  SpaceNode& root = result.tree.root;
  root.name = SpaceNode::nameForPath(rootPath);
  root.path = rootPath;
  root.kind = SpaceNode::Kind::directory;
  root.isComplete = true;
  if (warning) result.tree.warnings.push_back(*warning);
  // Cut to whole milliseconds; a start later than now gives a negative span, which becomes 0
  // because it cannot be cast to unsigned.
  double elapsed = Date::now().secondsSince(start) * 1000.0;
  result.tree.durationMs = elapsed > 0 ? static_cast<uint64_t>(std::floor(elapsed)) : 0;
  result.openScan.warnings = result.tree.warnings;
  result.openScan.durationMs = result.tree.durationMs;
  return result;
}

}  // namespace bm
