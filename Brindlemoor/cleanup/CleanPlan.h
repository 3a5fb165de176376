#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/CleanError.h"

namespace bm {

// One planned Trash item, with the identity it had when measured so the
// mover can check it again right before it moves.
struct CleanPath {
  std::string url;  // absolute path
  uint64_t physicalBytes = 0;
  uint64_t freeableBytes = 0;  // never more than physicalBytes
  uint64_t dev = 0;
  uint64_t ino = 0;
  std::optional<std::string> targetID;

  // Without a freeable figure: the physical bytes.
  static CleanPath measured(std::string url, uint64_t physicalBytes, uint64_t dev, uint64_t ino,
                            std::optional<std::string> targetID) {
    return CleanPath{std::move(url), physicalBytes, physicalBytes, dev, ino, std::move(targetID)};
  }
  bool operator==(const CleanPath&) const = default;
};

// The items of one clean (sorted by url, none inside another), what was left
// alone, and what emptying the Trash would free after moving them all.
struct CleanPlan {
  std::vector<CleanPath> paths;
  std::vector<CleanError> errors;
  uint64_t plannedFreeableBytes = 0;

  // Without a planned figure: the saturating sum of the items' freeable bytes.
  static CleanPlan summed(std::vector<CleanPath> paths, std::vector<CleanError> errors);
  uint64_t physicalTotal() const;
  bool operator==(const CleanPlan&) const = default;
};

}  // namespace bm
