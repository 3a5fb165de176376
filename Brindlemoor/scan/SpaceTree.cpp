#include "scan/SpaceTree.h"

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "platform/Date.h"

namespace bm {
namespace {

// Makes the folders between the root and `folder` that the tree lacks (not
// inside a collapsed one), dated `latestChange`.
void makeFolderNodes(SpaceNode& root, const std::string& folderPath, int64_t latestChange) {
  SpaceNode* holder = &root;
  while (holder->path != folderPath && !holder->isCollapsed) {
    auto next = std::find_if(holder->children.begin(), holder->children.end(),
                             [&](const SpaceNode& child) { return pathIsWithin(folderPath, child.path); });
    if (next != holder->children.end()) {
      holder = &*next;
      continue;
    }
    const std::string prefix = holder->path == "/" ? "" : holder->path;
    const size_t end = folderPath.find('/', prefix.size() + 1);
    SpaceNode folder;
    folder.path = folderPath.substr(0, end);
    folder.name = SpaceNode::nameForPath(folder.path);
    folder.kind = SpaceNode::Kind::directory;
    folder.latestChange = latestChange;
    holder->children.push_back(std::move(folder));
    holder = &holder->children.back();
  }
}

// A Trash that was empty when measured has no node yet.
void makeTrashNodes(SpaceNode& root, const std::string& trashPath) {
  makeFolderNodes(root, trashPath, static_cast<int64_t>(Date::now().secondsSince1970));
}

// Folders on the way to the Trash left with nothing go: a move made them.
bool pruneEmpty(SpaceNode& node, const std::string& trashPath) {
  for (auto child = node.children.begin(); child != node.children.end(); ++child) {
    if (!pathIsWithin(trashPath, child->path)) continue;
    if (pruneEmpty(*child, trashPath)) node.children.erase(child);
    break;
  }
  return node.kind == SpaceNode::Kind::directory && node.bytes == 0 && node.children.empty();
}

}  // namespace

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
  makeTrashNodes(root, trashPath);
  auto holder = std::find_if(root.children.begin(), root.children.end(),
                             [&](const SpaceNode& child) { return pathIsWithin(trashPath, child.path); });
  if (holder != root.children.end())
    holder->addTrashCredit(takenBytes, takenFiles, trashPath, 1);
  else
    root.otherBytes = saturatingAdd(root.otherBytes, takenBytes);
  root.sortChildren();
  return move;
}

bool SpaceTree::revertMove(const SpaceTreeMove& move, const std::string& trashPath) {
  if (move.parentPath != root.path && !root.find(move.parentPath)) return false;
  // Back in its folder before the Trash lets it go: a folder holding both
  // never looks empty on the way.
  const bool back = root.reinsertMoved(move, true);
  if (move.creditedToTrash) {
    undoTrashCredit(trashPath, move.bytes, move.files);
  } else {
    root.bytes = saturatingAdd(root.bytes, move.bytes);
    root.fileCount = saturatingAdd(root.fileCount, move.files);
  }
  return back;
}

void SpaceTree::undoTrashCredit(const std::string& trashPath, uint64_t bytes, uint64_t files) {
  auto holder = std::find_if(root.children.begin(), root.children.end(),
                             [&](const SpaceNode& child) { return pathIsWithin(trashPath, child.path); });
  if (holder != root.children.end())
    holder->removeTrashCredit(bytes, files, trashPath);
  else
    root.otherBytes = saturatingSubtract(root.otherBytes, bytes);
  pruneEmpty(root, trashPath);
  root.sortChildren();
}

namespace {

// The deepest node of the tree holding `path` (or at it).
const SpaceNode& deepestHolder(const SpaceNode& root, const std::string& path) {
  const SpaceNode* holder = &root;
  while (true) {
    auto next = std::find_if(holder->children.begin(), holder->children.end(),
                             [&](const SpaceNode& child) { return pathIsWithin(path, child.path); });
    if (next == holder->children.end()) return *holder;
    holder = &*next;
  }
}

// The Trash folder an item in it lies in: "<trash>/files/<name>" → "<trash>".
std::string trashOf(const std::string& trashItemPath) {
  return SpaceNode::parentPath(SpaceNode::parentPath(trashItemPath));
}

void repath(SpaceNode& node, const std::string& from, const std::string& to) {
  node.path = to + node.path.substr(from.size());
  for (SpaceNode& child : node.children) repath(child, from, to);
}

}  // namespace

bool SpaceTree::returnFromTrash(const std::string& trashItemPath, const std::string& originalPath, uint64_t bytes) {
  if (originalPath == root.path || !pathIsWithin(originalPath, root.path) || trashItemPath == root.path ||
      !pathIsWithin(trashItemPath, root.path))
    return false;
  // Bytes folded outside the Trash are not the item's: a walk that came
  // after the item went home measured it there.
  if (!pathIsWithin(deepestHolder(root, trashItemPath).path, trashOf(trashItemPath))) return false;
  uint64_t takenBytes = bytes;
  uint64_t takenFiles = 0;
  std::optional<SpaceNode> removed;
  std::string from;
  if (!root.removeDescendant(trashItemPath, takenBytes, takenFiles, removed, from, true)) return false;
  // The folders the move emptied, which a walk after it no longer saw, are
  // back on the disk with what returns into them.
  makeFolderNodes(root, SpaceNode::parentPath(originalPath), removed ? removed->latestChange : 0);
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
  const bool back = root.reinsertMoved(move, true);
  pruneEmpty(root, trashItemPath);
  return back;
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
  dropMeasured(trashItemPath, bytes, 0, trashOf(trashItemPath));
}

bool SpaceTree::dropMeasured(const std::string& path, uint64_t bytes, uint64_t files, const std::string& within) {
  if (path == root.path || !pathIsWithin(path, root.path) || !pathIsWithin(deepestHolder(root, path).path, within))
    return false;
  uint64_t takenBytes = bytes;
  uint64_t takenFiles = files;
  std::optional<SpaceNode> removed;
  std::string from;
  if (!root.removeDescendant(path, takenBytes, takenFiles, removed, from, true)) return false;
  root.bytes = saturatingSubtract(root.bytes, takenBytes);
  root.fileCount = saturatingSubtract(root.fileCount, takenFiles);
  pruneEmpty(root, path);
  root.sortChildren();
  return true;
}

}  // namespace bm
