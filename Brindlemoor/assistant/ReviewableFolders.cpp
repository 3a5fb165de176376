/*
 * Walks a tree of measured folders and picks the large ones worth a review of their own. At each
 * folder, visit gathers the children that qualify, and descends decides whether to go into them or
 * to list the folder itself. It is always one or the other, so no listed folder lies within
 * another from the same walk. automaticReviewFolders starts at the root and sorts the result by
 * size.
 */
#include "assistant/ReviewableFolders.h"

#include <algorithm>

#include "assistant/IntelligenceFacts.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Target.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "scan/Verdicts.h"

namespace bm {
namespace {

// What one walk keeps to.
struct Walk {
  uint64_t threshold;
  int depthLimit;
  // Held by reference, so a Walk must not outlive the call that made it.
  const PathPolicy& paths;
  const CatalogIndex& catalogIndex;
  // Where apps keep their own data, left out whole: the top folders of the
  // home that hold the places Linux apps keep what they own (~/.config,
  // ~/.cache, ~/.local, ~/.var, ~/snap), and the XDG folders wherever their
  // variables lead. A folder that only holds them (~/.local) is theirs too:
  // listed, its review would name what they keep.
  std::vector<std::string> appDataFolders;
};

std::vector<std::string> appDataFoldersOf(const PathPolicy& paths) {
  // A home of "/" becomes empty, so that joining gives "/.config" and not "//.config".
  const std::string home = paths.home() == "/" ? "" : paths.home();
  std::vector<std::string> folders;
  for (const std::string& place : protectedPlacesFor(PlaceUse::leftoverRoot)) {
    // Only the first part of a place is kept, so several places can lead to one folder, which is
    // added once.
    const std::string top = home + "/" + place.substr(0, place.find('/'));
    if (std::find(folders.begin(), folders.end(), top) == folders.end()) folders.push_back(top);
  }
  for (const XdgBase& base : paths.paths().xdg) folders.push_back(base.folder);
  return folders;
}

// A child that fails here is not walked into either; its bytes stay in the parent's `rest`. A size
// equal to the threshold passes.
bool qualifies(const SpaceNode& child, const Walk& walk) {
  if (child.kind != SpaceNode::Kind::directory || child.bytes < walk.threshold) return false;
  if (!isShareableWithAssistant(homeRelativePath(child.path, walk.paths.home()), walk.paths)) return false;
  if (std::any_of(walk.appDataFolders.begin(), walk.appDataFolders.end(),
                  [&](const std::string& folder) { return pathIsWithin(child.path, folder); }))
    return false;
  if (isTrashPath(child.path, walk.paths.paths().trash)) return false;
  return walk.catalogIndex.lookup(child.path) == nullptr;
}

// Going deeper must not lose much. At depth 2 with a threshold of 10 and a limit above 2, a folder
// of 100 with children of 60 and 35 leaves 5 and is entered; with 60 and 25 it leaves 15 and is
// listed itself. A single child must also hold 85% from depth 1 on: at depth 1, 90 of 100 is
// entered and 80 is not.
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

void visit(const SpaceNode& node, int depth, const Walk& walk, std::vector<SpaceNode>& result) {
  std::vector<const SpaceNode*> candidates;
  uint64_t covered = 0;
  for (const SpaceNode& child : node.children) {
    if (!qualifies(child, walk)) continue;
    candidates.push_back(&child);
    covered = saturatingAdd(covered, child.bytes);
  }
  // Saturating, so children that add up to more than their parent give 0 and not a huge wrapped
  // number.
  const uint64_t rest = saturatingSubtract(node.bytes, covered);
  if (descends(candidates.size(), depth, walk.depthLimit, covered, rest, node.bytes, walk.threshold)) {
    for (const SpaceNode* child : candidates) visit(*child, depth + 1, walk, result);
    return;
  }
  // The starting folder is never listed, even when nothing in it qualifies.
  if (depth <= 0) return;
  // Copied field by field to leave out the children, so the result does not carry whole subtrees.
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
  // The app data folders are worked out once here for the whole walk. Folders are appended; what
  // `result` already holds stays.
  visit(node, depth, Walk{threshold, depthLimit, paths, catalogIndex, appDataFoldersOf(paths)}, result);
}

std::vector<SpaceNode> automaticReviewFolders(const SpaceNode& root, const PathPolicy& paths,
                                              const CatalogIndex& catalogIndex, uint64_t threshold) {
  std::vector<SpaceNode> folders;
  collectReviewableFolders(root, 0, threshold, paths, kAutomaticReviewDepthLimit, folders, catalogIndex);
  // Largest first; folders of equal size keep the order of the walk.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const SpaceNode& a, const SpaceNode& b) { return a.bytes > b.bytes; });
  return folders;
}

}  // namespace bm
