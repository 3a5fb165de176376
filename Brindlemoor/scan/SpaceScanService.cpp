#include "scan/SpaceScanService.h"

#include "base/ProgressCallback.h"
#include "scan/SpaceTreeScanner.h"

namespace bm {

SpaceScanService::SpaceScanService(CancellationFlagRef flag) : cancellationFlag_(std::move(flag)) {
  access_.start = [count = openAccesses_](const std::string&) {
    ++*count;
    return true;
  };
  access_.stop = [count = openAccesses_](const std::string&) { --*count; };
}

SpaceScanService::SpaceScanService(CancellationFlagRef flag, FolderAccess access)
    : cancellationFlag_(std::move(flag)), access_(std::move(access)) {}

CleaningError SpaceScanService::cleaningError(const CleanerError& error) {
  if (error.isCancellation()) return CleaningError::cancelled();
  return CleaningError::ioError(error.message());
}

int SpaceScanService::openAccessCount() const {
  return openAccesses_->load();
}

SpaceScanResult SpaceScanService::scan(const std::string& folder, DistributionMode distribution, double budget,
                                       ProgressHandler progress) const {
  // A stop asked for an earlier scan does not end this one.
  cancellationFlag_->reset();
  auto callback = std::make_shared<ClosureProgressCallback>(
      [handler = std::move(progress)](const ProgressEvent& event) {
        if (handler) handler(event);
      },
      [flag = cancellationFlag_] { return flag->isCancelled(); });

  const bool accessing = access_.start && access_.start(folder);
  struct Release {
    const FolderAccess& access;
    const std::string& folder;
    bool active;
    ~Release() {
      if (active && access.stop) access.stop(folder);
    }
  } release{access_, folder, accessing};

  SpaceTreeScanner scanner;
  scanner.distribution = distribution;
  scanner.options = SpaceScanOptions::standard();
  scanner.callback = std::move(callback);
  scanner.budget = budget;
  scanner.streamMinimumBytes = 536'870'912;
  try {
    return scanner.scan(folder);
  } catch (const CleanerError& error) {
    throw cleaningError(error);
  }
}

}  // namespace bm
