#pragma once

#include <vector>

#include "base/CleanerError.h"
#include "cleanup/CleanResult.h"
#include "cleanup/Target.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// How a stopped direct removal ends: still CleanerError OperationCancelled,
// carrying what was already removed (that stays removed).
class CacheRemovalCancelled : public CleanerError {
 public:
  explicit CacheRemovalCancelled(CleanResult removed)
      : CleanerError(Kind::OperationCancelled, "Operation cancelled"), removed_(std::move(removed)) {}
  const CleanResult& removed() const { return removed_; }

 private:
  CleanResult removed_;
};

// Deletes the chosen cache roots in place instead of moving them to the
// Trash, with the selection rules of a clean: disabled paths stay, a
// preserved root is emptied but kept, nothing protected, excluded, linked or
// on another mount is touched, and each entry is validated again just before
// its unlink. Per-root failures are errors of the result. Stopped by the
// process-wide flag or the callback: throws CacheRemovalCancelled. Nothing in
// the app calls it. "~" and the protected places are those of `paths`.
CleanResult cleanCachesInPlace(const PathPolicy& paths, const std::vector<Target>& targets, ProgressCallback& progress);

}  // namespace bm
