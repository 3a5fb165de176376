#include "disk/StorageReport.h"

#include <array>
#include <utility>

namespace bm {
namespace {

constexpr std::array<std::pair<BucketAvailability, const char*>, 6> bucketNames{{
    {BucketAvailability::measured, "measured"},
    {BucketAvailability::unavailableSandbox, "unavailableSandbox"},
    {BucketAvailability::needsHomeAccess, "needsHomeAccess"},
    {BucketAvailability::notApplicable, "notApplicable"},
    {BucketAvailability::inconsistentRead, "inconsistentRead"},
    {BucketAvailability::measuring, "measuring"},
}};

template <typename Enum, size_t N>
std::string nameOf(const std::array<std::pair<Enum, const char*>, N>& names, Enum value) {
  for (const auto& [candidate, name] : names)
    if (candidate == value) return name;
  return {};
}

template <typename Enum, size_t N>
std::optional<Enum> parseName(const std::array<std::pair<Enum, const char*>, N>& names, const std::string& text) {
  for (const auto& [candidate, name] : names)
    if (text == name) return candidate;
  return std::nullopt;
}

}  // namespace

StorageReport buildStorageReport(const StorageProbeInput& input) {
  StorageReport report;
  report.totalCapacity = input.totalCapacity;
  report.rawFree = input.rawFree;
  report.importantAvailable = input.importantUsage;
  report.reservedBytes = input.reservedBytes;
  report.snapshots = input.snapshots;
  const bool consistent = input.importantUsage >= input.rawFree;
  report.purgeable = consistent ? input.importantUsage - input.rawFree : 0;
  report.buckets = {
      {"purgeable", "Purgeable space", report.purgeable,
       consistent ? BucketAvailability::measured : BucketAvailability::inconsistentRead,
       "Space the system would free on its own when it needs room. Linux keeps none, so deleting files frees space "
       "at once."},
  };
  return report;
}

StorageReport withVolumeSpace(StorageReport report, uint64_t capacity, uint64_t free, uint64_t available) {
  report.totalCapacity = capacity;
  report.rawFree = free;
  report.importantAvailable = available;
  report.purgeable = available >= free ? available - free : 0;
  for (StorageBucket& bucket : report.buckets)
    if (bucket.id == "purgeable" && bucket.availability == BucketAvailability::measured)
      bucket.bytes = report.purgeable;
  return report;
}

std::string toString(BucketAvailability availability) {
  return nameOf(bucketNames, availability);
}
std::optional<BucketAvailability> parseBucketAvailability(const std::string& text) {
  return parseName(bucketNames, text);
}

}  // namespace bm
