#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Uuid.h"
#include "inventory/InventoryScope.h"
#include "platform/Date.h"

namespace bm {

enum class InventoryRefreshPauseReason { user, accessUnavailable, incompleteTraversal, interrupted };
enum class InventoryRefreshOutcome { complete, partial, cancelled, accessUnavailable };
enum class InventoryReconciliationReason {
  initialBaseline,
  eventsDropped,
  eventIDsWrapped,
  rootChanged,
  scopeChanged,
  restarted,
  periodicCheck,
  queueOverflow,
};

const char* toString(InventoryRefreshPauseReason reason);
const char* toString(InventoryReconciliationReason reason);
std::optional<InventoryRefreshPauseReason> parseInventoryRefreshPauseReason(std::string_view text);
std::optional<InventoryReconciliationReason> parseInventoryReconciliationReason(std::string_view text);

// One piece of refresh work: the pending subtrees, or the root alone for a
// full reconciliation. Only a refresh state grants leases.
class InventoryRefreshLease {
 public:
  const Uuid& id() const { return id_; }
  const InventoryScope& scope() const { return scope_; }
  const std::vector<ScanEntryID>& subtrees() const { return subtrees_; }
  bool isFullReconciliation() const { return isFullReconciliation_; }

  bool operator==(const InventoryRefreshLease& other) const;

 private:
  friend class InventoryRefreshState;
  InventoryRefreshLease(Uuid id, InventoryScope scope, std::vector<ScanEntryID> subtrees, bool isFullReconciliation)
      : id_(id),
        scope_(std::move(scope)),
        subtrees_(std::move(subtrees)),
        isFullReconciliation_(isFullReconciliation) {}

  Uuid id_;
  InventoryScope scope_;
  std::vector<ScanEntryID> subtrees_;
  bool isFullReconciliation_;
};

// The refresh bookkeeping of one scope: changed subtrees waiting for a
// lease, the one lease out, pauses, owed full reconciliations and the last
// completed generation. One owner calls it; it keeps no time of its own.
class InventoryRefreshState {
 public:
  static constexpr size_t maximumPendingSubtrees = 128;

  // Owes a full reconciliation: restarted after a restart, else
  // initialBaseline.
  InventoryRefreshState(InventoryScope scope, bool afterRestart);

  const InventoryScope& scope() const { return scope_; }
  const std::vector<ScanEntryID>& pendingSubtrees() const { return pendingSubtrees_; }
  const std::optional<InventoryRefreshLease>& activeLease() const { return activeLease_; }
  std::optional<InventoryRefreshPauseReason> pauseReason() const { return pauseReason_; }
  bool userPaused() const { return userPaused_; }
  bool requiresFullReconciliation() const { return requiresFullReconciliation_; }
  std::optional<InventoryReconciliationReason> reconciliationReason() const { return reconciliationReason_; }
  const std::optional<Uuid>& completedGeneration() const { return completedGeneration_; }
  std::optional<Date> lastCompletedAt() const { return lastCompletedAt_; }

  // A changed subtree. Throws InventoryModelError outsideScope (with the
  // path), then tooManyBytes; the state is unchanged then.
  void noteChange(const ScanEntryID& path);
  void requestFullReconciliation(InventoryReconciliationReason reason);
  // The next lease, or nothing when paused, a lease is out, or nothing is
  // owed. Without access it pauses and owes a full reconciliation.
  std::optional<InventoryRefreshLease> grantLease(bool accessAvailable);
  // Takes the active lease back; false (nothing changes) for any other.
  bool complete(const InventoryRefreshLease& lease, InventoryRefreshOutcome outcome, Date at);
  void pause();
  void markAccessUnavailable();
  void resume(bool accessAvailable);
  void changeScope(const InventoryScope& scope);
  bool isUpToDate() const;

  // The step the operations above share: adds one subtree, folding covered
  // ones; checks neither scope nor length.
  void addPendingSubtree(const ScanEntryID& path);

 private:
  void returnWork(const InventoryRefreshLease& lease);
  InventoryRefreshPauseReason pausedForAccess() const;

  InventoryScope scope_;
  std::vector<ScanEntryID> pendingSubtrees_;
  std::optional<InventoryRefreshLease> activeLease_;
  std::optional<InventoryRefreshPauseReason> pauseReason_;
  bool userPaused_ = false;
  bool requiresFullReconciliation_ = true;
  std::optional<InventoryReconciliationReason> reconciliationReason_;
  std::optional<Uuid> completedGeneration_;
  std::optional<Date> lastCompletedAt_;
};

}  // namespace bm

template <>
struct std::hash<bm::InventoryRefreshLease> {
  size_t operator()(const bm::InventoryRefreshLease& lease) const noexcept;
};
