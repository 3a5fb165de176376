#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"

namespace bm {

// Whether one explained bucket of the storage report holds a measurement.
enum class BucketAvailability {
  measured,
  unavailableSandbox,
  needsHomeAccess,
  notApplicable,
  inconsistentRead,
  measuring
};

std::string toString(BucketAvailability availability);
std::optional<BucketAvailability> parseBucketAvailability(const std::string& text);

struct StorageBucket {
  std::string id;
  std::string label;
  uint64_t bytes = 0;
  BucketAvailability availability = BucketAvailability::measuring;
  std::string plainExplanation;
  bool operator==(const StorageBucket&) const = default;
};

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
  bool operator==(const SnapshotFacts&) const = default;
};

// What the data volume holds beyond the home scan: capacity, the two free
// figures and the purgeable space between them, the local snapshots and the
// explained buckets.
struct StorageReport {
  uint64_t totalCapacity = 0;
  uint64_t rawFree = 0;
  uint64_t importantAvailable = 0;
  uint64_t purgeable = 0;
  std::vector<StorageBucket> buckets;
  // Blocks the file system keeps back for root: neither free to the user nor
  // used by anything, so the System Data breakdown leaves them out.
  uint64_t reservedBytes = 0;
  SnapshotFacts snapshots;
  bool operator==(const StorageReport&) const = default;

  // The capacity the System Data breakdown works from.
  uint64_t usableCapacity() const { return totalCapacity > reservedBytes ? totalCapacity - reservedBytes : 0; }
};

// The raw figures of one probe.
struct StorageProbeInput {
  std::string volumePath;
  uint64_t rawFree = 0;
  uint64_t importantUsage = 0;
  uint64_t totalCapacity = 0;
  uint64_t reservedBytes = 0;
  bool homeAccessAvailable = false;
  SnapshotFacts snapshots;
  bool operator==(const StorageProbeInput&) const = default;
};

StorageReport buildStorageReport(const StorageProbeInput& input);

// The report with the capacity and free space of a newer look at the same
// volume (purgeable space following them); its buckets otherwise unchanged.
StorageReport withVolumeSpace(StorageReport report, uint64_t capacity, uint64_t free, uint64_t available);

}  // namespace bm
