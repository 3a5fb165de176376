#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bm {

// Capacity facts of the volume that holds a path (statvfs).
struct VolumeFacts {
  uint64_t capacity = 0;            // f_blocks * f_frsize
  uint64_t available = 0;           // f_bavail * f_frsize
  uint64_t importantAvailable = 0;  // = available (no such notion here)
  uint64_t purgeable = 0;           // always 0 here
  uint64_t device = 0;
  std::string mountPoint;
  std::string name;  // volumeName(path)
  bool operator==(const VolumeFacts&) const = default;
};

std::optional<VolumeFacts> volumeFacts(const std::string& path);

// The label of the mount that holds `path` (/proc/self/mountinfo, then
// /dev/disk/by-label); "Linux" when it has none.
std::string volumeName(const std::string& path);

// The mount point holding `path` (longest mountinfo prefix); "/" when unknown.
std::string mountPointOf(const std::string& path);

}  // namespace bm
