/*
 * Checks that the sizes and counts in a SpaceTree stay right as items enter the Trash, come back
 * or are deleted from it. The tests build small trees by hand, change them and compare either
 * single figures or the whole tree with a copy taken before. A move into the Trash yields a record
 * that revertMove uses to undo it, while the tests named for the Trash's own contents mostly work
 * from paths and byte counts alone. Sizes are kept at every level, so one change has to reach all
 * the folders above it.
 */
#include <gtest/gtest.h>

#include "SpaceNodePrinter.h"
#include "platform/Date.h"
#include "scan/SpaceTree.h"

namespace bm {
namespace {

// Takes the totals as given and neither sums nor sorts the children, so the caller has to make
// bytes equal the children's bytes plus the folded rest in `other`.
SpaceNode folder(const std::string& path, uint64_t bytes, uint64_t files, uint64_t other, uint64_t otherCount,
                 std::vector<SpaceNode> children = {}) {
  SpaceNode node;
  node.name = SpaceNode::nameForPath(path);
  node.path = path;
  node.bytes = bytes;
  node.fileCount = files;
  // A fixed time lets trees built by separate calls compare equal.
  node.latestChange = 1700000000;
  node.children = std::move(children);
  node.otherBytes = other;
  node.otherCount = otherCount;
  return node;
}

// /h (1000 bytes): A (600: A1 400 + 200 folded), B (300 folded), 100 folded.
SpaceTree sampleTree() {
  SpaceTree tree;
  // The totals agree at each level: 600 + 300 + 100 = 1000 bytes and 6 + 3 + 1 = 10 files.
  // Children are listed largest first, as sortChildren would leave them, so a tree that was
  // re-sorted on the way can still equal its copy.
  tree.root =
      folder("/h", 1000, 10, 100, 1,
             {folder("/h/A", 600, 6, 200, 2, {folder("/h/A/A1", 400, 4, 400, 4)}), folder("/h/B", 300, 3, 300, 3)});
  return tree;
}

// Lies outside /h, so bytes moved there leave the tree's total instead of being credited to
// another node.
const std::string outsideTrash = "/elsewhere/.Trash";

TEST(SpaceNode, NamesParentsAndNodeOrder) {
  EXPECT_EQ(SpaceNode::nameForPath("/"), "/");
  EXPECT_EQ(SpaceNode::nameForPath("/a/b"), "b");
  EXPECT_EQ(SpaceNode::parentPath("/a/b"), "/a");
  EXPECT_EQ(SpaceNode::parentPath("/a"), "/");

  SpaceNode parent = folder("/p", 30, 0, 0, 0,
                            {folder("/p/b", 10, 0, 0, 0), folder("/p/c", 20, 0, 0, 0), folder("/p/a", 10, 0, 0, 0)});
  parent.sortChildren();
  ASSERT_EQ(parent.children.size(), 3u);
  EXPECT_EQ(parent.children[0].name, "c");
  EXPECT_EQ(parent.children[1].name, "a");  // equal bytes: by name
  EXPECT_EQ(parent.children[2].name, "b");
  // The node counts itself along with its three children.
  EXPECT_EQ(parent.nodeCount(), 4);
}

TEST(SpaceNode, FindFollowsOneChildPerLevel) {
  SpaceTree tree = sampleTree();
  ASSERT_NE(tree.root.find("/h/A/A1"), nullptr);
  EXPECT_EQ(tree.root.find("/h/A/A1")->bytes, 400u);
  EXPECT_EQ(tree.root.find("/h"), &tree.root);
  EXPECT_EQ(tree.root.find("/h/A/A2"), nullptr);
  // Shares the characters "/h" with the root but is no path below it, so a bare prefix comparison
  // would wrongly accept it.
  EXPECT_EQ(tree.root.find("/hA"), nullptr);
  EXPECT_EQ(tree.root.find("/other"), nullptr);
}

TEST(SpaceTreeMoves, NodeTwoLevelsDownLeavesTheTreeAndComesBack) {
  SpaceTree tree = sampleTree();
  const SpaceTree before = tree;
  auto move = tree.applyTrashMoves("/h/A/A1", 999, outsideTrash);
  ASSERT_TRUE(move);
  EXPECT_TRUE(move->wasNode);
  EXPECT_FALSE(move->creditedToTrash);
  EXPECT_EQ(move->bytes, 400u);  // the node's bytes, not the requested ones
  EXPECT_EQ(move->files, 4u);
  EXPECT_EQ(move->parentPath, "/h/A");
  // The record keeps the whole removed node, which is what lets the revert put it back unchanged.
  EXPECT_EQ(move->node, before.root.children[0].children[0]);

  // The 400 bytes and 4 files come off every folder above: the root goes from 1000 to 600, and A
  // from 600 to the 200 it holds folded.
  EXPECT_EQ(tree.root.bytes, 600u);
  EXPECT_EQ(tree.root.fileCount, 6u);
  // Looked up after the move, because taking out and re-sorting children shifts vector elements
  // and would leave an earlier pointer naming the wrong node or none.
  const SpaceNode* a = tree.root.find("/h/A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->bytes, 200u);
  EXPECT_EQ(a->fileCount, 2u);
  EXPECT_TRUE(a->children.empty());
  EXPECT_EQ(tree.root.children[0].name, "B");  // re-sorted: B (300) before A (200)

  EXPECT_TRUE(tree.revertMove(*move, outsideTrash));
  EXPECT_EQ(tree, before);
}

TEST(SpaceTreeMoves, FoldedFileTakesAtMostTheFoldedBytes) {
  SpaceTree tree = sampleTree();
  const SpaceTree before = tree;
  auto move = tree.applyTrashMoves("/h/B/big.bin", 500, outsideTrash);
  ASSERT_TRUE(move);
  EXPECT_FALSE(move->wasNode);
  // B has 300 folded bytes, so a request for 500 is cut to 300; taking more would push the
  // unsigned sizes below zero.
  EXPECT_EQ(move->bytes, 300u);
  EXPECT_EQ(move->files, 0u);
  EXPECT_EQ(move->parentPath, "/h/B");
  // No node existed for the file, so the record carries one made up from its path and the bytes
  // taken.
  EXPECT_EQ(move->node.kind, SpaceNode::Kind::file);
  EXPECT_EQ(move->node.name, "big.bin");
  EXPECT_EQ(move->node.bytes, 300u);
  EXPECT_EQ(move->node.fileCount, 0u);
  const SpaceNode* b = tree.root.find("/h/B");
  EXPECT_EQ(b->otherBytes, 0u);
  // One folded item fewer, 3 to 2, although the record reports 0 files. B itself stays in the tree
  // with 0 bytes.
  EXPECT_EQ(b->otherCount, 2u);
  EXPECT_EQ(b->bytes, 0u);
  EXPECT_EQ(tree.root.bytes, 700u);

  EXPECT_TRUE(tree.revertMove(*move, outsideTrash));
  EXPECT_EQ(tree, before);
}

TEST(SpaceTreeMoves, NothingToTakeMakesNoRecord) {
  SpaceTree tree = sampleTree();
  // Leaves A1 with 400 bytes in total but none folded, so an unlisted file in it has nothing to
  // give.
  tree.root.children[0].children[0].otherBytes = 0;
  const SpaceTree before = tree;
  EXPECT_FALSE(tree.applyTrashMoves("/h/A/A1/file", 10, outsideTrash));  // folded bytes 0
  EXPECT_FALSE(tree.applyTrashMoves("/h/B/file", 0, outsideTrash));      // requested 0
  EXPECT_FALSE(tree.applyTrashMoves("/h", 10, outsideTrash));            // the root
  EXPECT_FALSE(tree.applyTrashMoves("/hx/file", 10, outsideTrash));      // outside
  EXPECT_FALSE(tree.applyTrashMoves("/h/.Trash/old", 10, "/h/.Trash"));  // already in the Trash
  EXPECT_EQ(tree, before);
}

TEST(SpaceTreeMoves, TrashDirectlyInsideTheRootGetsANodeOnFirstMove) {
  SpaceTree tree = sampleTree();
  const SpaceTree before = tree;
  const std::string trash = "/h/.Trash";
  // Zero is enough here because B is a node and its own size counts; for a folded file a request
  // of 0 yields no record.
  auto move = tree.applyTrashMoves("/h/B", 0, trash);
  ASSERT_TRUE(move);
  EXPECT_TRUE(move->creditedToTrash);
  // The bytes only change place inside the root: 1000 - 300 + 300.
  EXPECT_EQ(tree.root.bytes, 1000u);
  EXPECT_EQ(tree.root.fileCount, 10u);
  const SpaceNode* node = tree.root.find(trash);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->name, ".Trash");
  EXPECT_EQ(node->bytes, 300u);
  EXPECT_EQ(node->fileCount, 3u);
  EXPECT_EQ(node->otherBytes, 300u);
  // The moved folder counts as one folded item, whatever the 3 files inside it.
  EXPECT_EQ(node->otherCount, 1u);
  // A Trash node made by the move carries the current time, not the sample's fixed one; the 5
  // seconds allow for a slow run.
  EXPECT_NEAR(static_cast<double>(node->latestChange), Date::now().secondsSince1970, 5.0);

  EXPECT_TRUE(tree.revertMove(*move, trash));
  EXPECT_EQ(tree, before);  // the emptied Trash node is gone
}

TEST(SpaceTreeMoves, ExistingTrashNodeGrowsAndShrinksBack) {
  SpaceTree tree = sampleTree();
  tree.root.children.push_back(folder("/h/.Trash", 50, 1, 50, 1));
  tree.root.bytes += 50;
  tree.root.sortChildren();
  const SpaceTree before = tree;
  auto move = tree.applyTrashMoves("/h/A/A1", 0, "/h/.Trash");
  ASSERT_TRUE(move);
  const SpaceNode* trash = tree.root.find("/h/.Trash");
  // 50 + 400 bytes, 1 + 4 files, and one more folded item. At 450 the Trash now sorts before B
  // (300) and A (200).
  EXPECT_EQ(trash->bytes, 450u);
  EXPECT_EQ(trash->fileCount, 5u);
  EXPECT_EQ(trash->otherBytes, 450u);
  EXPECT_EQ(trash->otherCount, 2u);
  EXPECT_EQ(tree.root.children[0].name, ".Trash");
  EXPECT_TRUE(tree.revertMove(*move, "/h/.Trash"));
  EXPECT_EQ(tree, before);
}

TEST(SpaceTreeMoves, FreedesktopTrashDeepInsideTheTreeIsCredited) {
  const std::string trash = "/h/.local/share/Trash";
  // No node on the way: the folders down to the Trash are made, and go
  // again once it is empty.
  {
    SpaceTree tree = sampleTree();
    const SpaceTree before = tree;
    auto move = tree.applyTrashMoves("/h/B", 0, trash);
    ASSERT_TRUE(move);
    EXPECT_TRUE(move->creditedToTrash);
    EXPECT_EQ(tree.root.bytes, 1000u);
    // The root's own folded bytes stay at 100: the credit goes down to the Trash and is not folded
    // into the nearest folder that already had a node.
    EXPECT_EQ(tree.root.otherBytes, 100u);
    for (const std::string& path : std::vector<std::string>{"/h/.local", "/h/.local/share", trash}) {
      const SpaceNode* node = tree.root.find(path);
      ASSERT_NE(node, nullptr) << path;
      EXPECT_EQ(node->bytes, 300u);
      EXPECT_EQ(node->fileCount, 3u);
    }
    // Only the deepest folder holds the 300 as folded bytes; the two above it count them through
    // their child.
    EXPECT_EQ(tree.root.find(trash)->otherBytes, 300u);
    EXPECT_TRUE(tree.revertMove(*move, trash));
    EXPECT_EQ(tree, before);
  }
  // A node for ~/.local: it grows, and the folders below it are made.
  {
    SpaceTree tree = sampleTree();
    tree.root.children.push_back(folder("/h/.local", 70, 1, 70, 1));
    tree.root.bytes += 70;
    tree.root.sortChildren();
    const SpaceTree before = tree;
    auto move = tree.applyTrashMoves("/h/A/A1", 0, trash);
    ASSERT_TRUE(move);
    const SpaceNode* local = tree.root.find("/h/.local");
    EXPECT_EQ(local->bytes, 470u);
    EXPECT_EQ(local->fileCount, 5u);
    // Its total grows from 70 to 470, but the new 400 sit in the child made below it, so its own
    // folded part does not change.
    EXPECT_EQ(local->otherBytes, 70u);
    ASSERT_NE(tree.root.find(trash), nullptr);
    EXPECT_EQ(tree.root.find(trash)->bytes, 400u);
    EXPECT_EQ(tree.root.bytes, 1070u);
    EXPECT_TRUE(tree.revertMove(*move, trash));
    EXPECT_EQ(tree, before);
  }
}

TEST(SpaceTreeMoves, RevertFailsWhenTheParentLeftTheTree) {
  SpaceTree tree = sampleTree();
  auto inner = tree.applyTrashMoves("/h/A/A1", 0, outsideTrash);
  auto outer = tree.applyTrashMoves("/h/A", 0, outsideTrash);
  ASSERT_TRUE(inner && outer);
  const SpaceTree afterBoth = tree;
  // A failed revert must change nothing, since the caller may try again later, as happens below.
  EXPECT_FALSE(tree.revertMove(*inner, outsideTrash));  // out of order: /h/A is gone
  EXPECT_EQ(tree, afterBoth);
  // Undone in reverse order: A returns with the 200 bytes it had when it left, then A1 brings it
  // back to 600.
  EXPECT_TRUE(tree.revertMove(*outer, outsideTrash));
  EXPECT_TRUE(tree.revertMove(*inner, outsideTrash));
  EXPECT_EQ(tree, sampleTree());
}

TEST(SpaceTreeMoves, AdditionsSaturate) {
  SpaceTree tree = sampleTree();
  tree.root.children.push_back(folder("/h/.Trash", UINT64_MAX - 10, UINT64_MAX, UINT64_MAX - 10, 1));
  auto move = tree.applyTrashMoves("/h/B", 0, "/h/.Trash");
  ASSERT_TRUE(move);
  const SpaceNode* trash = tree.root.find("/h/.Trash");
  // A plain sum would wrap: UINT64_MAX - 10 + 300 gives 289, and the file count plus 3 gives 2.
  // Both stop at the maximum instead.
  EXPECT_EQ(trash->bytes, UINT64_MAX);
  EXPECT_EQ(trash->otherBytes, UINT64_MAX);
  EXPECT_EQ(trash->fileCount, UINT64_MAX);
}

// /h (1000): A (600: A1 400 + 200 folded), a Trash (400) holding the node
// "c" (300, 3 files) and 100 folded bytes, nothing else folded.
SpaceTree treeWithTrash() {
  SpaceTree tree;
  // The root folds nothing, so 600 + 400 make up its 1000; the 400 of /h/T lie wholly in
  // /h/T/files, as 300 in a node and 100 folded.
  tree.root = folder(
      "/h", 1000, 10, 0, 0,
      {folder("/h/A", 600, 6, 200, 2, {folder("/h/A/A1", 400, 4, 400, 4)}),
       folder("/h/T", 400, 4, 0, 0, {folder("/h/T/files", 400, 4, 100, 1, {folder("/h/T/files/c", 300, 3, 300, 3)})})});
  return tree;
}

TEST(SpaceTreeTrash, AnItemMeasuredInTheTrashGoesHome) {
  SpaceTree tree = treeWithTrash();
  // As a node under its old folder, the Trash's folders left empty going.
  ASSERT_TRUE(tree.returnFromTrash("/h/T/files/c", "/h/A/c", 300));
  EXPECT_EQ(tree.root.bytes, 1000u);
  EXPECT_EQ(tree.root.fileCount, 10u);
  const SpaceNode* home = tree.root.find("/h/A/c");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->bytes, 300u);
  EXPECT_EQ(home->fileCount, 3u);
  // 600 + 300 here against 400 - 300 in /h/T, so the root's total does not move.
  EXPECT_EQ(tree.root.find("/h/A")->bytes, 900u);
  EXPECT_EQ(tree.root.find("/h/T")->bytes, 100u);
  EXPECT_EQ(tree.root.find("/h/T/files/c"), nullptr);
  // Folded in the Trash: its bytes go home folded too.
  ASSERT_TRUE(tree.returnFromTrash("/h/T/files/d", "/h/A/A1/d", 100));
  EXPECT_EQ(tree.root.find("/h/A/A1")->otherBytes, 500u);
  EXPECT_EQ(tree.root.find("/h/T"), nullptr);
  EXPECT_EQ(tree.root.bytes, 1000u);
}

// Measured after the move, the tree lacks the folders the item left empty:
// they come back with it, its node inside them, and the sizes add up.
TEST(SpaceTreeTrash, FoldersTheMoveEmptiedComeBackWithTheItem) {
  SpaceTree tree = treeWithTrash();
  // Neither /h/B nor /h/B/B1 is in this tree; both are made on the way to the item and take on its
  // 300 bytes.
  ASSERT_TRUE(tree.returnFromTrash("/h/T/files/c", "/h/B/B1/c", 300));
  const SpaceNode* b = tree.root.find("/h/B");
  const SpaceNode* b1 = tree.root.find("/h/B/B1");
  const SpaceNode* c = tree.root.find("/h/B/B1/c");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(b->kind, SpaceNode::Kind::directory);
  EXPECT_EQ(b->bytes, 300u);
  EXPECT_EQ(b1->bytes, 300u);
  EXPECT_EQ(b1->fileCount, 3u);
  EXPECT_EQ(c->bytes, 300u);
  EXPECT_EQ(tree.root.bytes, 1000u);
  EXPECT_EQ(tree.root.find("/h/A")->otherBytes, 200u) << "nothing folded into a folder above";
  // Folded in the Trash: the emptied folder comes back holding its bytes.
  ASSERT_TRUE(tree.returnFromTrash("/h/T/files/d", "/h/D/d", 100));
  ASSERT_NE(tree.root.find("/h/D"), nullptr);
  EXPECT_EQ(tree.root.find("/h/D")->otherBytes, 100u);
  // The bytes must land in the remade /h/D and not in the root's folded part. The root still adds
  // up: 600 + 300 + 100.
  EXPECT_EQ(tree.root.otherBytes, 0u);
  EXPECT_EQ(tree.root.bytes, 1000u);
}

// The Trash's folder held nothing but the item: it comes back into it.
TEST(SpaceTreeTrash, AnItemBesideTheTrashComesBack) {
  SpaceTree tree;
  tree.root =
      folder("/h", 500, 5, 200, 2, {folder("/h/share", 300, 3, 0, 0, {folder("/h/share/foo", 300, 3, 300, 3)})});
  const SpaceTree before = tree;
  // Both the item and the Trash lie in /h/share, which loses 300 and gains 300.
  auto move = tree.applyTrashMoves("/h/share/foo", 0, "/h/share/Trash");
  ASSERT_TRUE(move);
  EXPECT_EQ(tree.root.find("/h/share")->bytes, 300u);
  EXPECT_EQ(tree.root.find("/h/share/Trash")->bytes, 300u);
  // Emptying the Trash leaves /h/share with nothing in it for a moment. It has to survive the
  // removal of emptied folders, as the item's parent.
  EXPECT_TRUE(tree.revertMove(*move, "/h/share/Trash"));
  EXPECT_EQ(tree, before);
}

// A walk that came after the item went home measured it there: what is
// folded outside the Trash is something else and stays.
TEST(SpaceTreeTrash, BytesFoldedOutsideTheTrashAreNotTheItems) {
  SpaceTree tree = sampleTree();
  const SpaceTree before = tree;
  // There is no node for /h/T, and the closest folder above is the root with 100 folded bytes.
  // They would cover the 50, yet must not be touched.
  EXPECT_FALSE(tree.returnFromTrash("/h/T/files/c", "/h/A/c", 50));
  EXPECT_FALSE(tree.dropMeasured("/h/T/files/c", 50, 0, "/h/T"));
  // This call's result is not checked here; the comparison of the trees shows that it did nothing.
  tree.dropFromTrash(std::nullopt, "/h/T", "/h/T/files/c", 50);
  EXPECT_EQ(tree, before);
}

TEST(SpaceTreeTrash, WhatTheTrashMeasuredLeavesTheTree) {
  SpaceTree tree = treeWithTrash();
  // A note folded in the Trash's folder: its bytes and one file.
  ASSERT_TRUE(tree.dropMeasured("/h/T/files/c.trashinfo", 100, 1, "/h/T"));
  EXPECT_EQ(tree.root.bytes, 900u);
  EXPECT_EQ(tree.root.fileCount, 9u);
  EXPECT_EQ(tree.root.find("/h/T/files")->otherBytes, 0u);
  // Nothing goes home, so the root shrinks: 900 - 300 bytes. The 3 files are not passed in; they
  // come from the node for "c", taking the count from 9 to 6.
  tree.dropFromTrash(std::nullopt, "/h/T", "/h/T/files/c", 300);
  EXPECT_EQ(tree.root.bytes, 600u);
  EXPECT_EQ(tree.root.fileCount, 6u);
  EXPECT_EQ(tree.root.find("/h/T"), nullptr);  // emptied out, gone
}

}  // namespace
}  // namespace bm
