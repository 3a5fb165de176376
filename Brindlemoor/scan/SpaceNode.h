#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

struct SpaceTreeMove;

// One folder or large file of the measured home tree. A folder's bytes are
// its children's bytes plus otherBytes: what no child shows (its own small
// files and everything folded away).
struct SpaceNode {
  enum class Kind { directory, file };

  std::string name;  // last path component; "/" for "/"
  std::string path;  // absolute
  Kind kind = Kind::directory;
  uint64_t bytes = 0;               // physical bytes in and below the node
  uint64_t fileCount = 0;           // regular files counted in bytes
  int64_t latestChange = 0;         // newest modification in the subtree, seconds since 1970; 0 when not measured
  std::vector<SpaceNode> children;  // in node order
  uint64_t otherBytes = 0;
  uint64_t otherCount = 0;
  bool isCollapsed = false;  // at the depth limit: nothing below is listed
  bool isComplete = true;    // every entry below was measured
  // Not complete because the scan's time limit left part of it unread; an
  // incomplete node without it holds folders that could not be read.
  bool stoppedEarly = false;

  bool operator==(const SpaceNode&) const = default;

  // The node of this subtree whose path is `path`; one child is followed per
  // level (the first that holds the path).
  const SpaceNode* find(std::string_view path) const;
  SpaceNode* find(std::string_view path);

  // Nodes of the subtree, this one included.
  int64_t nodeCount() const;

  // Re-sorts the children in node order.
  void sortChildren();

  // A node's name for its path: the last component; "/" for "/".
  static std::string nameForPath(std::string_view path);
  // The folder holding `path`: the text before the last "/", or "/" when
  // that "/" is the first character.
  static std::string parentPath(std::string_view path);

  // Steps of the Trash edits of SpaceTree. Each walks one path down from
  // this node and re-sorts the children lists it changes.

  // Takes the item at `path` out: a child node with that path, or else
  // `bytes` (at most the node's otherBytes) of the deepest node holding it.
  // `bytes` comes in as the requested size and leaves as what was taken;
  // `files` leaves as the files taken. Every node below the root on the way
  // loses them; the root is left to the caller.
  bool removeDescendant(const std::string& path, uint64_t& bytes, uint64_t& files, std::optional<SpaceNode>& removed,
                        std::string& parentPath, bool isRoot);
  // Adds a move's bytes to this node and on down to the Trash folder (or the
  // deepest node holding it, whose otherBytes take them).
  void addTrashCredit(uint64_t bytes, uint64_t files, const std::string& trashPath, uint64_t count);
  // Undoes addTrashCredit along the same path.
  void removeTrashCredit(uint64_t bytes, uint64_t files, const std::string& trashPath);
  // Puts a moved item back under its old parent. False when that parent is
  // no longer in the tree.
  bool reinsertMoved(const SpaceTreeMove& move, bool isRoot);
};

// The node order: bytes descending, then name ascending (plain byte order).
bool precedesInNodeOrder(const SpaceNode& a, const SpaceNode& b);
// Stable sort of a list of nodes in node order.
void sortInNodeOrder(std::vector<SpaceNode>& nodes);

inline uint64_t saturatingSubtract(uint64_t a, uint64_t b) {
  return a > b ? a - b : 0;
}

}  // namespace bm
