#pragma once

#include <stop_token>

#include "reviews/DuplicateModel.h"
#include "scan/ReviewTierWalker.h"

namespace bm {

// A fresh bounded walk of a review's own (6 workers, 400,000 candidates),
// within `budget` seconds from now. Throws CleanerError OperationCancelled
// when the walk was cancelled or `stop` says so after it.
ReviewWalkResult walkForReview(const ReviewScope& scope, uint64_t minimumBytes, ReviewPackageHandling packages,
                               bool readsCloneIDs, double budget, const std::stop_token& stop,
                               const ReviewProgressHandler& progress);

}  // namespace bm
