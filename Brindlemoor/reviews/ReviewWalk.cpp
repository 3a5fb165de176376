#include "reviews/ReviewWalk.h"

#include "base/CleanerError.h"
#include "scan/ReviewTier.h"

namespace bm {

ReviewWalkResult walkForReview(const ReviewScope& scope, uint64_t minimumBytes, ReviewPackageHandling packages,
                               bool readsCloneIDs, double budget, const ReviewCancelTest& cancelled,
                               const ReviewProgressHandler& progress) {
  ReviewTierWalker walker{.scope = scope,
                          .minimumBytes = minimumBytes,
                          .packages = packages,
                          .readsCloneIDs = readsCloneIDs,
                          .deadline = ReviewTier::deadlineAfter(budget),
                          .budget = budget,
                          .maximumWorkers = 6,
                          .maximumCandidates = 400000,
                          .cancelled = cancelled,
                          .progress = progress};
  ReviewWalkResult walk = walker.run();
  if (walk.cancelled || (cancelled && cancelled())) throw CleanerError::operationCancelled();
  return walk;
}

}  // namespace bm
