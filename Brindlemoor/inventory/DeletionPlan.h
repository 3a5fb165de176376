#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "base/Uuid.h"
#include "fs/CleanError.h"
#include "inventory/ScanEntry.h"
#include "inventory/ScanSnapshot.h"

namespace bm {

// What a plan decided for one selected identifier.
class DeletionPlanDisposition {
 public:
  enum class Kind {
    requiresRevalidation,       // may go forward after a fresh look at the disk
    coveredBySelectedAncestor,  // goes with a selected ancestor (other)
    blockedByUnselectedEntry,   // overlaps an unselected entry (other)
    conflictingOverlap,         // overlaps another selected entry that needs review or is refused (other)
    unsupportedKind,            // a link or another kind of object
    unknownSelection,           // not in the snapshot
  };

  static DeletionPlanDisposition requiresRevalidation() { return {Kind::requiresRevalidation, std::nullopt}; }
  static DeletionPlanDisposition coveredBySelectedAncestor(ScanEntryID ancestor) {
    return {Kind::coveredBySelectedAncestor, std::move(ancestor)};
  }
  static DeletionPlanDisposition blockedByUnselectedEntry(ScanEntryID entry) {
    return {Kind::blockedByUnselectedEntry, std::move(entry)};
  }
  static DeletionPlanDisposition conflictingOverlap(ScanEntryID entry) {
    return {Kind::conflictingOverlap, std::move(entry)};
  }
  static DeletionPlanDisposition unsupportedKind() { return {Kind::unsupportedKind, std::nullopt}; }
  static DeletionPlanDisposition unknownSelection() { return {Kind::unknownSelection, std::nullopt}; }

  Kind kind() const { return kind_; }
  // The entry named by the three cases that name one.
  const std::optional<ScanEntryID>& other() const { return other_; }

  bool operator==(const DeletionPlanDisposition&) const = default;

 private:
  DeletionPlanDisposition(Kind kind, std::optional<ScanEntryID> other) : kind_(kind), other_(std::move(other)) {}
  Kind kind_;
  std::optional<ScanEntryID> other_;
};

struct DeletionPlanItem {
  ScanEntryID id;
  std::optional<ScanEntry> entry;  // absent when the snapshot has none
  DeletionPlanDisposition disposition;
  bool operator==(const DeletionPlanItem&) const = default;
};

// From least to most favourable; none allows a move without a new look at
// the disk.
enum class DeletionPlanReviewState {
  cancelled,
  supersededOperation,
  staleSnapshot,
  blocked,
  requiresFilesystemRevalidation,
};

// A proposal to delete selected entries of one complete snapshot, tested
// against the snapshot's own hierarchy. Every refusal is a disposition and
// an error; the estimate is present exactly when there is no error.
class DeletionPlan {
 public:
  // Throws SnapshotModelError::incompleteSnapshot for a snapshot that is not
  // complete.
  DeletionPlan(Uuid id, Uuid operationID, ScanSnapshot sourceSnapshot,
               const std::unordered_set<ScanEntryID>& selectedEntryIDs);

  const Uuid& id() const { return id_; }
  const Uuid& operationID() const { return operationID_; }
  const ScanSnapshot& sourceSnapshot() const { return sourceSnapshot_; }
  // One per selected identifier, in path order.
  const std::vector<DeletionPlanItem>& items() const { return items_; }
  const std::vector<CleanError>& errors() const { return errors_; }
  std::optional<uint64_t> estimatedLogicalBytes() const { return estimatedLogicalBytes_; }

  // Whether the plan may still be acted on (after a new look at the disk).
  DeletionPlanReviewState reviewState(const ScanSnapshot& currentSnapshot,
                                      const std::optional<Uuid>& currentOperationID, bool isCancelled) const;

 private:
  Uuid id_;
  Uuid operationID_;
  ScanSnapshot sourceSnapshot_;
  std::vector<DeletionPlanItem> items_;
  std::vector<CleanError> errors_;
  std::optional<uint64_t> estimatedLogicalBytes_;
};

}  // namespace bm

template <>
struct std::hash<bm::DeletionPlanDisposition> {
  size_t operator()(const bm::DeletionPlanDisposition& disposition) const noexcept;
};
template <>
struct std::hash<bm::DeletionPlanItem> {
  size_t operator()(const bm::DeletionPlanItem& item) const noexcept;
};
