/*
 * Runs a scan from start to end: the roots are checked, split, walked and merged one after
 * another, and findings are made once from the sum. One deadline covers all roots; reaching it
 * keeps what was counted so far and adds a warning, while cancellation throws and gives no result.
 * Within a root, each worker fills a partial of its own and shares only the queue, the hard link
 * ledger and the handed-out folders, so counting needs no lock on the totals.
 */
#include <algorithm>
#include <limits>
#include <mutex>

#include "base/CleanerError.h"
#include "cleanup/Catalog.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "fs/WorkQueue.h"
#include "platform/Date.h"
#include "scan/OpenWorldScanner.h"
#include "scan/ScanProgress.h"

namespace bm {
namespace {

constexpr int kMostWorkers = 8;

}  // namespace

// Needs `paths` to be set. A root that cannot be read leaves a warning and the next one is tried.
OpenScanResult OpenWorldScanner::scan(const std::vector<std::string>& roots) const {
  const Date startDate = Date::now();
  // The deadline follows this clock, while the reported duration comes from the Date above.
  const uint64_t start = clock();
  const uint64_t budgetNs = budgetNanoseconds(budget);
  const CatalogIndex index = CatalogIndex::build(*paths, catalogTargets(distribution));
  // Each folder on a worker's stack stays open while its subfolders are walked, so deep trees and
  // several workers need many descriptors at once.
  raiseOpenFileLimit();

  ScanPartial accumulated;
  const uint64_t deadline = deadlineFrom(start, budgetNs);
  for (const std::string& root : roots) {
    if (isCancelled()) throw CleanerError::operationCancelled();
    // If the first root uses up the budget, the second is not started, but the findings of the
    // first are still returned.
    if (clock() >= deadline) {
      accumulated.warnings.push_back(ScanWarning::timeLimit());
      break;
    }
    std::string path;
    try {
      path = paths->normalizeUserPath(root);
    } catch (const std::exception& error) {
      // Names the root as it was given, since no normalized path exists yet.
      accumulated.warnings.push_back(ScanWarning::cannotRead(root, error.what()));
      continue;
    }
    try {
      std::optional<OpenedParent> parent = CoreFileSystem::openParent(path);
      if (!parent) continue;
      std::optional<FileStatus> status = CoreFileSystem::statEntry(parent->fd.get(), parent->name, path);
      // A root that is missing or is itself a link is passed over without a warning.
      if (!status || status->isSymlink()) continue;
    } catch (const std::exception& error) {
      accumulated.warnings.push_back(ScanWarning::cannotRead(path, error.what()));
      continue;
    }
    report(makeScanningProgress(path, 0));

    TopLevel top;
    try {
      top = enumerateTopLevel(path);
    } catch (const CleanerError& error) {
      // A read broken off by a stop may surface as some other error, so the cancelled state is
      // asked as well before the error becomes a mere warning.
      if (error.isCancellation() || isCancelled()) throw CleanerError::operationCancelled();
      accumulated.warnings.push_back(ScanWarning::cannotRead(path, error.what()));
      continue;
    }
    for (const std::string& other : top.otherDevicePaths) accumulated.warnings.push_back(ScanWarning::otherDisk(other));
    accumulated.nodeCount += top.entriesWithoutItem;
    accumulated.merge(runParallel(top.items, path, deadline));
  }
  // Needed for a stop during a last root that was skipped, where runParallel made no check.
  if (isCancelled()) throw CleanerError::operationCancelled();

  OpenScanResult result;
  result.topFindings = makeFindings(accumulated.topFiles, accumulated.directoryTotals, index);
  report(makeCompletionProgress(Phase::scanning, accumulated.totalBytes));
  result.totalPhysicalBytes = accumulated.totalBytes;
  result.cloneSharedBytes = 0;
  result.scannedNodeCount = accumulated.nodeCount;
  // Several workers can each report the time limit; the repeats collapse here.
  result.warnings = orderedUnique(accumulated.warnings);
  const double elapsedMs = Date::now().secondsSince(startDate) * 1000;
  // The system date can be set back during a scan. A negative value must not reach the cast, whose
  // result would be undefined.
  result.durationMs = elapsedMs > 0 ? static_cast<uint64_t>(elapsedMs) : 0;
  return result;
}

ScanPartial OpenWorldScanner::runParallel(const std::vector<WorkItem>& items, const std::string& /*root*/,
                                          uint64_t deadline) const {
  WorkQueue queue(items.size());
  std::mutex resultsLock;
  std::vector<ScanPartial> finished;
  // Not bounded by the items: work sharing feeds every worker, so a root
  // holding one very large folder is walked by all of them.
  const int workers = walkWorkerCount(kMostWorkers, processors, std::numeric_limits<size_t>::max());
  // Shared by all workers of this call, so a file with several names adds its bytes only for the
  // worker that records it first.
  SharedHardlinkLedger hardlinks;
  WorkSharing<OpenFolderTask> sharing(workers, handout);

  auto runWorker = [&](int) {
    ScanPartial partial;
    WorkerState state;
    state.deadline = deadline;
    state.hardlinks = &hardlinks;
    state.sharing = &sharing;
    while (true) {
      if (!state.stopped && isCancelled()) state.stopped = true;
      if (!state.stopped) {
        // Planned items come before handed-out folders; a worker turns to the latter once the
        // queue is empty or it has stopped.
        if (std::optional<size_t> index = queue.next()) {
          walkItem(items[*index], partial, state);
          continue;
        }
      }
      // Stopped workers still take handed-out folders, to drop them.
      std::optional<OpenFolderTask> task = sharing.take(state.stopped);
      if (!task) break;
      walkTask(std::move(*task), partial, state);
    }
    if (state.timeLimitHit) partial.warnings.push_back(ScanWarning::timeLimit());
    // The lock covers only this append, as the partial was private to the worker until now.
    std::lock_guard<std::mutex> guard(resultsLock);
    finished.push_back(std::move(partial));
  };
  // Must not return before the workers have ended: they refer to the locals above, and `finished`
  // is read below without the lock.
  runSharingWorkers(workers, sharing, runWorker);
  if (isCancelled()) throw CleanerError::operationCancelled();

  // Merging into the partial with the most folder totals inserts the fewest.
  std::stable_sort(finished.begin(), finished.end(), [](const ScanPartial& a, const ScanPartial& b) {
    return a.directoryTotals.size() > b.directoryTotals.size();
  });
  if (finished.empty()) return ScanPartial{};
  ScanPartial result = std::move(finished.front());
  for (size_t i = 1; i < finished.size(); ++i) result.merge(std::move(finished[i]));
  return result;
}

OpenScanResult runOpenWorldScan(std::shared_ptr<const PathPolicy> paths, const std::vector<std::string>& roots,
                                DistributionMode distribution, const OpenScanOptions& options,
                                std::shared_ptr<ProgressCallback> callback) {
  // Members not set here, such as the clock and the processor count, keep their defaults.
  OpenWorldScanner scanner;
  scanner.paths = std::move(paths);
  scanner.distribution = distribution;
  scanner.options = options;
  scanner.callback = std::move(callback);
  scanner.budget = 30.0;
  scanner.streamMinimumBytes = 536870912;
  return scanner.scan(roots);
}

}  // namespace bm
