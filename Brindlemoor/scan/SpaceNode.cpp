/*
 * Finds nodes of the measured tree by path and edits the tree in place when an item goes to the
 * Trash or comes back. Each edit follows one chain of children down from the node it is called on,
 * adjusts the totals along it and re-sorts the child lists whose sizes changed. removeDescendant
 * and reinsertMoved leave the first node's own totals to the caller, while the two Trash credit
 * methods change them there too.
 */
#include "scan/SpaceNode.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "scan/SpaceTree.h"

namespace bm {
namespace {

// A template so that both find overloads share one loop: Node becomes const SpaceNode or
// SpaceNode.
template <typename Node>
Node* findIn(Node& node, std::string_view path) {
  Node* current = &node;
  while (true) {
    if (current->path == path) return current;
    if (!pathIsWithin(path, current->path)) return nullptr;
    Node* next = nullptr;
    // There is no going back: if two siblings held the path, the second would not be searched.
    for (auto& child : current->children) {
      if (pathIsWithin(path, child.path)) {
        next = &child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
}

// The first child whose path holds `path`.
SpaceNode* childHolding(SpaceNode& node, std::string_view path) {
  for (auto& child : node.children)
    if (pathIsWithin(path, child.path)) return &child;
  return nullptr;
}

}  // namespace

bool precedesInNodeOrder(const SpaceNode& a, const SpaceNode& b) {
  if (a.bytes != b.bytes) return a.bytes > b.bytes;
  return a.name < b.name;
}

void sortInNodeOrder(std::vector<SpaceNode>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(), precedesInNodeOrder);
}

const SpaceNode* SpaceNode::find(std::string_view target) const {
  return findIn(*this, target);
}
SpaceNode* SpaceNode::find(std::string_view target) {
  return findIn(*this, target);
}

int64_t SpaceNode::nodeCount() const {
  int64_t count = 1;
  for (const auto& child : children) count += child.nodeCount();
  return count;
}

void SpaceNode::sortChildren() {
  sortInNodeOrder(children);
}

// Trailing slashes go first, but one character is kept: "/a/b//" gives "b", "//" gives "/".
std::string SpaceNode::nameForPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string SpaceNode::parentPath(std::string_view path) {
  size_t slash = path.rfind('/');
  // A bare name without any slash also gives "/", so repeated calls end there.
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

bool SpaceNode::removeDescendant(const std::string& target, uint64_t& takenBytes, uint64_t& takenFiles,
                                 std::optional<SpaceNode>& removed, std::string& removedFrom, bool isRoot) {
  auto exact = std::find_if(children.begin(), children.end(), [&](const SpaceNode& c) { return c.path == target; });
  if (exact != children.end()) {
    takenBytes = exact->bytes;
    takenFiles = exact->fileCount;
    removed = std::move(*exact);
    children.erase(exact);
    // Records the folder that lost the item.
    removedFrom = path;
  } else if (SpaceNode* holder = childHolding(*this, target)) {
    if (!holder->removeDescendant(target, takenBytes, takenFiles, removed, removedFrom, false)) return false;
    sortChildren();
  } else {
    // The requested size is capped here: asked for 50 with otherBytes at 30, it takes 30, and the
    // nodes above lose 30 as well. takenFiles keeps the value it came in with.
    uint64_t take = std::min(otherBytes, takenBytes);
    if (take == 0) return false;
    otherBytes -= take;
    otherCount = saturatingSubtract(otherCount, 1);
    takenBytes = take;
    removed.reset();
    removedFrom = path;
  }
  // Runs as the recursion unwinds, because takenBytes is only settled at the deepest node.
  if (!isRoot) {
    bytes = saturatingSubtract(bytes, takenBytes);
    fileCount = saturatingSubtract(fileCount, takenFiles);
  }
  return true;
}

void SpaceNode::addTrashCredit(uint64_t creditBytes, uint64_t creditFiles, const std::string& trashPath,
                               uint64_t count) {
  bytes = saturatingAdd(bytes, creditBytes);
  fileCount = saturatingAdd(fileCount, creditFiles);
  if (path == trashPath) {
    otherBytes = saturatingAdd(otherBytes, creditBytes);
    otherCount = saturatingAdd(otherCount, count);
    return;
  }
  // If no child holds the Trash folder, the bytes land in this node's otherBytes, but otherCount
  // stays as it was.
  if (SpaceNode* holder = childHolding(*this, trashPath))
    holder->addTrashCredit(creditBytes, creditFiles, trashPath, count);
  else
    otherBytes = saturatingAdd(otherBytes, creditBytes);
  sortChildren();
}

void SpaceNode::removeTrashCredit(uint64_t creditBytes, uint64_t creditFiles, const std::string& trashPath) {
  bytes = saturatingSubtract(bytes, creditBytes);
  fileCount = saturatingSubtract(fileCount, creditFiles);
  // Repeats the walk of addTrashCredit, so the credit leaves the same otherBytes only while the
  // same nodes still hold trashPath.
  if (SpaceNode* holder = childHolding(*this, trashPath)) {
    holder->removeTrashCredit(creditBytes, creditFiles, trashPath);
    sortChildren();
    return;
  }
  otherBytes = saturatingSubtract(otherBytes, creditBytes);
  if (path == trashPath) otherCount = saturatingSubtract(otherCount, 1);
}

bool SpaceNode::reinsertMoved(const SpaceTreeMove& move, bool isRoot) {
  if (!isRoot) {
    bytes = saturatingAdd(bytes, move.bytes);
    fileCount = saturatingAdd(fileCount, move.files);
  }
  if (path == move.parentPath) {
    // An item that had its own node returns as a child; one that was folded away goes back into
    // otherBytes as one entry.
    if (move.wasNode) {
      children.push_back(move.node);
      sortChildren();
    } else {
      otherBytes = saturatingAdd(otherBytes, move.bytes);
      otherCount = saturatingAdd(otherCount, 1);
    }
    return true;
  }
  SpaceNode* holder = childHolding(*this, move.parentPath);
  if (!holder) return false;
  bool answer = holder->reinsertMoved(move, false);
  sortChildren();
  return answer;
}

}  // namespace bm
