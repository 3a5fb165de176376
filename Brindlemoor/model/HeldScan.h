#pragma once

#include <vector>

#include "base/ProgressEvent.h"
#include "model/ScanModel.h"

namespace bm {

// A stand-in for the space scan, for tours and tests: it sends `reports` from
// its own thread, then runs until it is stopped and ends as a stopped scan
// does, so a running scan can be shown and stopped without touching a disk.
ScanModel::ScanFolder heldScan(std::vector<ProgressEvent> reports);

// Makes `result` what a walk that ran into its time limit returns: the tree
// marked truncated and its root not wholly measured, with the scanner's
// warning.
void endAtTimeLimit(SpaceScanResult& result);

}  // namespace bm
