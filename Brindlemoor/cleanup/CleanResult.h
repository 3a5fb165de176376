#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/CleanError.h"

namespace bm {

// What one clean did.
struct CleanResult {
  uint64_t bytesRemoved = 0;
  uint64_t filesRemoved = 0;
  std::vector<CleanError> errors;
  std::optional<std::string> logPath;
  uint64_t durationMs = 0;
  uint64_t freeableBytes = 0;  // never more than bytesRemoved
  bool operator==(const CleanResult&) const = default;
};

}  // namespace bm
