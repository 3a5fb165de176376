#pragma once

#include <vector>

#include "base/Uuid.h"
#include "inventory/ScanEntry.h"

namespace bm {

// An entry both snapshots hold, with differing fields.
struct ScanEntryChange {
  ScanEntry before;
  ScanEntry after;
  bool operator==(const ScanEntryChange&) const = default;
};

// What changed in one scope between two complete snapshots; each list in
// path order.
struct ScanDelta {
  Uuid previousSnapshotID;
  Uuid currentSnapshotID;
  std::vector<ScanEntry> added;
  std::vector<ScanEntry> removed;
  std::vector<ScanEntryChange> changed;
  bool operator==(const ScanDelta&) const = default;
};

}  // namespace bm

template <>
struct std::hash<bm::ScanEntryChange> {
  size_t operator()(const bm::ScanEntryChange& change) const noexcept;
};
template <>
struct std::hash<bm::ScanDelta> {
  size_t operator()(const bm::ScanDelta& delta) const noexcept;
};
