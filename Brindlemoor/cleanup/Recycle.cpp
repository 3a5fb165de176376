/*
 * Sends paths to a Trash and folds the per-item outcomes into one, so successes and failures can
 * stand side by side.
 */
#include "cleanup/Recycle.h"

#include "platform/Trash.h"

namespace bm {

RecycleOutcome recycleURLs(const std::vector<std::string>& paths) {
  return recycleURLs(paths, Trash::system());
}

RecycleOutcome recycleURLs(const std::vector<std::string>& paths, Trash& trash) {
  RecycleOutcome outcome;
  if (paths.empty()) return outcome;
  for (const TrashMoveOutcome& item : trash.trashItems(paths)) {
    if (item.trashedPath) outcome.moved.emplace(item.originalPath, *item.trashedPath);
    // Failures are joined in order: "a" then "b" gives "a; b".
    if (item.error) outcome.error = outcome.error ? *outcome.error + "; " + *item.error : *item.error;
  }
  return outcome;
}

}  // namespace bm
