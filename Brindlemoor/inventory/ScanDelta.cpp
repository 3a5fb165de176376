/*
 * Computes the difference between two complete snapshots of one scope by walking both sorted entry
 * lists together, and hashes the result consistently with its equality.
 */
#include "inventory/ScanDelta.h"

#include "inventory/HashMix.h"
#include "inventory/PathText.h"
#include "inventory/ScanSnapshot.h"
#include "inventory/SnapshotModelError.h"

namespace bm {

// Both entry lists are in path order, so one merge pass finds every added,
// removed and changed entry.
ScanDelta ScanSnapshot::delta(const ScanSnapshot& previous) const {
  // Scope is checked before completeness, so a pair failing both reports incompatibleSnapshots.
  if (!canonicallyEqual(scopeID(), previous.scopeID())) throw SnapshotModelError::incompatibleSnapshots();
  // An entry missing from a partial snapshot may still exist, and would wrongly appear as removed.
  if (completeness() != ScanCompleteness::complete || previous.completeness() != ScanCompleteness::complete)
    throw SnapshotModelError::incompleteSnapshot();

  ScanDelta delta{previous.id(), id(), {}, {}, {}};
  const std::vector<ScanEntry>& before = previous.entries();
  const std::vector<ScanEntry>& after = entries();
  size_t b = 0, a = 0;
  while (b < before.size() || a < after.size()) {
    // The exhaustion tests guard the indexing. With before /a, /b and after /b, /c, the walk
    // removes /a, pairs /b, then adds /c.
    if (a == after.size() || (b < before.size() && before[b].id() < after[a].id())) {
      delta.removed.push_back(before[b++]);
    } else if (b == before.size() || after[a].id() < before[b].id()) {
      delta.added.push_back(after[a++]);
    } else {
      // Neither id sorts first here, so both entries name the same path; equal pairs are left out.
      if (!(before[b] == after[a])) delta.changed.push_back({before[b], after[a]});
      ++a;
      ++b;
    }
  }
  return delta;
}

}  // namespace bm

size_t std::hash<bm::ScanEntryChange>::operator()(const bm::ScanEntryChange& change) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, change.before);
  bm::hashing::mixValue(seed, change.after);
  return seed;
}

size_t std::hash<bm::ScanDelta>::operator()(const bm::ScanDelta& delta) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, delta.previousSnapshotID);
  bm::hashing::mixValue(seed, delta.currentSnapshotID);
  for (const auto* list : {&delta.added, &delta.removed}) {
    // Mixing each length marks where a list ends, so moving an entry from added to removed changes
    // what is hashed.
    bm::hashing::mix(seed, list->size());
    for (const bm::ScanEntry& entry : *list) bm::hashing::mixValue(seed, entry);
  }
  bm::hashing::mix(seed, delta.changed.size());
  for (const bm::ScanEntryChange& change : delta.changed) bm::hashing::mixValue(seed, change);
  return seed;
}
