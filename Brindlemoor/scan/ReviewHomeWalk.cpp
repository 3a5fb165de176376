/*
 * Walks a home folder once with fixed settings and returns the result together with the home and
 * the start time. A cancelled walk throws instead of returning what it had.
 */
#include "scan/ReviewHomeWalk.h"

#include "base/CleanerError.h"
#include "scan/ReviewTier.h"
#include "scan/ReviewTierWalker.h"

namespace bm {

ReviewHomeWalk ReviewHomeWalk::make(const std::string& home, double budget, const std::stop_token& stop,
                                    const std::function<void(const ReviewProgress&)>& progress,
                                    const UptimeClock& clock, CloneAttributeReader& clones) {
  // Taken before the walk, so no file was read earlier than this time.
  const Date started = Date::now();
  // The walker holds only a pointer to `clones`, which must live until run() returns. The smallest
  // size, 1048576 bytes, is 1 MiB.
  ReviewTierWalker walker{.scope = ReviewScope::home(home),
                          .minimumBytes = 1048576,
                          .packages = ReviewPackageHandling::asItems,
                          .readsCloneIDs = true,
                          .deadline = ReviewTier::deadlineAfter(budget, clock),
                          .budget = budget,
                          .maximumWorkers = 6,
                          .maximumCandidates = 400000,
                          .stop = stop,
                          .progress = progress,
                          .clock = clock,
                          .clones = &clones};
  ReviewWalkResult result = walker.run();
  // Asks the token too, as a stop may arrive after the walker last looked.
  if (result.cancelled || stop.stop_requested()) throw CleanerError::operationCancelled();
  return ReviewHomeWalk{home, std::move(result), started};
}

}  // namespace bm
