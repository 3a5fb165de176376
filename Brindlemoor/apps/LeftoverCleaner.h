#pragma once

#include <string>
#include <vector>

#include "apps/LeftoverModel.h"
#include "base/CleanerError.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// How a stopped leftover clean ends: still CleanerError OperationCancelled,
// carrying what was already removed (that stays removed).
class LeftoverCleanCancelled : public CleanerError {
 public:
  explicit LeftoverCleanCancelled(LeftoverCleanResult removed)
      : CleanerError(Kind::OperationCancelled, "Operation cancelled"), removed_(std::move(removed)) {}
  const LeftoverCleanResult& removed() const { return removed_; }

 private:
  LeftoverCleanResult removed_;
};

// Deletes the selected leftovers of one app in place (no Trash, no journal)
// and keeps every unselected one, also inside a selected folder; never a
// read-only extra, judged against `paths`. Nothing in the app calls it: what a user starts goes to
// the Trash. Throws SafetyViolation before deleting anything when an
// unselected path is invalid, and LeftoverCleanCancelled when stopped.
LeftoverCleanResult cleanLeftoverPaths(const std::vector<Leftover>& leftovers, const PathPolicy& paths,
                                       ProgressCallback& progress);

}  // namespace bm
