#include "model/ScanSpaceTree.h"

#include <algorithm>
#include <map>

#include "fs/PathPolicy.h"
#include "platform/qt/NotifyOnChange.h"

namespace bm {

void ScanSpaceTree::replace(std::shared_ptr<const SpaceTree> tree) {
  store(std::move(tree));
  assignNotifying(this, spaceTreeIsStale_, false, &ScanSpaceTree::spaceTreeIsStaleChanged);
  assignNotifying(this, lastSpaceMoves_, {}, &ScanSpaceTree::lastSpaceMovesChanged);
}

void ScanSpaceTree::store(std::shared_ptr<const SpaceTree> tree) {
  assignNotifying(this, spaceTree_, std::move(tree), &ScanSpaceTree::spaceTreeChanged);
  ++spaceTreeGeneration_;
  emit spaceTreeGenerationChanged();
}

void ScanSpaceTree::applyMoves(const std::set<std::string>& movedPaths, const std::vector<VaultPlanItem>& items) {
  if (!spaceTree_) return;
  std::map<std::string, uint64_t> bytesByPath;
  std::vector<std::string> moved;
  for (const VaultPlanItem& item : items) {
    uint64_t& bytes = bytesByPath[item.resolvedPath];
    bytes = std::max(bytes, item.physicalBytes);
    if (movedPaths.contains(item.requestedPath)) moved.push_back(item.resolvedPath);
  }
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  std::stable_sort(moved.begin(), moved.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  SpaceTree tree = *spaceTree_;
  std::vector<SpaceTreeMove> moves;
  for (const std::string& path : moved) {
    const bool inside = std::any_of(moves.begin(), moves.end(),
                                    [&](const SpaceTreeMove& move) { return pathIsWithin(path, move.node.path); });
    if (inside) continue;
    if (std::optional<SpaceTreeMove> move = tree.applyTrashMoves(path, bytesByPath[path], trashFolder_))
      moves.push_back(std::move(*move));
  }
  store(std::make_shared<const SpaceTree>(std::move(tree)));
  assignNotifying(this, lastSpaceMoves_, std::move(moves), &ScanSpaceTree::lastSpaceMovesChanged);
}

void ScanSpaceTree::revertMoves(const std::set<std::string>& restoredPaths) {
  if (!spaceTree_ || lastSpaceMoves_.empty()) return;
  SpaceTree tree = *spaceTree_;
  for (auto move = lastSpaceMoves_.rbegin(); move != lastSpaceMoves_.rend(); ++move) {
    if (!restoredPaths.contains(move->node.path)) continue;
    if (!tree.revertMove(*move, trashFolder_))
      assignNotifying(this, spaceTreeIsStale_, true, &ScanSpaceTree::spaceTreeIsStaleChanged);
  }
  store(std::make_shared<const SpaceTree>(std::move(tree)));
  std::vector<SpaceTreeMove> kept = lastSpaceMoves_;
  std::erase_if(kept, [&](const SpaceTreeMove& move) { return restoredPaths.contains(move.node.path); });
  assignNotifying(this, lastSpaceMoves_, std::move(kept), &ScanSpaceTree::lastSpaceMovesChanged);
}

}  // namespace bm
