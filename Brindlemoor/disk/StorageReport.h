#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Whether the local snapshots could be listed.
enum class SnapshotAvailability { measured, unavailableSandbox, noSnapshots };

std::string toString(BucketAvailability availability);
std::optional<BucketAvailability> parseBucketAvailability(const std::string& text);
std::string toString(SnapshotAvailability availability);
std::optional<SnapshotAvailability> parseSnapshotAvailability(const std::string& text);

struct StorageBucket {
  std::string id;
  std::string label;
  uint64_t bytes = 0;
  BucketAvailability availability = BucketAvailability::measuring;
  std::string plainExplanation;
  bool operator==(const StorageBucket&) const = default;
};

struct SnapshotInfo {
  std::string name;
  std::string createdIso;
  bool operator==(const SnapshotInfo&) const = default;
};

// What the data volume holds beyond the home scan: capacity, the two free
// figures and the purgeable space between them, local snapshots and the
// explained buckets.
struct StorageReport {
  uint64_t totalCapacity = 0;
  uint64_t rawFree = 0;
  uint64_t importantAvailable = 0;
  uint64_t purgeable = 0;
  SnapshotAvailability snapshotAvailability = SnapshotAvailability::unavailableSandbox;
  std::vector<StorageBucket> buckets;
  std::vector<SnapshotInfo> snapshots;
  bool operator==(const StorageReport&) const = default;
};

}  // namespace bm
