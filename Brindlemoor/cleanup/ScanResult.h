#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bm {

// The measurement of the catalogue's targets: per target and per path spec.

struct TargetSize {
  std::string targetId;
  uint64_t bytes = 0;
  bool operator==(const TargetSize&) const = default;
};

struct PathSize {
  std::string targetId;
  std::string pathId;
  uint64_t bytes = 0;
  std::string id() const { return targetId + "/" + pathId; }
  bool operator==(const PathSize&) const = default;
};

// A target's folder that could not be read (its permissions, its parent's):
// nothing of it was counted, so nothing of it is offered.
struct UnreadRoot {
  std::string targetId;
  std::string path;
  bool operator==(const UnreadRoot&) const = default;
};

struct ScanResult {
  uint64_t totalBytes = 0;
  std::vector<TargetSize> perTargetBytes;
  std::vector<PathSize> perPathBytes;
  std::vector<std::string> warnings;
  std::vector<UnreadRoot> unreadRoots;  // in target order
  uint64_t durationMs = 0;
  uint64_t itemCount = 0;  // the entries looked at
  bool operator==(const ScanResult&) const = default;
};

}  // namespace bm
