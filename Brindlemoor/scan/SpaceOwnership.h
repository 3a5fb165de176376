#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "scan/SpaceNode.h"
#include "scan/SpaceOwner.h"

namespace bm {

class SpaceOwnerResolver;

// The top-most nodes attributed to one owner.
struct SpaceOwnerGroup {
  SpaceOwner owner;
  std::vector<SpaceNode> nodes;  // in node order
  uint64_t bytes = 0;            // the nodes' bytes
  bool operator==(const SpaceOwnerGroup&) const = default;
};

// A space tree split into owner groups and what no owner claims. With the
// tree's usual totals, the groups' bytes plus unattributedBytes make
// totalBytes.
struct SpaceOwnership {
  std::vector<SpaceOwnerGroup> groups;  // bytes descending, then owner name
  std::vector<SpaceNode> unattributed;  // top-most nodes with no owner at or below them, in node order
  uint64_t unattributedRemainder = 0;   // otherBytes of the root and of partly attributed folders
  uint64_t unattributedBytes = 0;       // the remainder plus the unattributed nodes
  uint64_t totalBytes = 0;              // the root's bytes

  bool operator==(const SpaceOwnership&) const = default;

  // Attributes the root's subtree; the root itself never gets an owner.
  static SpaceOwnership build(const SpaceNode& root, const SpaceOwnerResolver& resolver);
  // The same, asking `stop` at every node; nothing once it is requested.
  static std::optional<SpaceOwnership> build(const SpaceNode& root, const SpaceOwnerResolver& resolver,
                                             std::stop_token stop);
};

}  // namespace bm
