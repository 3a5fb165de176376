/*
 * Builds, compares and hashes the record of one scan. Construction checks the scope, then the
 * errors, then the ids, and only after that reorders the entries and freezes everything in one
 * shared const Data. Sorting works on small pairs of key and position; the same pairs reveal
 * repeated ids and then tell permute where each entry goes. Equality and hash read the same fields
 * and have to change together.
 */
#include "inventory/ScanSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "inventory/HashMix.h"
#include "inventory/PathText.h"
#include "inventory/RawValues.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

constexpr RawValues<ScanCompleteness, 3> kCompletenessNames{{"complete", "partial", "cancelled"}};

using KeyedIndex = std::pair<std::string_view, uint32_t>;

// The entries' order keys with their positions, sorted in path order; equal
// keys keep the order given.
std::vector<KeyedIndex> sortedKeys(const std::vector<ScanEntry>& entries) {
  std::vector<KeyedIndex> keys;
  keys.reserve(entries.size());
  // The keys are views, not copies, so they are good only until permute starts to move entries.
  for (size_t i = 0; i < entries.size(); ++i) keys.emplace_back(entries[i].id().orderKey(), static_cast<uint32_t>(i));
  // Pairs compare by key, then by position, which is why a plain sort keeps equal keys in the
  // order given: b, a, a becomes (a,1), (a,2), (b,0).
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The position of the first entry, in the order given, whose id an earlier
// entry already has; nothing when the ids are distinct.
std::optional<uint32_t> firstRepeat(const std::vector<KeyedIndex>& keys) {
  // Takes the smallest position among the second members of all runs. For b, a, b, a the sorted
  // positions are 1, 3 and 0, 2; the seconds are 3 and 2, so the answer is 2.
  std::optional<uint32_t> first;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].first != keys[i - 1].first) continue;
    if (i >= 2 && keys[i - 2].first == keys[i].first) continue;  // not the run's second
    if (!first || keys[i].second < *first) first = keys[i].second;
  }
  return first;
}

// Puts entries[keys[j].second] at position j, following each cycle of the
// permutation: no second array of entries, whose fresh pages would cost more
// than the moves. Only the positions of `keys` are read.
void permute(std::vector<ScanEntry>& entries, const std::vector<KeyedIndex>& keys) {
  constexpr uint32_t kPlaced = UINT32_MAX;
  std::vector<uint32_t> from(keys.size());
  for (size_t j = 0; j < keys.size(); ++j) from[j] = keys[j].second;
  for (uint32_t start = 0; start < from.size(); ++start) {
    if (from[start] == kPlaced || from[start] == start) continue;
    // For c, a, b `from` is 1, 2, 0: c is held, a moves to 0, b to 1, and c fills position 2,
    // where the cycle closes.
    ScanEntry held = std::move(entries[start]);
    uint32_t at = start;
    while (from[at] != start) {
      const uint32_t next = from[at];
      entries[at] = std::move(entries[next]);
      from[at] = kPlaced;
      at = next;
    }
    entries[at] = std::move(held);
    from[at] = kPlaced;
  }
}

}  // namespace

const char* toString(ScanCompleteness completeness) {
  return kCompletenessNames.of(completeness);
}

std::optional<ScanCompleteness> parseScanCompleteness(std::string_view text) {
  return kCompletenessNames.parse(text);
}

ScanSnapshot::ScanSnapshot(Uuid id, Uuid operationID, std::string scopeID, Date capturedAt,
                           ScanCompleteness completeness, std::vector<ScanEntry> entries,
                           std::vector<CleanError> errors) {
  if (scopeID.empty()) throw SnapshotModelError::invalidScope();
  if (completeness == ScanCompleteness::complete && !errors.empty())
    throw SnapshotModelError::completeSnapshotHasErrors();
  // Must come before permute: the repeat is a position in the order given.
  const std::vector<KeyedIndex> keys = sortedKeys(entries);
  if (const std::optional<uint32_t> repeat = firstRepeat(keys))
    throw SnapshotModelError::duplicateEntry(entries[*repeat].id().path());

  permute(entries, keys);
  data_ = std::make_shared<const Data>(
      Data{id, operationID, std::move(scopeID), capturedAt, completeness, std::move(entries), std::move(errors)});
}

bool ScanSnapshot::operator==(const ScanSnapshot& other) const {
  if (data_ == other.data_) return true;
  const Data& a = *data_;
  const Data& b = *other.data_;
  // Entries are stored sorted, so the order they were given in does not matter here; the order of
  // the errors does.
  return a.id == b.id && a.operationID == b.operationID && canonicallyEqual(a.scopeID, b.scopeID) &&
         a.capturedAt == b.capturedAt && a.completeness == b.completeness && a.entries == b.entries &&
         a.errors == b.errors;
}

}  // namespace bm

size_t std::hash<bm::ScanSnapshot>::operator()(const bm::ScanSnapshot& snapshot) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, snapshot.id());
  bm::hashing::mixValue(seed, snapshot.operationID());
  // Has to go with canonicallyEqual in operator==, so that scopes equal there hash alike.
  bm::hashing::mix(seed, bm::canonicalHash(snapshot.scopeID()));
  bm::hashing::mixValue(seed, snapshot.capturedAt().secondsSince1970);
  bm::hashing::mix(seed, static_cast<size_t>(snapshot.completeness()));
  bm::hashing::mix(seed, snapshot.entries().size());
  for (const bm::ScanEntry& entry : snapshot.entries()) bm::hashing::mixValue(seed, entry);
  bm::hashing::mix(seed, snapshot.errors().size());
  for (const bm::CleanError& error : snapshot.errors()) {
    bm::hashing::mixValue(seed, error.path);
    bm::hashing::mixValue(seed, error.message);
  }
  return seed;
}
