/*
 * Builds snapshot entries whose provenance and exclusion lists are put into one sorted,
 * duplicate-free form at construction. Equality can then walk the lists in step, whatever order
 * the caller supplied. Text fields are compared and hashed by canonical form throughout, so
 * differently composed spellings of the same text give equal entries with equal hashes.
 */
#include "inventory/ScanEntry.h"

#include <algorithm>

#include "inventory/HashMix.h"
#include "inventory/PathText.h"
#include "inventory/RawValues.h"

namespace bm {
namespace {

// The names must stay in the order of ScanEntryKind's cases: of() uses the enum value as an index
// and parse() casts the index back, so swapping two names would swap two kinds.
constexpr RawValues<ScanEntryKind, 4> kKindNames{{"regularFile", "directory", "symbolicLink", "other"}};

// Sorts stably and keeps the first of each run of equal elements.
template <typename T, typename Equal, typename Before>
void uniqueSorted(std::vector<T>& values, Equal equal, Before before) {
  // std::unique drops only adjacent duplicates, so sorting has to come first. Stability decides
  // which spelling survives: of a composed and a decomposed "é", the one supplied first is kept.
  std::stable_sort(values.begin(), values.end(), before);
  values.erase(std::unique(values.begin(), values.end(), equal), values.end());
}

bool optionalStringsEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // Past this test both are present or both absent, so checking a alone makes the dereferences
  // below valid.
  if (a.has_value() != b.has_value()) return false;
  return !a || canonicallyEqual(*a, *b);
}

}  // namespace

const char* toString(ScanEntryKind kind) {
  return kKindNames.of(kind);
}

std::optional<ScanEntryKind> parseScanEntryKind(std::string_view text) {
  return kKindNames.parse(text);
}

bool ScanProvenance::operator==(const ScanProvenance& other) const {
  return canonicallyEqual(targetID, other.targetID) && canonicallyEqual(pathID, other.pathID);
}

bool provenanceBefore(const ScanProvenance& a, const ScanProvenance& b) {
  // pathID matters only on a tie: targets "a" and "b" settle the order whatever their paths. A
  // zero result means canonically equal, which matches operator== as uniqueSorted needs.
  const int target = comparePathOrder(a.targetID, b.targetID);
  return target != 0 ? target < 0 : comparePathOrder(a.pathID, b.pathID) < 0;
}

ScanEntry::ScanEntry(ScanEntryID id, ScanEntryKind kind, uint64_t logicalBytes,
                     std::optional<ScanObjectIdentity> objectIdentity, std::optional<std::string> revision,
                     std::vector<ScanProvenance> provenance, std::vector<std::string> effectiveExclusions)
    : id_(std::move(id)),
      kind_(kind),
      logicalBytes_(logicalBytes),
      objectIdentity_(objectIdentity),
      revision_(std::move(revision)),
      provenance_(std::move(provenance)),
      effectiveExclusions_(std::move(effectiveExclusions)) {
  // Works on the members, as the parameters have been moved from. Equality and hashing both rely
  // on this order.
  uniqueSorted(provenance_, std::equal_to<ScanProvenance>{}, provenanceBefore);
  uniqueSorted(
      effectiveExclusions_, [](const std::string& a, const std::string& b) { return canonicallyEqual(a, b); },
      [](const std::string& a, const std::string& b) { return comparePathOrder(a, b) < 0; });
}

bool ScanEntry::operator==(const ScanEntry& other) const {
  // Exclusions need their own predicate because string equality compares raw bytes. The
  // four-iterator std::equal also returns false when the lengths differ.
  return id_ == other.id_ && kind_ == other.kind_ && logicalBytes_ == other.logicalBytes_ &&
         objectIdentity_ == other.objectIdentity_ && optionalStringsEqual(revision_, other.revision_) &&
         provenance_ == other.provenance_ &&
         std::equal(effectiveExclusions_.begin(), effectiveExclusions_.end(), other.effectiveExclusions_.begin(),
                    other.effectiveExclusions_.end(),
                    [](const std::string& a, const std::string& b) { return canonicallyEqual(a, b); });
}

}  // namespace bm

size_t std::hash<bm::ScanObjectIdentity>::operator()(const bm::ScanObjectIdentity& identity) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, identity.device);
  bm::hashing::mixValue(seed, identity.inode);
  return seed;
}

size_t std::hash<bm::ScanProvenance>::operator()(const bm::ScanProvenance& provenance) const noexcept {
  size_t seed = 0;
  bm::hashing::mix(seed, bm::canonicalHash(provenance.targetID));
  bm::hashing::mix(seed, bm::canonicalHash(provenance.pathID));
  return seed;
}

size_t std::hash<bm::ScanEntry>::operator()(const bm::ScanEntry& entry) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, entry.id());
  bm::hashing::mix(seed, static_cast<size_t>(entry.kind()));
  bm::hashing::mixValue(seed, entry.logicalBytes());
  // Presence is mixed in separately, so an absent identity and one with device 0 and inode 0 feed
  // different sequences into the hash.
  bm::hashing::mix(seed, entry.objectIdentity().has_value());
  if (entry.objectIdentity()) bm::hashing::mixValue(seed, *entry.objectIdentity());
  bm::hashing::mix(seed, entry.revision().has_value());
  if (entry.revision()) bm::hashing::mix(seed, bm::canonicalHash(*entry.revision()));
  // The count separates provenance from the exclusions mixed in after it.
  bm::hashing::mix(seed, entry.provenance().size());
  for (const bm::ScanProvenance& provenance : entry.provenance()) bm::hashing::mixValue(seed, provenance);
  bm::hashing::mix(seed, entry.effectiveExclusions().size());
  for (const std::string& exclusion : entry.effectiveExclusions()) bm::hashing::mix(seed, bm::canonicalHash(exclusion));
  return seed;
}
