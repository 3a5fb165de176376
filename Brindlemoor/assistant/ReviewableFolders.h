#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scan/CatalogIndex.h"
#include "scan/SpaceNode.h"

namespace bm {

class PathPolicy;

// The big folders of a space tree an automatic review would take: folders
// of at least `threshold` that may be named to the assistant (judged by
// `paths`), outside the folders where apps keep their own data (~/.config,
// ~/.cache, ~/.local, ~/.var, ~/snap), not in a Trash and not at a catalogue
// location. A big folder is replaced by its big sub-folders when they cover
// it (always at depths 0 and 1 with two or more; deeper, within
// `depthLimit`, when what they leave is under the threshold; a single one
// must hold 85 %). The node at depth 0 is never listed. Appends to `result`
// in walk order; each listed node is copied without its children (callers
// read path, bytes and latestChange only), so the walk costs nothing below
// what it lists.
void collectReviewableFolders(const SpaceNode& node, int depth, uint64_t threshold, const PathPolicy& paths,
                              int depthLimit, std::vector<SpaceNode>& result, const CatalogIndex& catalogIndex);

inline constexpr uint64_t kAutomaticReviewThreshold = 5'368'709'120;  // 5 GiB

// The automatic review's list: the walk from the tree's root with the
// threshold (5 GiB) and depth limit 4, largest first (a stable sort).
std::vector<SpaceNode> automaticReviewFolders(const SpaceNode& root, const PathPolicy& paths,
                                              const CatalogIndex& catalogIndex,
                                              uint64_t threshold = kAutomaticReviewThreshold);
inline constexpr int kAutomaticReviewDepthLimit = 4;

}  // namespace bm
