/*
 * Checks the graph behind a ring chart of disk usage. Nodes refer to each other by index, byKey
 * maps a text key to an index, levels groups indices by depth, and x0 to x1 is a node's share of a
 * ring running from 0 to 1. The volume and owner builders return graphs ready to read, while tests
 * that call addFolderNodes themselves must call layout before reading spans.
 */
#include <gtest/gtest.h>

#include "SpaceNodePrinter.h"
#include "scan/SpaceMapGraph.h"

namespace bm {
namespace {

using Kind = SpaceMapGraph::Kind;
using Family = SpaceMapGraph::Family;

// File count and latest change are derived from the size, so a test can predict them: 30 bytes
// give 3 files and a latest change of 30, while 29 bytes give 2 files. Any nonzero `other` stands
// for 3 unshown items.
SpaceNode treeNode(const std::string& path, uint64_t bytes, uint64_t other = 0, std::vector<SpaceNode> children = {}) {
  SpaceNode n;
  n.path = path;
  n.name = SpaceNode::nameForPath(path);
  n.bytes = bytes;
  n.otherBytes = other;
  n.otherCount = other ? 3 : 0;
  n.fileCount = bytes / 10;
  n.latestChange = static_cast<int64_t>(bytes);
  n.children = std::move(children);
  return n;
}

SpaceTree treeOf(SpaceNode root) {
  SpaceTree tree;
  tree.root = std::move(root);
  return tree;
}

const SpaceMapGraph::Node& at(const SpaceMapGraph& graph, const std::string& key) {
  // Both lookups throw on a missing key or index, so an absent node fails the test at once.
  return graph.nodes.at(static_cast<size_t>(graph.byKey.at(key)));
}

std::vector<std::string> childKeys(const SpaceMapGraph& graph, int64_t index) {
  std::vector<std::string> keys;
  for (int64_t c : graph.nodes[static_cast<size_t>(index)].children) keys.push_back(graph.nodes[c].key);
  return keys;
}

// The structural promises every built graph keeps.
void expectWellFormed(const SpaceMapGraph& graph) {
  // A failed ASSERT leaves only this helper, not the test that called it.
  ASSERT_FALSE(graph.nodes.empty());
  EXPECT_EQ(graph.nodes[0].x0, 0.0);
  EXPECT_EQ(graph.nodes[0].x1, 1.0);
  for (size_t i = 0; i < graph.nodes.size(); ++i) {
    const auto& node = graph.nodes[i];
    if (i > 0) {
      // Parents come before their children in the list, so one forward pass can rely on a node's
      // parent being handled already, and parent links can't form a cycle.
      EXPECT_LT(node.parent, static_cast<int64_t>(i));
    }
    double cursor = node.x0;
    for (int64_t c : node.children) {
      const auto& child = graph.nodes[c];
      EXPECT_EQ(child.parent, static_cast<int64_t>(i));
      EXPECT_EQ(child.depth, node.depth + 1);
      // Siblings sit edge to edge from the parent's left edge. A gap may remain only on the right,
      // after the last child.
      EXPECT_DOUBLE_EQ(child.x0, cursor);
      // The small tolerance absorbs rounding when many fractions are added up.
      EXPECT_LE(child.x1, node.x1 + 1e-12);
      cursor = child.x1;
    }
  }
  size_t counted = 0;
  for (size_t d = 0; d < graph.levels.size(); ++d) {
    for (int64_t i : graph.levels[d]) {
      EXPECT_EQ(graph.nodes[i].depth, static_cast<int64_t>(d));
      ++counted;
    }
  }
  // Together with the depth check above, an equal count catches nodes that were left out of the
  // levels.
  EXPECT_EQ(counted, graph.nodes.size());
}

TEST(SpaceMapGraph, VolumeRingSplitsTheCapacity) {
  SpaceTree tree = treeOf(treeNode("/home/u", 600));
  // Of 1000 bytes 300 are free, so 700 are used, and 200 of those are applications. That leaves
  // 500 for the home folder although its scan found 600: its weight is cut to 500 so the ring
  // still adds up to 1000, while its bytes keep the scanned figure.
  SpaceMapGraph::Volume volume{"Data", 1000, 300, 200};
  auto graph = SpaceMapGraph::buildVolumeRing(&tree, volume);
  ASSERT_TRUE(graph);
  expectWellFormed(*graph);
  EXPECT_EQ(childKeys(*graph, 0), (std::vector<std::string>{"p:/home/u", "v:apps", "v:free"}));
  const auto& centre = graph->nodes[0];
  EXPECT_EQ(centre.key, "v:root");
  EXPECT_EQ(centre.name, "Data");
  EXPECT_EQ(centre.bytes, 700u);
  EXPECT_EQ(centre.weight, 1000u);
  EXPECT_EQ(centre.kind, Kind::volume);
  EXPECT_EQ(centre.family, Family::system);
  const auto& home = at(*graph, "p:/home/u");
  EXPECT_EQ(home.weight, 500u);
  EXPECT_EQ(home.bytes, 600u);
  EXPECT_EQ(home.family, Family::home);
  EXPECT_DOUBLE_EQ(home.x1, 0.5);
  EXPECT_EQ(at(*graph, "v:apps").bytes, 200u);
  EXPECT_EQ(at(*graph, "v:free").bytes, 300u);
  EXPECT_DOUBLE_EQ(graph->nodes[graph->nodes[0].children.back()].x1, 1.0);

  // Without an applications figure nothing limits the home folder's 600, and the unexplained 700 -
  // 600 = 100 becomes the system segment.
  volume.applications.reset();
  graph = SpaceMapGraph::buildVolumeRing(&tree, volume);
  EXPECT_EQ(childKeys(*graph, 0), (std::vector<std::string>{"p:/home/u", "v:system", "v:free"}));
  EXPECT_EQ(at(*graph, "p:/home/u").weight, 600u);
  EXPECT_EQ(at(*graph, "v:system").bytes, 100u);
  EXPECT_EQ(at(*graph, "v:system").name, std::string("System & Linux"));
}

TEST(SpaceMapGraph, VolumeRingWithoutATreeOrAVolume) {
  // Free space above the capacity is cut to it, so nothing counts as used and the free segment
  // fills the whole ring.
  auto onlyFree = SpaceMapGraph::buildVolumeRing(nullptr, SpaceMapGraph::Volume{"Data", 1000, 5000, {}});
  ASSERT_TRUE(onlyFree);
  EXPECT_EQ(childKeys(*onlyFree, 0), (std::vector<std::string>{"v:free"}));
  EXPECT_EQ(onlyFree->nodes[1].x0, 0.0);
  EXPECT_EQ(onlyFree->nodes[1].x1, 1.0);

  auto used = SpaceMapGraph::buildVolumeRing(nullptr, SpaceMapGraph::Volume{"Data", 1000, 400, {}});
  EXPECT_EQ(childKeys(*used, 0), (std::vector<std::string>{"v:used", "v:free"}));
  EXPECT_EQ(at(*used, "v:used").family, Family::home);
  // The root's reserved blocks are no one's: the ring's used figure leaves them out.
  auto reserved = SpaceMapGraph::buildVolumeRing(nullptr, SpaceMapGraph::Volume{"Data", 1000, 400, {}, 50});
  // 1000 - 400 free - 50 reserved = 550, shown both in the centre and in the used segment.
  EXPECT_EQ(reserved->nodes[0].bytes, 550u);
  EXPECT_EQ(at(*reserved, "v:used").bytes, 550u);
  EXPECT_EQ(at(*reserved, "v:free").bytes, 400u);

  // No graph comes back when there is neither a tree nor a volume with a capacity above 0, so
  // callers must test the result.
  EXPECT_FALSE(SpaceMapGraph::buildVolumeRing(nullptr, std::nullopt));
  EXPECT_FALSE(SpaceMapGraph::buildVolumeRing(nullptr, SpaceMapGraph::Volume{"Data", 0, 0, {}}));

  SpaceTree tree = treeOf(treeNode("/home/u", 100, 50, {treeNode("/home/u/a", 50)}));
  tree.isTruncated = true;
  // With a tree but no volume, the scanned folder itself becomes the centre, and the tree's
  // truncated flag is carried over.
  auto homeOnly = SpaceMapGraph::buildVolumeRing(&tree, std::nullopt);
  ASSERT_TRUE(homeOnly);
  expectWellFormed(*homeOnly);
  EXPECT_TRUE(homeOnly->isTruncated);
  EXPECT_EQ(homeOnly->nodes[0].key, "p:/home/u");
  EXPECT_EQ(homeOnly->nodes[0].parent, -1);
  EXPECT_EQ(homeOnly->nodes[0].family, Family::home);
}

TEST(SpaceMapGraph, FolderNodesLeaveRoomForUnshownBytes) {
  SpaceMapGraph graph;
  SpaceNode folder = treeNode("/f", 100, 0, {treeNode("/f/a", 30), treeNode("/f/b", 20)});
  graph.addFolderNodes(folder, -1, 0, Family::home, 0, std::nullopt);
  graph.layout();
  // 30 of 100 bytes span 0 to 0.3 and the next 20 span 0.3 to 0.5. The other half stays empty,
  // since the children don't account for it.
  EXPECT_DOUBLE_EQ(at(graph, "p:/f/a").x1, 0.3);
  EXPECT_DOUBLE_EQ(at(graph, "p:/f/b").x0, 0.3);
  EXPECT_DOUBLE_EQ(at(graph, "p:/f/b").x1, 0.5);
  EXPECT_EQ(graph.byKey.count("s:/f"), 0u);  // otherBytes 0: no "Smaller items"

  SpaceMapGraph withOther;
  SpaceNode mixed = treeNode("/m", 100, 40, {treeNode("/m/a", 60, 10), treeNode("/m/b", 0)});
  mixed.children[1].kind = SpaceNode::Kind::file;
  // Given unshown bytes on purpose, so that only its being a file can keep the "Smaller items"
  // node away.
  mixed.children[1].otherBytes = 7;
  // The collapsed folder is far bigger than its parent of 100. The children then total 60 + 0 +
  // 5000 + 40 = 5100, and dividing by the parent's own size would push them past its edge.
  SpaceNode collapsed = treeNode("/m/c", 5000, 5000);
  collapsed.isCollapsed = true;
  mixed.children.push_back(collapsed);
  withOther.addFolderNodes(mixed, -1, 0, Family::home, 0, std::nullopt);
  withOther.layout();
  const auto& smaller = at(withOther, "s:/m");
  EXPECT_EQ(smaller.kind, Kind::smaller);
  EXPECT_EQ(smaller.name, "Smaller items");
  EXPECT_EQ(smaller.bytes, 40u);
  EXPECT_EQ(smaller.otherCount, 3u);
  EXPECT_EQ(smaller.path, "/m");
  EXPECT_EQ(smaller.shade, 0);
  EXPECT_EQ(withOther.byKey.count("s:/m/a"), 1u);
  EXPECT_EQ(withOther.byKey.count("s:/m/b"), 0u);  // a file never gets one
  EXPECT_EQ(withOther.byKey.count("s:/m/c"), 0u);  // nor a collapsed folder
  EXPECT_EQ(at(withOther, "p:/m/b").kind, Kind::file);
  // Children weigh more than the parent: they fill its span exactly.
  EXPECT_DOUBLE_EQ(withOther.nodes[withOther.nodes[0].children.back()].x1, 1.0);
}

TEST(SpaceMapGraph, ShadesAncestryAndDescendants) {
  std::vector<SpaceNode> children;
  for (int i = 0; i < 5; ++i) children.push_back(treeNode("/r/c" + std::to_string(i), 10));
  SpaceMapGraph graph;
  graph.addFolderNodes(treeNode("/r", 50, 0, children), -1, 0, Family::home, 0, std::nullopt);
  graph.layout();
  std::vector<int64_t> shades;
  for (int64_t c : graph.nodes[0].children) shades.push_back(graph.nodes[c].shade);
  // Shades repeat every three siblings, so the fifth child, at position 4, gets 4 mod 3 = 1.
  EXPECT_EQ(shades, (std::vector<int64_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(graph.ancestry(0), (std::vector<int64_t>{0}));
  EXPECT_EQ(graph.ancestry(3), (std::vector<int64_t>{0, 3}));
  // Index -1 means no node: it has no ancestry and descends from nothing.
  EXPECT_TRUE(graph.ancestry(-1).empty());
  // The first argument is the ancestor and the second the node tested; a node counts as its own
  // descendant.
  EXPECT_TRUE(graph.isDescendant(3, 3));
  EXPECT_TRUE(graph.isDescendant(0, 3));
  EXPECT_FALSE(graph.isDescendant(3, 0));
  EXPECT_FALSE(graph.isDescendant(2, 3));
  EXPECT_FALSE(graph.isDescendant(0, -1));
}

TEST(SpaceMapGraph, OwnerRing) {
  SpaceTree tree = treeOf(treeNode("/home/u", 1000));
  tree.root.isComplete = false;
  std::vector<SpaceOwnerGroup> groups;
  for (int i = 0; i < 3; ++i) {
    SpaceOwnerGroup group;
    group.owner = SpaceOwner{"App" + std::to_string(i), "com.example.tool" + std::to_string(i)};
    // Sizes 30, 29 and 28 add up to the group's 87 bytes and give file counts of 3, 2 and 2.
    for (int j = 0; j < 3; ++j)
      group.nodes.push_back(treeNode("/home/u/g" + std::to_string(i) + "/" + std::to_string(j), 30 - j));
    group.bytes = 30 + 29 + 28;
    groups.push_back(group);
  }
  // The last group gets a total of 0 while its nodes keep their sizes, which shows that the "More
  // apps" segment relies on the group's total.
  groups[2].bytes = 0;
  std::vector<SpaceNode> unattributed = {treeNode("/home/u/x", 100), treeNode("/home/u/y", 50),
                                         treeNode("/home/u/z", 5)};

  // The final 2 caps the groups, and also the folders shown within each. The unattributed total of
  // 175 is the three folders' 100 + 50 + 5 plus a remainder of 20 that belongs to no listed
  // folder.
  SpaceMapGraph graph = SpaceMapGraph::buildOwnerRing(tree, groups, unattributed, 20, 175, 2);
  expectWellFormed(graph);
  const auto& centre = graph.nodes[0];
  EXPECT_EQ(centre.key, "p:/home/u");
  EXPECT_EQ(centre.family, Family::owner);
  EXPECT_FALSE(centre.isComplete);
  EXPECT_EQ(childKeys(graph, 0), (std::vector<std::string>{"o:app:com.example.tool0", "o:app:com.example.tool1",
                                                           "s:owners", "o:unattributed"}));
  const auto& first = at(graph, "o:app:com.example.tool0");
  EXPECT_EQ(first.kind, Kind::owner);
  EXPECT_EQ(first.owner, groups[0].owner);
  EXPECT_EQ(first.fileCount, 3u + 2u + 2u);
  EXPECT_EQ(first.latestChange, 30);
  EXPECT_EQ(first.otherCount, 3u);
  EXPECT_EQ(at(graph, "o:app:com.example.tool1").shade, 1);
  const auto& ownerRest = at(graph, "s:o:app:com.example.tool0");
  // What the two shown folders leave over: 87 - 30 - 29 = 28, from one hidden folder.
  EXPECT_EQ(ownerRest.bytes, 28u);
  EXPECT_EQ(ownerRest.otherCount, 1u);
  EXPECT_EQ(ownerRest.depth, 2);
  const auto& more = at(graph, "s:owners");
  EXPECT_EQ(more.name, "More apps");
  EXPECT_EQ(more.bytes, 0u);  // added even though the rest weighs nothing
  EXPECT_EQ(more.otherCount, 1u);
  const auto& none = at(graph, "o:unattributed");
  EXPECT_EQ(none.bytes, 175u);
  EXPECT_EQ(none.otherCount, 3u);
  EXPECT_EQ(none.family, Family::unattributed);
  const auto& noneRest = at(graph, "s:o:unattributed");
  // 175 - 100 - 50 = 25, which is the hidden folder's 5 plus the remainder of 20; only the folder
  // is counted as an item.
  EXPECT_EQ(noneRest.bytes, 25u);
  EXPECT_EQ(noneRest.otherCount, 1u);
  EXPECT_EQ(graph.byKey.count("p:/home/u/z"), 0u);

  // A total of 0 suppresses the unattributed segment even though folders are passed in, leaving
  // just the centre.
  SpaceMapGraph nothingUnattributed = SpaceMapGraph::buildOwnerRing(tree, {}, unattributed, 0, 0, 40);
  EXPECT_EQ(nothingUnattributed.nodes.size(), 1u);
}

TEST(SpaceMapGraph, FamiliesFromRawValues) {
  EXPECT_EQ(allSpaceMapFamilies().size(), 6u);
  EXPECT_EQ(spaceMapFamilyFromRawValue(0), Family::home);
  EXPECT_EQ(spaceMapFamilyFromRawValue(5), Family::unattributed);
  // Raw values run from 0 to 5; a number outside that range gives nullopt instead of an invalid
  // enum value.
  EXPECT_EQ(spaceMapFamilyFromRawValue(6), std::nullopt);
  EXPECT_EQ(spaceMapFamilyFromRawValue(-1), std::nullopt);
}

}  // namespace
}  // namespace bm
