#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

class PathPolicy;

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
  std::optional<std::string> snapshotsStdout;  // absent: the listing did not run
  bool operator==(const StorageProbeInput&) const = default;
};

// Builds the report; `measureDeveloper` is called at most once, and only with
// home access.
StorageReport buildStorageReport(const StorageProbeInput& input,
                                 const std::function<uint64_t()>& measureDeveloper = {});
// <home>/Library/Developer of `paths` measured; 0 when it cannot be.
uint64_t measureDeveloperFolder(const PathPolicy& paths);

// The snapshots of a listing, one per line that holds a stamp, in its order.
std::vector<SnapshotInfo> parseSnapshotInfos(std::string_view listing);
// "yyyy-MM-dd HH:mm:ss" from the first stamp component of a trimmed line.
std::optional<std::string> snapshotCreatedIso(std::string_view line);
std::string snapshotBucketExplanation(const std::vector<SnapshotInfo>& snapshots, SnapshotAvailability availability);

}  // namespace bm
