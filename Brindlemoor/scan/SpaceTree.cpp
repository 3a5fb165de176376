#include "scan/SpaceTree.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "platform/Date.h"

namespace bm {

std::optional<SpaceTreeMove> SpaceTree::applyTrashMoves(const std::string& path, uint64_t requestedBytes,
                                                        const std::string& trashPath) {
  if (path == root.path || !pathIsWithin(path, root.path) || pathIsWithin(path, trashPath)) return std::nullopt;

  uint64_t takenBytes = requestedBytes;
  uint64_t takenFiles = 0;
  std::optional<SpaceNode> removed;
  std::string parentPath;
  if (!root.removeDescendant(path, takenBytes, takenFiles, removed, parentPath, true)) return std::nullopt;

  SpaceTreeMove move;
  move.wasNode = removed.has_value();
  if (removed) {
    move.node = std::move(*removed);
  } else {
    move.node.name = SpaceNode::nameForPath(path);
    move.node.path = path;
    move.node.kind = SpaceNode::Kind::file;
    move.node.bytes = takenBytes;
  }
  move.parentPath = parentPath;
  move.bytes = takenBytes;
  move.files = takenFiles;

  if (trashPath == root.path || !pathIsWithin(trashPath, root.path)) {
    // The Trash lies outside this tree: the bytes leave it.
    root.bytes = saturatingSubtract(root.bytes, takenBytes);
    root.fileCount = saturatingSubtract(root.fileCount, takenFiles);
    move.creditedToTrash = false;
    return move;
  }

  move.creditedToTrash = true;
  auto holder = std::find_if(root.children.begin(), root.children.end(),
                             [&](const SpaceNode& child) { return pathIsWithin(trashPath, child.path); });
  if (holder != root.children.end()) {
    holder->addTrashCredit(takenBytes, takenFiles, trashPath, 1);
  } else if (SpaceNode::parentPath(trashPath) == root.path) {
    SpaceNode trash;
    trash.name = SpaceNode::nameForPath(trashPath);
    trash.path = trashPath;
    trash.kind = SpaceNode::Kind::directory;
    trash.bytes = takenBytes;
    trash.fileCount = takenFiles;
    trash.latestChange = static_cast<int64_t>(Date::now().secondsSince1970);
    trash.otherBytes = takenBytes;
    trash.otherCount = 1;
    root.children.push_back(std::move(trash));
  } else {
    root.otherBytes = saturatingAdd(root.otherBytes, takenBytes);
  }
  root.sortChildren();
  return move;
}

bool SpaceTree::revertMove(const SpaceTreeMove& move, const std::string& trashPath) {
  if (move.parentPath != root.path && !root.find(move.parentPath)) return false;
  if (move.creditedToTrash) {
    undoTrashCredit(trashPath, move.bytes, move.files);
  } else {
    root.bytes = saturatingAdd(root.bytes, move.bytes);
    root.fileCount = saturatingAdd(root.fileCount, move.files);
  }
  return root.reinsertMoved(move, true);
}

void SpaceTree::undoTrashCredit(const std::string& trashPath, uint64_t bytes, uint64_t files) {
  auto holder = std::find_if(root.children.begin(), root.children.end(),
                             [&](const SpaceNode& child) { return pathIsWithin(trashPath, child.path); });
  if (holder != root.children.end())
    holder->removeTrashCredit(bytes, files, trashPath);
  else
    root.otherBytes = saturatingSubtract(root.otherBytes, bytes);
  std::erase_if(root.children, [&](const SpaceNode& child) { return child.path == trashPath && child.bytes == 0; });
  root.sortChildren();
}

namespace {

void repath(SpaceNode& node, const std::string& from, const std::string& to) {
  node.path = to + node.path.substr(from.size());
  for (SpaceNode& child : node.children) repath(child, from, to);
}

}  // namespace

bool SpaceTree::returnFromTrash(const std::string& trashItemPath, const std::string& originalPath, uint64_t bytes) {
  if (originalPath == root.path || !pathIsWithin(originalPath, root.path) || trashItemPath == root.path ||
      !pathIsWithin(trashItemPath, root.path))
    return false;
  uint64_t takenBytes = bytes;
  uint64_t takenFiles = 0;
  std::optional<SpaceNode> removed;
  std::string from;
  if (!root.removeDescendant(trashItemPath, takenBytes, takenFiles, removed, from, true)) return false;
  // The deepest folder of the tree that holds the original place.
  const SpaceNode* holder = &root;
  while (true) {
    auto next = std::find_if(holder->children.begin(), holder->children.end(), [&](const SpaceNode& child) {
      return child.kind == SpaceNode::Kind::directory && child.path != originalPath &&
             pathIsWithin(originalPath, child.path);
    });
    if (next == holder->children.end()) break;
    holder = &*next;
  }
  SpaceTreeMove move;
  move.parentPath = holder->path;
  move.bytes = takenBytes;
  move.files = takenFiles;
  move.wasNode = removed && SpaceNode::parentPath(originalPath) == holder->path;
  if (move.wasNode) {
    move.node = std::move(*removed);
    repath(move.node, trashItemPath, originalPath);
    move.node.name = SpaceNode::nameForPath(originalPath);
  }
  return root.reinsertMoved(move, true);
}

void SpaceTree::dropFromTrash(const std::optional<SpaceTreeMove>& move, const std::string& trashPath,
                              const std::string& trashItemPath, uint64_t bytes) {
  if (move) {
    if (!move->creditedToTrash) return;  // its bytes left the tree as it moved
    undoTrashCredit(trashPath, move->bytes, move->files);
    root.bytes = saturatingSubtract(root.bytes, move->bytes);
    root.fileCount = saturatingSubtract(root.fileCount, move->files);
    return;
  }
  if (trashItemPath == root.path || !pathIsWithin(trashItemPath, root.path)) return;
  uint64_t takenBytes = bytes;
  uint64_t takenFiles = 0;
  std::optional<SpaceNode> removed;
  std::string from;
  if (!root.removeDescendant(trashItemPath, takenBytes, takenFiles, removed, from, true)) return;
  root.bytes = saturatingSubtract(root.bytes, takenBytes);
  root.fileCount = saturatingSubtract(root.fileCount, takenFiles);
  root.sortChildren();
}

}  // namespace bm
