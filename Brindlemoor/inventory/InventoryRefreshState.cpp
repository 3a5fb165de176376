#include "inventory/InventoryRefreshState.h"

#include <algorithm>
#include <cmath>

#include "inventory/HashMix.h"
#include "inventory/InventoryModelError.h"
#include "inventory/PathText.h"
#include "inventory/RawValues.h"

namespace bm {
namespace {

constexpr RawValues<InventoryRefreshPauseReason, 4> kPauseNames{
    {"user", "accessUnavailable", "incompleteTraversal", "interrupted"}};
constexpr RawValues<InventoryReconciliationReason, 8> kReconciliationNames{
    {"initialBaseline", "eventsDropped", "eventIDsWrapped", "rootChanged", "scopeChanged", "restarted", "periodicCheck",
     "queueOverflow"}};

bool covers(const ScanEntryID& subtree, const ScanEntryID& path) {
  return path == subtree || liesBelow(path.orderKey(), subtree.orderKey());
}

}  // namespace

const char* toString(InventoryRefreshPauseReason reason) {
  return kPauseNames.of(reason);
}

const char* toString(InventoryReconciliationReason reason) {
  return kReconciliationNames.of(reason);
}

std::optional<InventoryRefreshPauseReason> parseInventoryRefreshPauseReason(std::string_view text) {
  return kPauseNames.parse(text);
}

std::optional<InventoryReconciliationReason> parseInventoryReconciliationReason(std::string_view text) {
  return kReconciliationNames.parse(text);
}

bool InventoryRefreshLease::operator==(const InventoryRefreshLease& other) const {
  return id_ == other.id_ && scope_ == other.scope_ && subtrees_ == other.subtrees_ &&
         isFullReconciliation_ == other.isFullReconciliation_;
}

InventoryRefreshState::InventoryRefreshState(InventoryScope scope, bool afterRestart)
    : scope_(std::move(scope)),
      pendingSubtrees_{scope_.root()},
      reconciliationReason_(afterRestart ? InventoryReconciliationReason::restarted
                                         : InventoryReconciliationReason::initialBaseline) {}

void InventoryRefreshState::addPendingSubtree(const ScanEntryID& path) {
  if (requiresFullReconciliation_) return;
  if (std::any_of(pendingSubtrees_.begin(), pendingSubtrees_.end(),
                  [&](const ScanEntryID& subtree) { return covers(subtree, path); }))
    return;
  std::erase_if(pendingSubtrees_, [&](const ScanEntryID& subtree) { return covers(path, subtree); });
  pendingSubtrees_.push_back(path);
  if (pendingSubtrees_.size() > maximumPendingSubtrees) {
    requestFullReconciliation(InventoryReconciliationReason::queueOverflow);
    return;
  }
  std::sort(pendingSubtrees_.begin(), pendingSubtrees_.end());
}

void InventoryRefreshState::noteChange(const ScanEntryID& path) {
  if (!scope_.contains(path)) throw InventoryModelError::outsideScope(path.path());
  if (path.path().size() > kInventoryMaximumPathBytes) throw InventoryModelError::tooManyBytes();
  addPendingSubtree(path);
}

void InventoryRefreshState::requestFullReconciliation(InventoryReconciliationReason reason) {
  requiresFullReconciliation_ = true;
  reconciliationReason_ = reason;
  pendingSubtrees_ = {scope_.root()};
  if (reason != InventoryReconciliationReason::rootChanged) return;
  activeLease_.reset();
  completedGeneration_.reset();
  lastCompletedAt_.reset();
  pauseReason_ = pausedForAccess();
}

std::optional<InventoryRefreshLease> InventoryRefreshState::grantLease(bool accessAvailable) {
  if (pauseReason_ || activeLease_) return std::nullopt;
  if (!accessAvailable) {
    pauseReason_ = InventoryRefreshPauseReason::accessUnavailable;
    requestFullReconciliation(InventoryReconciliationReason::scopeChanged);
    return std::nullopt;
  }
  if (pendingSubtrees_.empty() && !requiresFullReconciliation_) return std::nullopt;
  std::vector<ScanEntryID> subtrees =
      requiresFullReconciliation_ ? std::vector<ScanEntryID>{scope_.root()} : pendingSubtrees_;
  activeLease_ = InventoryRefreshLease(Uuid::random(), scope_, std::move(subtrees), requiresFullReconciliation_);
  pendingSubtrees_.clear();
  requiresFullReconciliation_ = false;
  reconciliationReason_.reset();
  return activeLease_;
}

void InventoryRefreshState::returnWork(const InventoryRefreshLease& lease) {
  if (lease.isFullReconciliation()) {
    requestFullReconciliation(InventoryReconciliationReason::restarted);
    return;
  }
  for (const ScanEntryID& subtree : lease.subtrees()) addPendingSubtree(subtree);
}

bool InventoryRefreshState::complete(const InventoryRefreshLease& lease, InventoryRefreshOutcome outcome, Date at) {
  if (!activeLease_ || !(*activeLease_ == lease)) return false;
  const InventoryRefreshLease taken = std::move(*activeLease_);
  activeLease_.reset();
  switch (outcome) {
    case InventoryRefreshOutcome::complete:
      if (std::isfinite(at.secondsSince1970)) {
        completedGeneration_ = Uuid::random();
        lastCompletedAt_ = at;
        break;
      }
      [[fallthrough]];
    case InventoryRefreshOutcome::partial:
      returnWork(taken);
      pauseReason_ = InventoryRefreshPauseReason::incompleteTraversal;
      break;
    case InventoryRefreshOutcome::cancelled:
      returnWork(taken);
      pauseReason_ = InventoryRefreshPauseReason::interrupted;
      break;
    case InventoryRefreshOutcome::accessUnavailable:
      requestFullReconciliation(InventoryReconciliationReason::scopeChanged);
      pauseReason_ = InventoryRefreshPauseReason::accessUnavailable;
      break;
  }
  return true;
}

void InventoryRefreshState::pause() {
  if (activeLease_) {
    const InventoryRefreshLease taken = std::move(*activeLease_);
    activeLease_.reset();
    returnWork(taken);
  }
  pauseReason_ = InventoryRefreshPauseReason::user;
  userPaused_ = true;
}

void InventoryRefreshState::markAccessUnavailable() {
  activeLease_.reset();
  pauseReason_ = pausedForAccess();
  requestFullReconciliation(InventoryReconciliationReason::scopeChanged);
}

void InventoryRefreshState::resume(bool accessAvailable) {
  if (activeLease_) return;
  if (accessAvailable) {
    userPaused_ = false;
    pauseReason_.reset();
    return;
  }
  pauseReason_ = pausedForAccess();
  requestFullReconciliation(InventoryReconciliationReason::scopeChanged);
}

void InventoryRefreshState::changeScope(const InventoryScope& scope) {
  const bool wasUserPaused = userPaused_;
  *this = InventoryRefreshState(scope, false);
  if (wasUserPaused) {
    pauseReason_ = InventoryRefreshPauseReason::user;
    userPaused_ = true;
  }
  requestFullReconciliation(InventoryReconciliationReason::scopeChanged);
}

bool InventoryRefreshState::isUpToDate() const {
  return completedGeneration_ && !activeLease_ && pendingSubtrees_.empty() && !requiresFullReconciliation_ &&
         !pauseReason_;
}

InventoryRefreshPauseReason InventoryRefreshState::pausedForAccess() const {
  return userPaused_ ? InventoryRefreshPauseReason::user : InventoryRefreshPauseReason::accessUnavailable;
}

}  // namespace bm

size_t std::hash<bm::InventoryRefreshLease>::operator()(const bm::InventoryRefreshLease& lease) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, lease.id());
  bm::hashing::mixValue(seed, lease.scope());
  bm::hashing::mix(seed, lease.subtrees().size());
  for (const bm::ScanEntryID& subtree : lease.subtrees()) bm::hashing::mixValue(seed, subtree);
  bm::hashing::mix(seed, lease.isFullReconciliation());
  return seed;
}
