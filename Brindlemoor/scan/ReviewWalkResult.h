#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/ReviewCandidate.h"

namespace bm {

struct ReviewWalkResult {
  std::vector<ReviewCandidate> candidates;  // worker after worker, unsorted
  uint64_t nodeCount = 0;                   // entries read, "." and ".." not counted
  int64_t datalessSkipped = 0;
  int64_t unreadable = 0;
  bool truncated = false;  // deadline or candidate cap
  bool cancelled = false;
  std::vector<std::string> warnings;  // at most 24 distinct

  bool operator==(const ReviewWalkResult&) const = default;
};

}  // namespace bm
