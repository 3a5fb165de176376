#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "cleanup/CleanMode.h"
#include "platform/Volume.h"
#include "reviews/DuplicateModel.h"
#include "reviews/LargeOldModel.h"
#include "reviews/LastOpenedReading.h"
#include "reviews/ReviewCatalogCoverage.h"
#include "scan/ReviewHomeWalk.h"

namespace bm {

class PathPolicy;

// Turns a walk of the home folder into the large-and-old report: files and
// packages of at least `minimumBytes` outside the catalogue's locations that
// nobody opened, changed or added since the cutoff, largest first, at most
// `maximumItems`. The cheap tests come first; the reader is asked last. A
// file the reader has no record of is judged by its access time only on a
// mount of `mounts` that records reads (not "noatime"); elsewhere nothing
// tells when it was last read, and it was not opened since it was last
// changed or made, as far as anything recorded.
struct LargeOldFinder {
  LargeOldOptions options;
  ReviewCatalogCoverage coverage;
  std::shared_ptr<const LastOpenedReading> reader;
  std::stop_token stop;
  ReviewProgressHandler progress;  // optional
  std::vector<MountEntry> mounts;  // the mount table the files lie in

  // Throws CleanerError OperationCancelled (no partial report).
  LargeOldReport run(const ReviewWalkResult& walk, Date walkStarted) const;

  // The catalogue's locations are those of the home of `paths`; the
  // machine's mount table.
  static LargeOldReport findInWalk(const PathPolicy& paths, const ReviewHomeWalk& walk, DistributionMode distribution,
                                   const LargeOldOptions& options, const std::stop_token& stop,
                                   const ReviewProgressHandler& progress);
};

}  // namespace bm
