/*
 * Sends a batch of paths or identity-checked requests to a Trash and folds the per-item outcomes
 * into one RecycleOutcome, with an empty batch returning before that Trash is asked to move
 * anything.
 */
#include "vault/Recycle.h"

#include "platform/Trash.h"

namespace bm {

RecycleOutcome recycleURLs(const std::vector<std::string>& paths) {
  return recycleURLs(paths, Trash::system());
}

namespace {

RecycleOutcome gathered(const std::vector<TrashMoveOutcome>& items) {
  RecycleOutcome outcome;
  for (const TrashMoveOutcome& item : items) {
    // Should an original path come twice, emplace keeps the first landing place.
    if (item.trashedPath) outcome.moved.emplace(item.originalPath, *item.trashedPath);
    // Errors join in item order: "a", then "b", gives "a; b".
    if (item.error) outcome.error = outcome.error ? *outcome.error + "; " + *item.error : *item.error;
    if (item.refusal) outcome.refused.emplace(item.originalPath, *item.refusal);
  }
  return outcome;
}

}  // namespace

RecycleOutcome recycleURLs(const std::vector<std::string>& paths, Trash& trash) {
  if (paths.empty()) return {};
  return gathered(trash.trashItems(paths));
}

RecycleOutcome recycleCheckedItems(const std::vector<TrashRequest>& items) {
  return recycleCheckedItems(items, Trash::system());
}

RecycleOutcome recycleCheckedItems(const std::vector<TrashRequest>& items, Trash& trash) {
  if (items.empty()) return {};
  return gathered(trash.trashItems(items));
}

}  // namespace bm
