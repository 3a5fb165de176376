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

// What the data volume holds beyond the home scan: capacity, the two free
// figures and the purgeable space between them, and the explained buckets.
struct StorageReport {
  uint64_t totalCapacity = 0;
  uint64_t rawFree = 0;
  uint64_t importantAvailable = 0;
  uint64_t purgeable = 0;
  std::vector<StorageBucket> buckets;
  // Blocks the file system keeps back for root: neither free to the user nor
  // used by anything, so the System Data breakdown leaves them out.
  uint64_t reservedBytes = 0;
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
  bool operator==(const StorageProbeInput&) const = default;
};

StorageReport buildStorageReport(const StorageProbeInput& input);

// The report with the capacity and free space of a newer look at the same
// volume (purgeable space following them); its buckets otherwise unchanged.
StorageReport withVolumeSpace(StorageReport report, uint64_t capacity, uint64_t free, uint64_t available);

}  // namespace bm
