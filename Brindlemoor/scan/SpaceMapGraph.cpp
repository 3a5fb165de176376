/*
 * Flattens a space tree into a list of nodes linked by index and gives each node a slice of the
 * range 0 to 1 at its depth. A builder appends the centre first and parents before their children,
 * then calls layout once everything is in place. Bytes is the figure a node reports, while weight
 * is the share it claims beside its siblings; the two differ where a folder's total has to fit a
 * volume's figures. Lookups towards the centre follow parent indexes until they turn negative.
 */
#include "scan/SpaceMapGraph.h"

#include <algorithm>
#include <array>
#include <deque>

#include "base/SaturatingAdd.h"

namespace bm {
namespace {

using Kind = SpaceMapGraph::Kind;
using Family = SpaceMapGraph::Family;
using Node = SpaceMapGraph::Node;

// A raw value is a position in this array, so reordering it changes which family a number selects.
constexpr std::array<Family, 6> families = {Family::home, Family::apps,  Family::system,
                                            Family::free, Family::owner, Family::unattributed};

// A node that stands for a sum rather than a tree node.
Node synthetic(std::string key, std::string name, Kind kind, Family family, int64_t parent, int64_t depth,
               uint64_t bytes) {
  Node node;
  node.key = std::move(key);
  node.name = std::move(name);
  node.kind = kind;
  node.family = family;
  node.parent = parent;
  node.depth = depth;
  node.bytes = bytes;
  node.weight = bytes;
  return node;
}

// A negative limit becomes 0, as a plain cast would turn it into a huge size.
size_t clampedLimit(int64_t limit) {
  return limit > 0 ? static_cast<size_t>(limit) : 0;
}

}  // namespace

std::optional<SpaceMapGraph::Family> spaceMapFamilyFromRawValue(int64_t raw) {
  if (raw < 0 || raw >= static_cast<int64_t>(families.size())) return std::nullopt;
  return families[static_cast<size_t>(raw)];
}

std::span<const SpaceMapGraph::Family> allSpaceMapFamilies() {
  return families;
}

// The parent must already be in the list, because its children are updated by index. That update
// comes after push_back, which may move all nodes in memory. When a key repeats, byKey points to
// the newer node.
int64_t SpaceMapGraph::append(Node node) {
  auto index = static_cast<int64_t>(nodes.size());
  byKey[node.key] = index;
  int64_t parent = node.parent;
  nodes.push_back(std::move(node));
  if (parent >= 0) nodes[static_cast<size_t>(parent)].children.push_back(index);
  return index;
}

// Adds the node and then its subtree depth first, returning the index of the subtree's top. The
// given weight applies to that top node only; its descendants weigh their own bytes. Shades run 0,
// 1, 2, 0 by position, so adjacent siblings differ.
int64_t SpaceMapGraph::addFolderNodes(const SpaceNode& treeNode, int64_t parent, int64_t depth, Family family,
                                      int64_t shade, std::optional<uint64_t> weight) {
  Node node;
  node.key = "p:" + treeNode.path;
  node.name = treeNode.name;
  node.bytes = treeNode.bytes;
  node.path = treeNode.path;
  node.fileCount = treeNode.fileCount;
  node.latestChange = treeNode.latestChange;
  node.otherCount = treeNode.otherCount;
  node.isCollapsed = treeNode.isCollapsed;
  node.isComplete = treeNode.isComplete;
  node.stoppedEarly = treeNode.stoppedEarly;
  node.kind = treeNode.kind == SpaceNode::Kind::file ? Kind::file : Kind::folder;
  node.parent = parent;
  node.depth = depth;
  node.family = family;
  node.shade = shade;
  node.weight = weight.value_or(treeNode.bytes);
  int64_t index = append(std::move(node));

  for (size_t k = 0; k < treeNode.children.size(); ++k)
    addFolderNodes(treeNode.children[k], index, depth + 1, family, static_cast<int64_t>(k % 3), std::nullopt);

  // An expanded folder's otherBytes become one extra child, so its slice is accounted for. The
  // "s:" prefix keeps the key apart from the folder's own "p:" key with the same path.
  if (treeNode.kind == SpaceNode::Kind::directory && !treeNode.isCollapsed && treeNode.otherBytes != 0) {
    Node smaller =
        synthetic("s:" + treeNode.path, "Smaller items", Kind::smaller, family, index, depth + 1, treeNode.otherBytes);
    smaller.path = treeNode.path;
    smaller.otherCount = treeNode.otherCount;
    append(std::move(smaller));
  }
  return index;
}

// Goes breadth first, so a node's range is set before its children divide it, and each level lists
// its nodes in order of position.
void SpaceMapGraph::layout() {
  if (nodes.empty()) return;
  nodes[0].x0 = 0.0;
  nodes[0].x1 = 1.0;
  levels.clear();
  std::deque<int64_t> queue{0};
  while (!queue.empty()) {
    int64_t i = queue.front();
    queue.pop_front();
    Node& node = nodes[static_cast<size_t>(i)];
    auto depth = static_cast<size_t>(std::max<int64_t>(node.depth, 0));
    if (levels.size() <= depth) levels.resize(depth + 1);
    levels[depth].push_back(i);
    if (node.children.empty()) continue;

    uint64_t sum = 0;
    for (int64_t c : node.children) sum = saturatingAdd(sum, nodes[static_cast<size_t>(c)].weight);
    // Taking the larger of the two figures keeps children inside their parent, and the 1 avoids a
    // division by zero. A node of 100 bytes spanning 0 to 0.5 with children of 60 and 20 gives
    // them 0 to 0.3 and 0.3 to 0.4; the rest stays empty.
    double denominator = static_cast<double>(std::max<uint64_t>(std::max(node.bytes, sum), 1));
    double cursor = node.x0;
    double span = node.x1 - node.x0;
    for (int64_t c : node.children) {
      Node& child = nodes[static_cast<size_t>(c)];
      child.x0 = cursor;
      cursor += static_cast<double>(child.weight) * span / denominator;
      child.x1 = cursor;
      queue.push_back(c);
    }
  }
}

// Centres on the volume when its capacity is known, otherwise on the tree's root; with neither
// there is no graph.
std::optional<SpaceMapGraph> SpaceMapGraph::buildVolumeRing(const SpaceTree* tree,
                                                            const std::optional<Volume>& volume) {
  SpaceMapGraph graph;
  graph.isTruncated = tree && tree->isTruncated;

  if (volume && volume->capacity != 0) {
    uint64_t a = std::min(volume->capacity, volume->available);
    // Reserved space is capped at what is not available, so usable never falls below a and the
    // next subtraction cannot wrap. Capacity 1000, available 300 and reserved 50 give usable 950
    // and used 650.
    uint64_t usable = volume->capacity - std::min(volume->reserved, volume->capacity - a);
    uint64_t used = usable - a;

    Node centre = synthetic("v:root", volume->name, Kind::volume, Family::system, -1, 0, used);
    centre.weight = usable;
    int64_t r = graph.append(std::move(centre));

    if (tree) {
      // Applications claim their share first, home takes what it can of the rest, and system gets
      // what remains, so the three add up to used. With used 650, applications 200 and a tree of
      // 500, home weighs 450 and no system node is added, though the home node still reports 500
      // bytes.
      uint64_t apps = volume->applications ? std::min(used, *volume->applications) : 0;
      uint64_t home = std::min(used - apps, tree->root.bytes);
      graph.addFolderNodes(tree->root, r, 1, Family::home, 0, home);
      if (apps != 0) graph.append(synthetic("v:apps", "Applications", Kind::apps, Family::apps, r, 1, apps));
      if (uint64_t system = used - home - apps; system != 0)
        graph.append(synthetic("v:system", std::string("System & Linux"), Kind::system, Family::system, r, 1, system));
    } else if (used != 0) {
      // Without a tree, the used space cannot be split further.
      graph.append(synthetic("v:used", "Used", Kind::used, Family::home, r, 1, used));
    }
    if (a != 0) graph.append(synthetic("v:free", "Free", Kind::free, Family::free, r, 1, a));
  } else {
    if (!tree) return std::nullopt;
    graph.addFolderNodes(tree->root, -1, 0, Family::home, 0, std::nullopt);
  }
  graph.layout();
  return graph;
}

// Nothing is sorted here: the first entries up to the limit are shown in the order given, and the
// rest are summed. The same limit applies to the groups, to the nodes of each group and to the
// unattributed list.
SpaceMapGraph SpaceMapGraph::buildOwnerRing(const SpaceTree& tree, const std::vector<SpaceOwnerGroup>& groups,
                                            const std::vector<SpaceNode>& unattributed, uint64_t unattributedRemainder,
                                            uint64_t unattributedBytes, int64_t limit) {
  const size_t shown = clampedLimit(limit);
  SpaceMapGraph graph;
  graph.isTruncated = tree.isTruncated;

  const SpaceNode& root = tree.root;
  Node centre = synthetic("p:" + root.path, root.name, Kind::folder, Family::owner, -1, 0, root.bytes);
  centre.path = root.path;
  centre.fileCount = root.fileCount;
  centre.latestChange = root.latestChange;
  centre.isComplete = root.isComplete;
  centre.stoppedEarly = root.stoppedEarly;
  int64_t r = graph.append(std::move(centre));

  for (size_t k = 0; k < groups.size() && k < shown; ++k) {
    const SpaceOwnerGroup& group = groups[k];
    Node ownerNode =
        synthetic("o:" + group.owner.key(), group.owner.name, Kind::owner, Family::owner, r, 1, group.bytes);
    ownerNode.shade = static_cast<int64_t>(k % 3);
    ownerNode.owner = group.owner;
    for (const auto& node : group.nodes) {
      ownerNode.fileCount = saturatingAdd(ownerNode.fileCount, node.fileCount);
      ownerNode.latestChange = std::max(ownerNode.latestChange, node.latestChange);
    }
    // For an owner this counts all its nodes, including those shown one by one.
    ownerNode.otherCount = group.nodes.size();
    // Copied out because the move below takes the key, which the remainder's key is built from.
    std::string ownerKey = ownerNode.key;
    int64_t o = graph.append(std::move(ownerNode));

    for (size_t j = 0; j < group.nodes.size() && j < shown; ++j)
      graph.addFolderNodes(group.nodes[j], o, 2, Family::owner, static_cast<int64_t>(j % 3), std::nullopt);
    if (group.nodes.size() > shown) {
      uint64_t remainder = 0;
      // With a limit of 2 and nodes of 50, 30, 10 and 5 bytes, the remainder is 15 and stands for
      // 2 items.
      for (size_t j = shown; j < group.nodes.size(); ++j) remainder = saturatingAdd(remainder, group.nodes[j].bytes);
      if (remainder != 0) {
        Node smaller = synthetic("s:" + ownerKey, "Smaller items", Kind::smaller, Family::owner, o, 2, remainder);
        smaller.otherCount = group.nodes.size() - shown;
        graph.append(std::move(smaller));
      }
    }
  }

  // With a limit of 0, every group ends up in this one node.
  if (groups.size() > shown) {
    uint64_t rest = 0;
    for (size_t k = shown; k < groups.size(); ++k) rest = saturatingAdd(rest, groups[k].bytes);
    Node more = synthetic("s:owners", "More apps", Kind::smaller, Family::owner, r, 1, rest);
    more.otherCount = groups.size() - shown;
    graph.append(std::move(more));
  }

  if (unattributedBytes != 0) {
    Node none =
        synthetic("o:unattributed", "Unattributed", Kind::unattributed, Family::unattributed, r, 1, unattributedBytes);
    none.otherCount = unattributed.size();
    int64_t u = graph.append(std::move(none));
    for (size_t j = 0; j < unattributed.size() && j < shown; ++j)
      graph.addFolderNodes(unattributed[j], u, 2, Family::unattributed, static_cast<int64_t>(j % 3), std::nullopt);
    // Starts from the caller's remainder and adds the listed nodes past the limit. The count below
    // covers only those nodes, so it is 0 when the bytes come from the caller alone.
    uint64_t remainder = unattributedRemainder;
    for (size_t j = shown; j < unattributed.size(); ++j) remainder = saturatingAdd(remainder, unattributed[j].bytes);
    if (remainder != 0) {
      Node smaller =
          synthetic("s:o:unattributed", "Smaller items", Kind::smaller, Family::unattributed, u, 2, remainder);
      smaller.otherCount = unattributed.size() > shown ? unattributed.size() - shown : 0;
      graph.append(std::move(smaller));
    }
  }

  graph.layout();
  return graph;
}

// The chain runs from the centre to the given node, both included; a negative index gives an empty
// one.
std::vector<int64_t> SpaceMapGraph::ancestry(int64_t index) const {
  std::vector<int64_t> chain;
  while (index >= 0) {
    chain.push_back(index);
    index = nodes[static_cast<size_t>(index)].parent;
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// A node counts as its own descendant. The climb ends because the builders give each node a parent
// appended before it, down to the centre's -1.
bool SpaceMapGraph::isDescendant(int64_t ancestor, int64_t node) const {
  if (node < 0) return false;
  if (node == ancestor) return true;
  while (true) {
    node = nodes[static_cast<size_t>(node)].parent;
    if (node < 0) return false;
    if (node == ancestor) return true;
  }
}

}  // namespace bm
