#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "fs/ParallelWalk.h"
#include "platform/CloneAttributes.h"
#include "platform/Date.h"
#include "scan/ReviewProgress.h"
#include "scan/ReviewWalkResult.h"

namespace bm {

// One review walk of the home folder, with settings wide enough for both the
// duplicates and the large-and-old reviews, handed to both. Never kept.
struct ReviewHomeWalk {
  std::string home;  // as passed
  ReviewWalkResult result;
  Date started;

  // Walks `home` (1 MiB and up, packages as items, clone ids read, 6
  // workers, 400,000 candidates per worker) on the calling thread and its
  // workers. A cancelled walk is never handed out: it throws CleanerError
  // OperationCancelled; a truncated one is returned. Clone ids are read
  // through `clones`.
  static ReviewHomeWalk make(const std::string& home, double budget, const std::stop_token& stop,
                             const std::function<void(const ReviewProgress&)>& progress,
                             const UptimeClock& clock = systemUptimeClock(),
                             CloneAttributeReader& clones = CloneAttributeReader::live());

  bool operator==(const ReviewHomeWalk&) const = default;
};

}  // namespace bm
