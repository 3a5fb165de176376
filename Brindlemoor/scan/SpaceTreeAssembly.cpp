// Building nodes from finished folders, putting the root together from the
// work items, and cutting the tree to its node budget.

#include <algorithm>
#include <unordered_map>

#include "base/SaturatingAdd.h"
#include "scan/SpaceTreeScanner.h"

namespace bm {
namespace {

// One node as it competes for a place in the budget. Its order is its pre-order number, which
// carries the decision back to pruneTree once sorting has shuffled the entries.
struct BudgetEntry {
  uint64_t bytes = 0;
  int64_t depth = 0;
  size_t order = 0;
};

// Lists the descendants in pre-order without the node itself, so entries.size() at the push is the
// child's number. pruneTree has to count in the same order, or the marks would hit the wrong
// nodes. A root holding A (with A1 inside) and B numbers them A 0, A1 1, B 2.
void collectNodes(const SpaceNode& node, int64_t depth, std::vector<BudgetEntry>& entries) {
  for (const SpaceNode& child : node.children) {
    entries.push_back(BudgetEntry{child.bytes, depth, entries.size()});
    collectNodes(child, depth + 1, entries);
  }
}

// Leaves out the node itself, whose number the caller has already used up.
size_t descendantCount(const SpaceNode& node) {
  size_t count = 0;
  for (const SpaceNode& child : node.children) count += 1 + descendantCount(child);
  return count;
}

// Keeps the marked children (numbered in pre-order by `counter`) and folds
// the others into the node's other bytes and count.
void pruneTree(SpaceNode& node, size_t& counter, const std::vector<bool>& keep) {
  std::vector<SpaceNode> kept;
  for (SpaceNode& child : node.children) {
    const size_t order = counter++;
    if (keep[order]) {
      pruneTree(child, counter, keep);
      kept.push_back(std::move(child));
    } else {
      // With A (holding A1) and B, dropping A moves the counter from 1 to 2, so B still reads its
      // own mark. The child counts as one entry below, however much lay inside it.
      counter += descendantCount(child);  // the dropped subtree's numbers
      node.otherCount = saturatingAdd(node.otherCount, 1);
      node.otherBytes = saturatingAdd(node.otherBytes, child.bytes);
    }
  }
  node.children = std::move(kept);
}

}  // namespace

// Above the depth limit the folder shows its kept children. At the limit all its bytes and entries
// go into the other figures, and it counts as collapsed only if it had entries, so an empty folder
// there stays a plain one.
SpaceNode SpaceTreeScanner::makeNode(const Frame& frame) const {
  SpaceNode node;
  node.name = SpaceNode::nameForPath(frame.path);
  node.path = frame.path;
  node.kind = SpaceNode::Kind::directory;
  node.bytes = frame.total;
  node.fileCount = frame.files;
  node.latestChange = frame.latest;
  node.isComplete = frame.complete;
  node.stoppedEarly = frame.stoppedEarly;
  if (frame.depth < options.maxDepth) {
    assembleChildren(node, frame.kept, frame.entries);
  } else {
    node.otherBytes = frame.total;
    node.otherCount = frame.entries;
    node.isCollapsed = frame.entries != 0;
  }
  return node;
}

// Needs node.bytes to be final, because the remainder is worked out from it. With 100 bytes, 5
// entries, candidates of 60, 30 and 0 bytes and room for all, two children stay, otherBytes is 10
// and otherCount is 3.
void SpaceTreeScanner::assembleChildren(SpaceNode& node, std::vector<SpaceNode> candidates, uint64_t entries) const {
  std::erase_if(candidates, [](const SpaceNode& c) { return c.bytes == 0; });
  sortInNodeOrder(candidates);
  // A negative limit has to become 0 before the cast, or it would turn into a huge count and cut
  // nothing.
  const auto most = static_cast<size_t>(std::max<int64_t>(options.maxChildren, 0));
  if (candidates.size() > most) candidates.resize(most);
  uint64_t sum = 0;
  for (const SpaceNode& child : candidates) sum = saturatingAdd(sum, child.bytes);
  // Guards the unsigned subtraction: children that add up to more than the folder leave 0 rather
  // than a wrapped figure.
  node.otherBytes = node.bytes >= sum ? node.bytes - sum : 0;
  node.otherCount = entries > candidates.size() ? entries - candidates.size() : 0;
  node.children = std::move(candidates);
}

// Results are keyed by an item's index in `items`, so both must come from the same run. Items at
// depth 1 sit right under the root; those at depth 2 are joined to the shallow folder whose path
// is their parent.
SpaceNode SpaceTreeScanner::buildRoot(const std::string& rootPath, const std::vector<WorkItem>& items,
                                      const std::map<size_t, ItemResult>& results, bool truncated) const {
  std::optional<FileStatus> rootStatus = statPath(rootPath);
  std::unordered_map<std::string, std::vector<size_t>> secondLevel;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].depth == 2) secondLevel[SpaceNode::parentPath(items[i].path)].push_back(i);

  SpaceNode root;
  root.name = SpaceNode::nameForPath(rootPath);
  root.path = rootPath;
  root.latestChange = rootStatus ? rootStatus->modified.seconds : 0;
  std::vector<SpaceNode> candidates;
  bool complete = true;
  bool stoppedEarly = false;
  uint64_t topCount = 0;
  // An item without a result was never reached when the time limit cut the
  // walk short; else it could not be opened.
  auto missing = [&](SpaceNode& node) {
    node.isComplete = false;
    node.stoppedEarly = node.stoppedEarly || truncated;
  };

  for (size_t i = 0; i < items.size(); ++i) {
    const WorkItem& item = items[i];
    if (item.depth != 1) continue;
    ++topCount;
    auto found = results.find(i);
    SpaceNode node;
    if (!item.shallow) {
      // No node is made for it, but it was already counted in topCount, so it still shows up in
      // the root's otherCount.
      if (found == results.end()) {
        complete = false;
        stoppedEarly = stoppedEarly || truncated;
        continue;
      }
      node = found->second.node;
    } else {
      const std::vector<size_t>* group = nullptr;
      if (auto g = secondLevel.find(item.path); g != secondLevel.end()) group = &g->second;
      uint64_t entries = 0;
      if (found != results.end()) {
        node = found->second.node;
        entries = found->second.entries;
      } else {
        // The folder's own listing is absent, yet its subfolders may have finished and need a node
        // to hang on. The number of those items stands in for the entry count.
        node.name = SpaceNode::nameForPath(item.path);
        node.path = item.path;
        missing(node);
        entries = group ? group->size() : 0;
      }
      // Taken out because assembleChildren replaces the children. The folder's own candidates and
      // its subfolders then compete under one limit.
      std::vector<SpaceNode> folderCandidates = std::move(node.children);
      node.children.clear();
      if (group) {
        for (size_t j : *group) {
          auto sub = results.find(j);
          if (sub == results.end()) {
            missing(node);
            continue;
          }
          const SpaceNode& subNode = sub->second.node;
          // Added before the children are assembled, so a subfolder too small for a node still
          // ends up in the folder's otherBytes.
          node.bytes = saturatingAdd(node.bytes, subNode.bytes);
          node.fileCount = saturatingAdd(node.fileCount, subNode.fileCount);
          node.latestChange = std::max(node.latestChange, subNode.latestChange);
          if (!subNode.isComplete) node.isComplete = false;
          if (subNode.stoppedEarly) node.stoppedEarly = true;
          if (options.maxDepth >= 2 && subNode.bytes >= options.minimumNodeBytes) folderCandidates.push_back(subNode);
        }
      }
      if (options.maxDepth >= 2) {
        assembleChildren(node, std::move(folderCandidates), entries);
      } else {
        // With a depth limit below 2 a top-level folder is the last level shown and keeps only its
        // totals.
        node.otherBytes = node.bytes;
        node.otherCount = entries;
        node.isCollapsed = entries != 0;
      }
    }
    root.bytes = saturatingAdd(root.bytes, node.bytes);
    root.fileCount = saturatingAdd(root.fileCount, node.fileCount);
    root.latestChange = std::max(root.latestChange, node.latestChange);
    if (!node.isComplete) complete = false;
    if (node.stoppedEarly) stoppedEarly = true;
    // Comes last because the move empties the node that the totals above read. A node under the
    // minimum is left to the root's otherBytes.
    if (node.bytes >= options.minimumNodeBytes) candidates.push_back(std::move(node));
  }

  if (options.maxDepth >= 1) {
    assembleChildren(root, std::move(candidates), topCount);
  } else {
    root.otherBytes = root.bytes;
    root.otherCount = topCount;
    root.isCollapsed = topCount != 0;
  }
  root.isComplete = complete;
  root.stoppedEarly = stoppedEarly;
  return root;
}

// The root itself is not charged to the budget. With a budget of 2 and A 50 (holding A1 50) and B
// 40, the ranking is A, A1, B, so B folds into the root as 40 other bytes. A negative budget acts
// as 0 and folds everything.
SpaceNode SpaceTreeScanner::applyNodeBudget(SpaceNode root) const {
  std::vector<BudgetEntry> entries;
  collectNodes(root, 1, entries);
  if (options.nodeBudget >= 0 && static_cast<size_t>(options.nodeBudget) >= entries.size()) return root;
  std::vector<BudgetEntry> ranked = entries;
  std::sort(ranked.begin(), ranked.end(), [](const BudgetEntry& a, const BudgetEntry& b) {
    // Equal sizes go to the shallower node, so a folder whose only content is one child ranks
    // ahead of it. This matters because dropping a folder drops its whole subtree, marked or not.
    // The order number makes the result repeatable.
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.order < b.order;
  });
  std::vector<bool> keep(entries.size(), false);
  const auto budget = static_cast<size_t>(std::max<int64_t>(options.nodeBudget, 0));
  for (size_t i = 0; i < budget && i < ranked.size(); ++i) keep[ranked[i].order] = true;
  size_t counter = 0;
  pruneTree(root, counter, keep);
  return root;
}

}  // namespace bm
