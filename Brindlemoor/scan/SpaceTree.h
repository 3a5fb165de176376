#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scan/ScanWarning.h"
#include "scan/SpaceNode.h"

namespace bm {

// One item taken out of the tree because it went to the Trash; enough to put
// it back.
struct SpaceTreeMove {
  SpaceNode node;          // the removed node, or a stand-alone file node for an item folded into otherBytes
  std::string parentPath;  // the node it was removed from
  uint64_t bytes = 0;      // taken out at its old place
  uint64_t files = 0;
  bool wasNode = false;          // it had a node of its own
  bool creditedToTrash = false;  // its bytes went to the Trash inside this tree
  bool operator==(const SpaceTreeMove&) const = default;
};

// The measured home tree.
struct SpaceTree {
  SpaceNode root;
  bool isTruncated = false;           // the scan stopped at its time limit
  std::vector<ScanWarning> warnings;  // each once
  uint64_t scannedNodeCount = 0;
  uint64_t durationMs = 0;

  bool operator==(const SpaceTree&) const = default;

  // Takes the item at `path` (measured at `bytes`) out of the tree and
  // credits it to the Trash folder `trashPath` when that lies inside the
  // tree. Nothing, and no change, for the root itself, a path outside the
  // tree or inside the Trash, or an item that has neither a node nor folded
  // bytes to take.
  std::optional<SpaceTreeMove> applyTrashMoves(const std::string& path, uint64_t bytes, const std::string& trashPath);

  // Undoes one move (newest first). False, and no change, when the move's
  // parent folder is no longer in the tree.
  bool revertMove(const SpaceTreeMove& move, const std::string& trashPath);

  // Takes a move's credit back out of the Trash; an emptied Trash node
  // directly under the root disappears.
  void undoTrashCredit(const std::string& trashPath, uint64_t bytes, uint64_t files);

  // An item that lay in the Trash when the tree was measured (at
  // `trashItemPath`, `bytes`) went back to `originalPath`: its node or bytes
  // leave the Trash for the deepest folder of the tree holding that path.
  // False, and no change, when the tree holds nothing of it in the Trash.
  bool returnFromTrash(const std::string& trashItemPath, const std::string& originalPath, uint64_t bytes);

  // Takes what the tree measured at `path` out of it: its node, or else
  // `bytes` and `files` folded into the deepest folder holding it, which
  // must lie within `within` (what is folded elsewhere is something else).
  // False, and no change, when the tree holds nothing of it there.
  bool dropMeasured(const std::string& path, uint64_t bytes, uint64_t files, const std::string& within);

  // The Trash was emptied of an item: what it took there leaves the tree.
  // `move`: the item's own move record (its credit goes); without one, the
  // item as the tree measured it inside the Trash (at `trashItemPath`).
  void dropFromTrash(const std::optional<SpaceTreeMove>& move, const std::string& trashPath,
                     const std::string& trashItemPath, uint64_t bytes);
};

}  // namespace bm
