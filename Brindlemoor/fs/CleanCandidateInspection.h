#pragma once

#include <cstdint>

#include "platform/FileStatus.h"

namespace bm {

// What the clean planner learns of one candidate before it becomes an item:
// its own status (device and inode for the re-check before the move), its
// physical bytes, and whether everything below it could be measured.
struct CleanCandidateInspection {
  FileStatus metadata;
  uint64_t physicalBytes = 0;
  bool isDirectory = false;
  bool isComplete = true;
  bool operator==(const CleanCandidateInspection&) const = default;
};

}  // namespace bm
