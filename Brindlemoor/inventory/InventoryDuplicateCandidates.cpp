/*
 * Groups files that might be duplicates because their logical sizes are equal; contents are not
 * compared. groups first checks the limits, then sorts the observations by path and rejects strays
 * and repeats. Paths that lead to the same object are folded into one member with aliases, so
 * several names for one file do not count as duplicates of each other. The members are then sorted
 * by size, and runs of two or more become groups.
 */
#include "inventory/InventoryDuplicateCandidates.h"

#include <algorithm>
#include <unordered_map>

#include "inventory/HashMix.h"
#include "inventory/InventoryModelError.h"
#include "inventory/PathText.h"

namespace bm {
namespace {

using InventoryDuplicateCandidates::ObjectKey;

// Requires a complete size measured on the entry itself. groups later dereferences logicalBytes
// without a test and relies on this filter for that.
bool isCandidate(const InventoryObservation& observation) {
  const InventorySizeObservation& size = observation.size();
  return observation.kind() == ScanEntryKind::regularFile && size.basis == InventorySizeBasis::entry &&
         size.coverage == InventorySizeCoverage::complete && size.logicalBytes.has_value();
}

void checkLimits(const std::vector<InventoryObservation>& observations, const InventoryScope& scope,
                 int64_t recordLimit) {
  // The lower bound is tested first, so a negative limit is refused before the cast could turn it
  // into a huge unsigned number.
  if (recordLimit < 1 || recordLimit > InventoryDuplicateCandidates::maximumRecordLimit ||
      observations.size() > static_cast<uint64_t>(recordLimit))
    throw InventoryModelError::tooManyRecords();
  if (scope.root().path().size() > kInventoryMaximumPathBytes) throw InventoryModelError::tooManyBytes();
  for (const InventoryObservation& observation : observations)
    if (observation.path().path().size() > kInventoryMaximumPathBytes) throw InventoryModelError::tooManyBytes();
}

// Scope and repetition, in path order: sorted, a repeat is next to the path
// it repeats.
std::vector<const InventoryObservation*> checkedInPathOrder(const std::vector<InventoryObservation>& observations,
                                                            const InventoryScope& scope) {
  // Holds pointers into the caller's vector, which must stay alive and unchanged while the result
  // is in use.
  std::vector<const InventoryObservation*> sorted;
  sorted.reserve(observations.size());
  for (const InventoryObservation& observation : observations) sorted.push_back(&observation);
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->path() < b->path(); });
  for (size_t i = 0; i < sorted.size(); ++i) {
    const ScanEntryID& path = sorted[i]->path();
    if (!scope.contains(path)) throw InventoryModelError::outsideScope(path.path());
    if (i > 0 && sorted[i - 1]->path() == path) throw InventoryModelError::duplicatePath(path.path());
  }
  return sorted;
}

// Two paths to one object should report the same size record and date; a difference means that the
// observations contradict each other.
bool agrees(const InventoryObservation& a, const InventoryObservation& b) {
  return a.size() == b.size() && a.modificationDate() == b.modificationDate();
}

}  // namespace

bool ObjectKey::operator==(const ObjectKey& other) const {
  // The volumes are dereferenced just when both are present: the has_value comparison stops a
  // mixed pair, and two absent volumes count as equal.
  return epoch == other.epoch && identity == other.identity && volume.has_value() == other.volume.has_value() &&
         (!volume || canonicallyEqual(*volume, *other.volume));
}

std::vector<InventoryDuplicateCandidateGroup> InventoryDuplicateCandidates::groups(
    const std::vector<InventoryObservation>& observations, const InventoryScope& scope, int64_t recordLimit) {
  checkLimits(observations, scope, recordLimit);
  const std::vector<const InventoryObservation*> sorted = checkedInPathOrder(observations, scope);

  std::vector<InventoryDuplicateMember> members;
  std::unordered_map<ObjectKey, size_t> memberOfObject;
  for (const InventoryObservation* observation : sorted) {
    if (!isCandidate(*observation)) continue;
    // Without an identity nothing shows that two paths share an object, so the entry stands as a
    // member of its own with no aliases.
    if (!observation->objectIdentity()) {
      members.push_back({*observation, {}});
      continue;
    }
    const ObjectKey key{observation->observationEpoch(), observation->volumeID(), *observation->objectIdentity()};
    // Stores the index the new member is about to get. An index survives the growth of members,
    // where a pointer or reference might not.
    const auto [found, added] = memberOfObject.try_emplace(key, members.size());
    if (added) {
      members.push_back({*observation, {}});
      continue;
    }
    InventoryDuplicateMember& member = members[found->second];
    // Since the walk is in path order, the representative is the object's first path. Later paths
    // are compared with it and, if they agree, become aliases.
    if (!agrees(*observation, member.representative)) throw InventoryModelError::inconsistentIdentity();
    member.aliasPaths.push_back(observation->path());  // path order: the walk is sorted
  }

  // Members are in path order; a stable sort by size keeps that within a size.
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
    return *a.representative.size().logicalBytes < *b.representative.size().logicalBytes;
  });
  std::vector<InventoryDuplicateCandidateGroup> groups;
  for (size_t start = 0; start < members.size();) {
    const uint64_t bytes = *members[start].representative.size().logicalBytes;
    size_t end = start + 1;
    while (end < members.size() && *members[end].representative.size().logicalBytes == bytes) ++end;
    // Sizes 5, 7, 7, 9 give one group, for 7. If /a and /b are the same 7-byte object, they form
    // one member and, alone at that size, no group. Zero is treated like other sizes.
    if (end - start >= 2)
      groups.push_back({bytes,
                        {std::make_move_iterator(members.begin() + static_cast<ptrdiff_t>(start)),
                         std::make_move_iterator(members.begin() + static_cast<ptrdiff_t>(end))}});
    // Jumps past the run, so members that were moved into a group are not read again.
    start = end;
  }
  return groups;
}

}  // namespace bm

size_t std::hash<bm::InventoryDuplicateCandidates::ObjectKey>::operator()(
    const bm::InventoryDuplicateCandidates::ObjectKey& key) const noexcept {
  // Must follow ObjectKey's equality: volumes are compared canonically, so they are hashed with
  // canonicalHash, because a plain string hash could separate two spellings that compare equal.
  size_t seed = 0;
  bm::hashing::mixValue(seed, key.epoch);
  bm::hashing::mix(seed, key.volume.has_value());
  if (key.volume) bm::hashing::mix(seed, bm::canonicalHash(*key.volume));
  bm::hashing::mixValue(seed, key.identity);
  return seed;
}
