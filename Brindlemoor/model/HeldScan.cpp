/*
 * Fakes how a scan ends: one function returns a scan that sends its reports and then blocks until
 * stopped, the other edits a finished result so it reads as cut short.
 */
#include "model/HeldScan.h"

#include <condition_variable>
#include <mutex>

#include "cleanup/CleaningError.h"
#include "scan/SpaceTreeScanner.h"

namespace bm {

ScanModel::ScanFolder heldScan(std::vector<ProgressEvent> reports) {
  return [reports = std::move(reports)](const std::string&, DistributionMode, double,
                                        SpaceScanService::ProgressHandler progress,
                                        const std::stop_token& stop) -> SpaceScanResult {
    for (const ProgressEvent& report : reports) progress(report);
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    // The predicate is never true, so a spurious wakeup goes back to waiting and only a stop
    // request ends it.
    stopped.wait(lock, stop, [] { return false; });
    throw CleaningError::cancelled();
  };
}

void endAtTimeLimit(SpaceScanResult& result) {
  const ScanWarning limit = ScanWarning::timeLimit();
  // The scan and its tree each keep their own warning list.
  result.openScan.warnings.push_back(limit);
  result.tree.warnings.push_back(limit);
  result.tree.isTruncated = true;
  // The walk stopped inside the home folder: not all of it was measured.
  result.tree.root.isComplete = false;
  result.tree.root.stoppedEarly = true;
}

}  // namespace bm
