/*
 * Each scan call wraps the progress handler and stop token in one callback, starts folder access
 * and sets up a new scanner. The access is given back whether the scanner returns or throws. A
 * CleanerError leaves as a CleaningError, while other exceptions pass through unchanged.
 */
#include "scan/SpaceScanService.h"

#include "base/ProgressCallback.h"
#include "scan/SpaceTreeScanner.h"

namespace bm {

SpaceScanService::SpaceScanService(std::shared_ptr<const PathPolicy> paths) : paths_(std::move(paths)) {
  // The lambdas share ownership of the counter instead of capturing this, so copies of access_
  // stay valid without the service.
  access_.start = [count = openAccesses_](const std::string&) {
    ++*count;
    return true;
  };
  access_.stop = [count = openAccesses_](const std::string&) { --*count; };
}

SpaceScanService::SpaceScanService(std::shared_ptr<const PathPolicy> paths, FolderAccess access)
    : paths_(std::move(paths)), access_(std::move(access)) {}

CleaningError SpaceScanService::cleaningError(const CleanerError& error) {
  if (error.isCancellation()) return CleaningError::cancelled();
  return CleaningError::ioError(error.message());
}

// Stays 0 when the caller supplied its own FolderAccess, since only the default callbacks touch
// this counter.
int SpaceScanService::openAccessCount() const {
  return openAccesses_->load();
}

SpaceScanResult SpaceScanService::scan(const std::string& folder, DistributionMode distribution, double budget,
                                       ProgressHandler progress, const std::stop_token& stop) const {
  auto callback = std::make_shared<ClosureProgressCallback>(std::move(progress), stop);

  const bool accessing = access_.start && access_.start(folder);
  // Stops only an access that was started: with an empty start, or one returning false, stop is
  // not called.
  struct Release {
    const FolderAccess& access;
    const std::string& folder;
    bool active;
    ~Release() {
      if (active && access.stop) access.stop(folder);
    }
  } release{access_, folder, accessing};

  SpaceTreeScanner scanner;
  scanner.paths = paths_;
  scanner.distribution = distribution;
  scanner.options = SpaceScanOptions::standard();
  scanner.callback = std::move(callback);
  scanner.budget = budget;
  scanner.streamMinimumBytes = 536'870'912;
  scanner.deferCloneFigures = true;  // the tree is shown while extent maps are read
  scanner.clones = clones_;
  try {
    return scanner.scan(folder);
  } catch (const CleanerError& error) {
    throw cleaningError(error);
  }
}

}  // namespace bm
