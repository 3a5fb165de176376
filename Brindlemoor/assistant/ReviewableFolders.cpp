#include "assistant/ReviewableFolders.h"

#include <algorithm>

#include "assistant/IntelligenceFacts.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Target.h"
#include "fs/PathPolicy.h"

namespace bm {
namespace {

bool qualifies(const SpaceNode& child, uint64_t threshold, const PathPolicy& paths, const CatalogIndex& catalogIndex) {
  if (child.kind != SpaceNode::Kind::directory || child.bytes < threshold) return false;
  if (!isShareableWithAssistant(homeRelativePath(child.path, paths.home()), paths)) return false;
  if (child.path.ends_with("/.Trash")) return false;
  return catalogIndex.lookup(child.path) == nullptr;
}

bool descends(size_t count, int depth, int depthLimit, uint64_t covered, uint64_t rest, uint64_t bytes,
              uint64_t threshold) {
  if (count == 0) return false;
  const bool mostly = static_cast<double>(covered) >= 0.85 * static_cast<double>(bytes);
  if (count == 1) {
    if (depth == 0) return true;
    if (depth == 1) return mostly;
    return depth < depthLimit && mostly && rest < threshold;
  }
  if (depth <= 1) return true;
  return depth < depthLimit && rest < threshold;
}

void visit(const SpaceNode& node, int depth, uint64_t threshold, const PathPolicy& paths, int depthLimit,
           std::vector<SpaceNode>& result, const CatalogIndex& catalogIndex) {
  std::vector<const SpaceNode*> candidates;
  uint64_t covered = 0;
  for (const SpaceNode& child : node.children) {
    if (!qualifies(child, threshold, paths, catalogIndex)) continue;
    candidates.push_back(&child);
    covered = saturatingAdd(covered, child.bytes);
  }
  const uint64_t rest = saturatingSubtract(node.bytes, covered);
  if (descends(candidates.size(), depth, depthLimit, covered, rest, node.bytes, threshold)) {
    for (const SpaceNode* child : candidates)
      visit(*child, depth + 1, threshold, paths, depthLimit, result, catalogIndex);
    return;
  }
  if (depth <= 0) return;
  SpaceNode listed;
  listed.name = node.name;
  listed.path = node.path;
  listed.kind = node.kind;
  listed.bytes = node.bytes;
  listed.fileCount = node.fileCount;
  listed.latestChange = node.latestChange;
  listed.otherBytes = node.otherBytes;
  listed.otherCount = node.otherCount;
  listed.isCollapsed = node.isCollapsed;
  listed.isComplete = node.isComplete;
  result.push_back(std::move(listed));
}

}  // namespace

void collectReviewableFolders(const SpaceNode& node, int depth, uint64_t threshold, const PathPolicy& paths,
                              int depthLimit, std::vector<SpaceNode>& result, const CatalogIndex& catalogIndex) {
  visit(node, depth, threshold, paths, depthLimit, result, catalogIndex);
}

std::vector<SpaceNode> automaticReviewFolders(const SpaceNode& root, const PathPolicy& paths,
                                              const CatalogIndex& catalogIndex, uint64_t threshold) {
  std::vector<SpaceNode> folders;
  collectReviewableFolders(root, 0, threshold, paths, kAutomaticReviewDepthLimit, folders, catalogIndex);
  std::stable_sort(folders.begin(), folders.end(),
                   [](const SpaceNode& a, const SpaceNode& b) { return a.bytes > b.bytes; });
  return folders;
}

}  // namespace bm
