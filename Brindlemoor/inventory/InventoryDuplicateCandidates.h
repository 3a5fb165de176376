#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inventory/InventoryObservation.h"
#include "inventory/InventoryScope.h"

namespace bm {

// One file-system object among the candidates: its first path in path order
// and the other paths it was seen at.
struct InventoryDuplicateMember {
  InventoryObservation representative;
  std::vector<ScanEntryID> aliasPaths;
};

// Two or more objects of one logical size, in path order.
struct InventoryDuplicateCandidateGroup {
  uint64_t logicalBytes = 0;
  std::vector<InventoryDuplicateMember> members;
};

namespace InventoryDuplicateCandidates {

// The identity of one object across observations: identities of different
// epochs or volumes never denote the same object.
struct ObjectKey {
  Uuid epoch;
  std::optional<std::string> volume;
  ScanObjectIdentity identity;
  bool operator==(const ObjectKey& other) const;
};

inline constexpr int64_t maximumRecordLimit = 4096;

// Regular files measured completely as themselves, grouped by logical size
// (ascending) after folding the paths of one object into one member. Throws
// InventoryModelError: tooManyRecords (a limit outside 1...4,096 or more
// observations than it), tooManyBytes (a path over 4,096 bytes), then in
// path order outsideScope or duplicatePath with the path, and
// inconsistentIdentity when two paths of one object disagree on size or
// modification date.
std::vector<InventoryDuplicateCandidateGroup> groups(const std::vector<InventoryObservation>& observations,
                                                     const InventoryScope& scope, int64_t recordLimit);

}  // namespace InventoryDuplicateCandidates

}  // namespace bm

template <>
struct std::hash<bm::InventoryDuplicateCandidates::ObjectKey> {
  size_t operator()(const bm::InventoryDuplicateCandidates::ObjectKey& key) const noexcept;
};
