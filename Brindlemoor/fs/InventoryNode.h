#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bm {

// One node of a measured folder tree: sizes, file count and modification
// times over everything measured below it, and the retained child nodes,
// largest first.
struct InventoryNode {
  std::string name;
  std::string path;
  bool isDirectory = false;
  uint64_t physicalBytes = 0;
  uint64_t logicalBytes = 0;
  uint64_t fileCount = 0;
  int64_t newest = 0;  // seconds since 1970; 0 when none
  int64_t oldest = 0;  // the smallest time above 0; 0 when none
  std::vector<InventoryNode> children;
  bool isComplete = true;
  bool operator==(const InventoryNode&) const = default;
};

}  // namespace bm
