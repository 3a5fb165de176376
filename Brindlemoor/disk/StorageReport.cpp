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

constexpr std::array<std::pair<SnapshotAvailability, const char*>, 3> snapshotNames{{
    {SnapshotAvailability::measured, "measured"},
    {SnapshotAvailability::unavailableSandbox, "unavailableSandbox"},
    {SnapshotAvailability::noSnapshots, "noSnapshots"},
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

std::string toString(BucketAvailability availability) {
  return nameOf(bucketNames, availability);
}
std::optional<BucketAvailability> parseBucketAvailability(const std::string& text) {
  return parseName(bucketNames, text);
}
std::string toString(SnapshotAvailability availability) {
  return nameOf(snapshotNames, availability);
}
std::optional<SnapshotAvailability> parseSnapshotAvailability(const std::string& text) {
  return parseName(snapshotNames, text);
}

}  // namespace bm
