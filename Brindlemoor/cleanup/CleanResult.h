#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fs/CleanError.h"
#include "fs/ScopeChecks.h"
#include "vault/TrashMover.h"

namespace bm {

// What one clean did: the cleaning view of the move's record.
struct CleanResult {
  uint64_t bytesRemoved = 0;
  uint64_t filesRemoved = 0;
  std::vector<CleanError> errors;  // the plan's; the move's problems are in `record`
  std::optional<std::string> logPath;
  uint64_t durationMs = 0;
  uint64_t freeableBytes = 0;  // never more than bytesRemoved
  MoveRecord record;           // the mover's record; empty when nothing was to move
  // Items the scope check kept in place right before their move, by path:
  // the record behind their problem line.
  std::map<std::string, ScopeRefusal> scopeRefusals;
  bool operator==(const CleanResult&) const = default;
};

}  // namespace bm
