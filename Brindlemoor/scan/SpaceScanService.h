#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "base/CleanerError.h"
#include "base/ProgressEvent.h"
#include "cleanup/CleanMode.h"
#include "cleanup/CleaningError.h"
#include "platform/CloneAttributes.h"
#include "scan/SpaceScanResult.h"

namespace bm {

class PathPolicy;

// The one door through which the scan model starts the home space scan:
// holds the folder's security-scoped access for the scan, runs the space tree scanner with the standard options and
// turns the core's errors into the ones the scan model shows.
class SpaceScanService {
 public:
  using ProgressHandler = std::function<void(const ProgressEvent&)>;

  // Security-scoped access to the scanned folder. Linux has no sandbox
  // grants: the stand-in counts starts and stops and grants nothing.
  struct FolderAccess {
    std::function<bool(const std::string& folder)> start;  // true when access was started
    std::function<void(const std::string& folder)> stop;
  };

  // Scans judged by `paths` (its home's catalogue and "~").
  explicit SpaceScanService(std::shared_ptr<const PathPolicy> paths);
  SpaceScanService(std::shared_ptr<const PathPolicy> paths, FolderAccess access);

  // Where the scans read extent maps (the machine's reader until set); it
  // outlives the scans and their pending clone figures.
  void readExtentsWith(CloneAttributeReader& clones) { clones_ = &clones; }

  // Measures `folder` within `budget` seconds; progress comes on the
  // scanner's threads. `stop` is the run's own (whoever starts a scan makes
  // a fresh stop source for it). Throws CleaningError cancelled when
  // stopped, CleaningError ioError (same message) for any other core error.
  // The clone figures may come later, from the result's pending pass.
  SpaceScanResult scan(const std::string& folder, DistributionMode distribution, double budget,
                       ProgressHandler progress, const std::stop_token& stop = {}) const;

  // Accesses the stand-in started and has not stopped yet.
  int openAccessCount() const;

  // The scan model's error for a core error: cancelled for a cancellation,
  // ioError with the same message for anything else.
  static CleaningError cleaningError(const CleanerError& error);

 private:
  std::shared_ptr<const PathPolicy> paths_;
  FolderAccess access_;
  CloneAttributeReader* clones_ = &CloneAttributeReader::live();
  std::shared_ptr<std::atomic<int>> openAccesses_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace bm
