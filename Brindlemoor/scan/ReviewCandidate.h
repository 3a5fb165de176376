#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bm {

// One file (or package folder measured as one item) found by a review walk.
// Times are seconds since 1970.
struct ReviewCandidate {
  std::string path;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 1;
  uint64_t logicalSize = 0;
  uint64_t physicalBytes = 0;
  double modified = 0;
  double born = 0;  // where the file system keeps no birth time: the earlier of modified and changed
  double accessed = 0;
  int64_t changedSec = 0;
  int64_t changedNsec = 0;
  bool isPackage = false;
  std::optional<uint64_t> cloneID;

  bool operator==(const ReviewCandidate&) const = default;
};

}  // namespace bm
