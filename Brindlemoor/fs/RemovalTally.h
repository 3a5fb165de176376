#pragma once

#include <cstdint>
#include <vector>

#include "fs/CleanError.h"

namespace bm {

// The running totals of one direct removal: what went, and each entry below
// the top that stayed with the reason. A stopped removal keeps what it
// counted so far.
struct RemovalTally {
  uint64_t bytesRemoved = 0;
  uint64_t itemsRemoved = 0;
  bool rootRemoved = false;  // not touched by the removal; the caller records the top entry's result here
  std::vector<CleanError> errors;
  bool operator==(const RemovalTally&) const = default;
};

}  // namespace bm
