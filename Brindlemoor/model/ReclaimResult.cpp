/*
 * Tracks what a move put in the Trash and how much of it is still there. A finished move sets the
 * totals and keeps the plan items that moved. Later, Put Back or a changed journal entry works out
 * the remainder, and both routes end in keepRemaining(), which replaces items, bytes, count and
 * the Put Back switch together. The set of last moved paths is left alone by these updates, so it
 * still describes the original move.
 */
#include "model/ReclaimResult.h"

#include "base/SaturatingAdd.h"
#include "platform/qt/NotifyOnChange.h"
#include "vault/TrashRestore.h"
#include "vault/VaultService.h"

namespace bm {

void ReclaimResult::setEntry(const Uuid& entry) {
  assignNotifying(this, reclaimEntryID_, std::optional<Uuid>(entry), &ReclaimResult::reclaimEntryIDChanged);
}

void ReclaimResult::recordMove(const VaultMoveResult& outcome, const std::vector<VaultPlanItem>& items) {
  assignNotifying(this, reclaimedBytes_, outcome.movedBytes, &ReclaimResult::reclaimedBytesChanged);
  assignNotifying(this, reclaimedFreeableBytes_, outcome.freeableBytes, &ReclaimResult::reclaimedFreeableBytesChanged);
  assignNotifying(this, reclaimedCount_, static_cast<int64_t>(outcome.movedPaths.size()),
                  &ReclaimResult::reclaimedCountChanged);
  std::vector<VaultPlanItem> movedItems;
  // The outcome names items by requested path, while the Put Back code below matches by resolved
  // path; the two must not be swapped.
  for (const VaultPlanItem& item : items)
    if (outcome.movedPaths.contains(item.requestedPath)) movedItems.push_back(item);
  assignNotifying(this, movedPlanItems_, std::move(movedItems), &ReclaimResult::movedPlanItemsChanged);
  assignNotifying(this, lastMovedPaths_, outcome.movedPaths, &ReclaimResult::lastMovedPathsChanged);
}

void ReclaimResult::setCanPutBack(bool can) {
  assignNotifying(this, canPutBack_, can, &ReclaimResult::canPutBackChanged);
}

void ReclaimResult::setFreeAfterReclaim(uint64_t bytes) {
  assignNotifying(this, freeAfterReclaim_, bytes, &ReclaimResult::freeAfterReclaimChanged);
}

void ReclaimResult::setPuttingBack(bool putting) {
  assignNotifying(this, isPuttingBack_, putting, &ReclaimResult::isPuttingBackChanged);
}

int64_t ReclaimResult::recordPutBack(const PutBackSummary& summary, const std::optional<JournalEntry>& recorded) {
  // The journal's entry takes precedence over the summary when there is one.
  if (recorded) {
    const int64_t remainingCount = followEntry(*recorded);
    // Cleared after the figures are updated, so whoever reacts to the end of Put Back reads the
    // new remainder.
    setPuttingBack(false);
    return remainingCount;
  }
  // What did not come back is still in the Trash as far as anyone here
  // knows, and is never counted as back.
  std::vector<VaultPlanItem> remainingItems;
  uint64_t remainingBytes = 0;
  int64_t remainingCount = 0;
  for (const VaultPlanItem& item : movedPlanItems_) {
    // Restored and already-back items both count as home. Of three items of 10, 20 and 30 bytes
    // with the first restored, 50 bytes and a count of 2 remain.
    if (summary.restoredPaths.contains(item.resolvedPath) || summary.alreadyBackPaths.contains(item.resolvedPath))
      continue;
    remainingItems.push_back(item);
    remainingBytes = saturatingAdd(remainingBytes, item.physicalBytes);
    ++remainingCount;
  }
  keepRemaining(std::move(remainingItems), remainingBytes, remainingCount);
  setPuttingBack(false);
  return remainingCount;
}

// Bytes and count come from the journal's items, not from the plan items, so they hold even for an
// entry that no kept plan item matches.
int64_t ReclaimResult::followEntry(const JournalEntry& recorded) {
  std::vector<VaultPlanItem> remainingItems;
  uint64_t remainingBytes = 0;
  int64_t remainingCount = 0;
  std::set<std::string> remainingPaths;
  for (const TrashedItem& item : recorded.items) {
    if (!item.inTrash()) continue;
    remainingPaths.insert(item.originalPath);
    remainingBytes = saturatingAdd(remainingBytes, item.bytes);
    ++remainingCount;
  }
  // Filters the kept plan items, so this list can only shrink until the next move is recorded.
  for (const VaultPlanItem& item : movedPlanItems_)
    if (remainingPaths.contains(item.resolvedPath)) remainingItems.push_back(item);
  keepRemaining(std::move(remainingItems), remainingBytes, remainingCount);
  return remainingCount;
}

void ReclaimResult::keepRemaining(std::vector<VaultPlanItem> remainingItems, uint64_t remainingBytes,
                                  int64_t remainingCount) {
  // Must come before the next line, which moves the items away.
  const uint64_t freeable = topmostFoldedPaths(remainingItems);
  assignNotifying(this, movedPlanItems_, std::move(remainingItems), &ReclaimResult::movedPlanItemsChanged);
  assignNotifying(this, reclaimedBytes_, remainingBytes, &ReclaimResult::reclaimedBytesChanged);
  assignNotifying(this, reclaimedCount_, remainingCount, &ReclaimResult::reclaimedCountChanged);
  assignNotifying(this, reclaimedFreeableBytes_, freeable, &ReclaimResult::reclaimedFreeableBytesChanged);
  // Put Back stays on offer while at least one item remains.
  setCanPutBack(remainingCount > 0);
}

}  // namespace bm
