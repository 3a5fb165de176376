#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Date.h"
#include "platform/Volume.h"

namespace bm {

// What the snapshot listing found of the copies of the system kept on disk.
enum class SnapshotAvailability {
  measured,     // snapper listed at least one
  noSnapshots,  // snapper listed none
  notListed,    // snapper is set up but its listing failed (it refused this user, ...)
  rootOnly,     // Timeshift keeps them: only root can read or measure them
  unavailable,  // neither snapper nor Timeshift keeps any here
};

struct SnapshotFacts {
  SnapshotAvailability availability = SnapshotAvailability::unavailable;
  int64_t count = 0;
  std::optional<Date> newest;
  // The space they alone hold: only where quota groups tell it for every one.
  std::optional<uint64_t> heldBytes;
  // They lie on the file system that holds the home folder, so their space
  // is part of its used space.
  bool onHomeVolume = false;
  // snapper's: they are of the subvolume the home folder lies in (one
  // device number), so they keep the blocks of home files deleted since
  // each was taken. A home on a subvolume of its own is in none of them.
  bool holdHomeFiles = false;
  bool operator==(const SnapshotFacts&) const = default;
};

// What the data volume holds beyond the home scan: capacity, free space and
// the local snapshots.
struct StorageReport {
  uint64_t totalCapacity = 0;
  // What the screens call free: the bytes this user may still write (the
  // volume's available blocks; nothing is purged on demand here).
  uint64_t available = 0;
  // Blocks the file system keeps back from the user (root's reserve on
  // ext4, free room of its metadata on btrfs): neither free to the user nor
  // used by anyone's files, so the System Data breakdown leaves them out.
  uint64_t reservedBytes = 0;
  ReserveKind reserveKind = ReserveKind::unnamed;  // what they are kept for
  SnapshotFacts snapshots;
  bool operator==(const StorageReport&) const = default;

  // The capacity the System Data breakdown works from.
  uint64_t usableCapacity() const { return totalCapacity > reservedBytes ? totalCapacity - reservedBytes : 0; }
};

// The raw figures of one probe.
struct StorageProbeInput {
  uint64_t available = 0;
  uint64_t totalCapacity = 0;
  uint64_t reservedBytes = 0;
  ReserveKind reserveKind = ReserveKind::unnamed;
  SnapshotFacts snapshots;
  bool operator==(const StorageProbeInput&) const = default;
};

StorageReport buildStorageReport(const StorageProbeInput& input);

// The report with the capacity and free space of a newer look at the same
// volume; the rest of it unchanged.
StorageReport withVolumeSpace(StorageReport report, uint64_t capacity, uint64_t available);

}  // namespace bm
