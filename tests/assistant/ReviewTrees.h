#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/InventoryNode.h"
#include "scan/SpaceNode.h"

namespace bm::test {

inline constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
inline constexpr uint64_t kMiB = 1024ull * 1024;

// Measured trees built in memory, as the inventory walk would give them.
inline InventoryNode reviewFile(const std::string& path, uint64_t bytes, int64_t newest = 1'600'000'000,
                                uint64_t logical = 0) {
  InventoryNode node;
  node.path = path;
  node.name = path.substr(path.rfind('/') + 1);
  node.physicalBytes = bytes;
  node.logicalBytes = logical ? logical : bytes;
  node.fileCount = 1;
  node.newest = node.oldest = newest;
  return node;
}

// A folder whose totals are those of its children plus `extra` bytes of
// small files it does not list; children sorted largest first.
inline InventoryNode reviewFolder(const std::string& path, std::vector<InventoryNode> children, uint64_t extra = 0) {
  InventoryNode node;
  node.path = path;
  node.name = path.substr(path.rfind('/') + 1);
  node.isDirectory = true;
  node.physicalBytes = node.logicalBytes = extra;
  for (const InventoryNode& child : children) {
    node.physicalBytes += child.physicalBytes;
    node.logicalBytes += child.logicalBytes;
    node.fileCount += child.fileCount;
    node.newest = std::max(node.newest, child.newest);
    if (child.oldest > 0 && (node.oldest == 0 || child.oldest < node.oldest)) node.oldest = child.oldest;
  }
  std::stable_sort(children.begin(), children.end(),
                   [](const InventoryNode& a, const InventoryNode& b) { return a.physicalBytes > b.physicalBytes; });
  node.children = std::move(children);
  return node;
}

// A space-tree folder with the children given and `extra` bytes of its own.
inline SpaceNode spaceFolder(const std::string& path, uint64_t extra, std::vector<SpaceNode> children = {}) {
  SpaceNode node;
  node.path = path;
  node.name = SpaceNode::nameForPath(path);
  node.bytes = extra;
  for (const SpaceNode& child : children) node.bytes += child.bytes;
  node.otherBytes = extra;
  node.children = std::move(children);
  return node;
}

inline SpaceNode spaceFile(const std::string& path, uint64_t bytes) {
  SpaceNode node = spaceFolder(path, bytes);
  node.kind = SpaceNode::Kind::file;
  return node;
}

}  // namespace bm::test
