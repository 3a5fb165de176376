/*
 * Runs one bounded review walk on the calling thread and turns a cancelled walk into an exception,
 * so callers get a result only from a walk that was not stopped.
 */
#include "reviews/ReviewWalk.h"

#include "base/CleanerError.h"
#include "scan/ReviewTier.h"

namespace bm {

ReviewWalkResult walkForReview(const ReviewScope& scope, uint64_t minimumBytes, ReviewPackageHandling packages,
                               bool readsCloneIDs, double budget, const std::stop_token& stop,
                               const ReviewProgressHandler& progress) {
  ReviewTierWalker walker{.scope = scope,
                          .minimumBytes = minimumBytes,
                          .packages = packages,
                          .readsCloneIDs = readsCloneIDs,
                          .deadline = ReviewTier::deadlineAfter(budget),
                          .budget = budget,
                          .maximumWorkers = 6,
                          .maximumCandidates = 400000,
                          .stop = stop,
                          .progress = progress};
  ReviewWalkResult walk = walker.run();
  // The stop token is asked again because a stop may come after the walker last looked, when
  // `cancelled` is still false.
  if (walk.cancelled || stop.stop_requested()) throw CleanerError::operationCancelled();
  return walk;
}

}  // namespace bm
