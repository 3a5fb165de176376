/*
 * Divides a measured home tree among the apps that own its parts. Attribution walks the tree first
 * and records the owned nodes and the folders above them; Grouping walks it again with those
 * records, gathering nodes per owner and keeping the rest as unattributed. Both start at the
 * root's children, so the root itself gets no owner. A stop request seen in the first walk yields
 * no result.
 */
#include "scan/SpaceOwnership.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/SaturatingAdd.h"
#include "scan/SpaceOwnerResolver.h"

namespace bm {
namespace {

struct Attribution {
  const SpaceOwnerResolver& resolver;
  std::stop_token stop;
  std::unordered_map<std::string, SpaceOwner> owners;  // node path → owner
  std::unordered_set<std::string> partial;             // folders with an owned node somewhere below
  bool stopped = false;

  // True when the node or something below it has an owner; an owned node's
  // subtree is not visited.
  bool assignOwners(const SpaceNode& node) {
    // Once set, `stopped` ends the rest of the walk quickly. The false returned then says nothing
    // about ownership, so build checks the flag before using the records.
    if (stopped || (stopped = stop.stop_requested())) return false;
    if (auto owner = resolver.ownerAt(node.path)) {
      owners.emplace(node.path, std::move(*owner));
      return true;
    }
    bool any = false;
    // The call stands left of || so that it runs for every child; the other way round, siblings
    // after the first owned one would be skipped.
    for (const auto& child : node.children) any = assignOwners(child) || any;
    if (any) partial.insert(node.path);
    return any;
  }
};

struct Grouping {
  const Attribution& attribution;
  std::vector<std::string> order;  // owner keys in the order first met
  std::unordered_map<std::string, SpaceOwnerGroup> groups;
  std::vector<SpaceNode> unattributed;
  uint64_t remainder = 0;

  void collectGroups(const SpaceNode& node) {
    // An owned node is taken whole, without visiting its children, so its bytes count once.
    if (auto owned = attribution.owners.find(node.path); owned != attribution.owners.end()) {
      std::string key = owned->second.key();
      auto [group, inserted] = groups.try_emplace(key);
      if (inserted) {
        group->second.owner = owned->second;
        order.push_back(key);
      }
      group->second.nodes.push_back(node);
      group->second.bytes = saturatingAdd(group->second.bytes, node.bytes);
    } else if (attribution.partial.count(node.path)) {
      for (const auto& child : node.children) collectGroups(child);
      // Only bytes no child shows are added. A folder of 100 with an owned child of 60, an unowned
      // one of 30 and otherBytes of 10 gives 60, 30 and 10 to group, unattributed and remainder.
      remainder = saturatingAdd(remainder, node.otherBytes);
    } else {
      unattributed.push_back(node);
    }
  }
};

}  // namespace

SpaceOwnership SpaceOwnership::build(const SpaceNode& root, const SpaceOwnerResolver& resolver) {
  // A default stop_token never requests a stop, so the optional holds a value.
  return *build(root, resolver, std::stop_token());
}

std::optional<SpaceOwnership> SpaceOwnership::build(const SpaceNode& root, const SpaceOwnerResolver& resolver,
                                                    std::stop_token stop) {
  Attribution attribution{resolver, std::move(stop), {}, {}};
  for (const auto& child : root.children) attribution.assignOwners(child);
  if (attribution.stopped) return std::nullopt;

  // The remainder starts with the root's otherBytes because collectGroups is not called on the
  // root.
  Grouping grouping{attribution, {}, {}, {}, root.otherBytes};
  for (const auto& child : root.children) grouping.collectGroups(child);

  SpaceOwnership ownership;
  for (const auto& key : grouping.order) {
    SpaceOwnerGroup& group = grouping.groups[key];
    sortInNodeOrder(group.nodes);
    ownership.groups.push_back(std::move(group));
  }
  // Ties in bytes and name keep the order the owners were met in.
  std::stable_sort(ownership.groups.begin(), ownership.groups.end(),
                   [](const SpaceOwnerGroup& a, const SpaceOwnerGroup& b) {
                     if (a.bytes != b.bytes) return a.bytes > b.bytes;
                     return a.owner.name < b.owner.name;
                   });
  ownership.unattributed = std::move(grouping.unattributed);
  sortInNodeOrder(ownership.unattributed);
  ownership.unattributedRemainder = grouping.remainder;
  // Sums the remainder and the unattributed nodes, saturating instead of wrapping round.
  ownership.unattributedBytes = grouping.remainder;
  for (const auto& node : ownership.unattributed)
    ownership.unattributedBytes = saturatingAdd(ownership.unattributedBytes, node.bytes);
  ownership.totalBytes = root.bytes;
  return ownership;
}

}  // namespace bm
