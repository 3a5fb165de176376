#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "scan/SpaceNode.h"
#include "scan/SpaceOwner.h"
#include "scan/SpaceOwnership.h"
#include "scan/SpaceTree.h"

namespace bm {

// The space map's rings in flat form: nodes in one array, links as indices,
// each node's angular span (x0...x1, fractions of a full turn) computed once,
// so that the screens draw and hit-test without walking a tree. Built whole
// by one of the two builders and only read afterwards.
class SpaceMapGraph {
 public:
  enum class Kind { volume, folder, file, smaller, used, apps, system, free, owner, unattributed };
  enum class Family { home = 0, apps = 1, system = 2, free = 3, owner = 4, unattributed = 5 };

  struct Node {
    std::string key;   // stable across rebuilds: "v:root", "p:/path", "s:/path", "o:<owner key>", ...
    std::string name;  // label
    uint64_t bytes = 0;
    int64_t parent = -1;  // -1 for the centre
    std::vector<int64_t> children;
    int64_t depth = 0;  // ring number
    Kind kind = Kind::folder;
    Family family = Family::home;
    int64_t shade = 0;    // position among siblings mod 3; 0 for synthetic nodes
    uint64_t weight = 0;  // share of the parent's circle
    double x0 = 0;
    double x1 = 0;
    std::optional<std::string> path;
    uint64_t fileCount = 0;
    int64_t latestChange = 0;
    uint64_t otherCount = 0;
    bool isCollapsed = false;
    bool isComplete = true;
    bool stoppedEarly = false;        // incomplete for the scan's time limit, else for folders it could not read
    std::optional<SpaceOwner> owner;  // owner nodes only

    bool operator==(const Node&) const = default;
  };

  // What the volume ring is built from.
  struct Volume {
    std::string name;
    uint64_t capacity = 0;
    uint64_t available = 0;  // for important use
    std::optional<uint64_t> applications;
    // Blocks kept back for root: used by nothing, so left out of the ring
    // (Today shows them apart).
    uint64_t reserved = 0;
    bool operator==(const Volume&) const = default;
  };

  std::vector<Node> nodes;                   // node 0 is the centre; parents come before their children
  std::vector<std::vector<int64_t>> levels;  // node indices per depth, breadth-first
  std::unordered_map<std::string, int64_t> byKey;
  bool isTruncated = false;

  // The volume in the middle; home (with its scanned subtree), Applications,
  // System & the rest (or Used without a tree) and Free around it. Without a usable volume the home folder is the
  // centre; without either, nothing.
  static std::optional<SpaceMapGraph> buildVolumeRing(const SpaceTree* tree, const std::optional<Volume>& volume);

  // The home folder in the middle and one node per owning app (at most
  // `limit`, each with at most `limit` nodes), then Unattributed.
  static SpaceMapGraph buildOwnerRing(const SpaceTree& tree, const std::vector<SpaceOwnerGroup>& groups,
                                      const std::vector<SpaceNode>& unattributed, uint64_t unattributedRemainder,
                                      uint64_t unattributedBytes, int64_t limit);

  // Adds a node and links it into byKey and its parent's children.
  int64_t append(Node node);
  // Adds a tree node and, recursively, its children and its "Smaller items".
  int64_t addFolderNodes(const SpaceNode& treeNode, int64_t parent, int64_t depth, Family family, int64_t shade,
                         std::optional<uint64_t> weight);
  // Fills x0, x1 and levels in one breadth-first pass.
  void layout();

  // Indices from node 0 down to `index`; empty for a negative index.
  std::vector<int64_t> ancestry(int64_t index) const;
  // Whether `node` is `ancestor` or lies below it.
  bool isDescendant(int64_t ancestor, int64_t node) const;
};

// The family with this raw value (0...5), or nothing.
std::optional<SpaceMapGraph::Family> spaceMapFamilyFromRawValue(int64_t raw);
std::span<const SpaceMapGraph::Family> allSpaceMapFamilies();

}  // namespace bm
