/*
 * Measures a folder recursively into a tree of nodes, adding each child's totals to its parent
 * before deciding whether to keep the child as a node. Pruning therefore changes the detail shown
 * but not the sums. The ledger, the `finished` flag and the retained count are shared by the whole
 * recursion, and `finished` is only ever cleared here, so the caller must set it beforehand.
 */
#include <algorithm>

#include "base/Cancellation.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"

namespace bm {

InventoryNode CoreFileSystem::buildInventoryTree(const PathPolicy& policy, int parentFd, const std::string& name,
                                                 const std::string& path, const FileStatus& metadata, int depth,
                                                 HardlinkLedger& ledger, std::chrono::system_clock::time_point deadline,
                                                 bool& finished, int& retainedCount, int maxRetainedDepth,
                                                 int maxRetainedNodes, uint64_t minRetainedBytes,
                                                 std::stop_token task) {
  InventoryNode node;
  node.name = name;
  node.path = path;
  if (!metadata.isDirectory()) {
    // A later sighting of a hard-linked file adds no physical bytes, but its logical size and file
    // count are added again.
    node.physicalBytes = ledger.recordSighting(metadata) ? metadata.blocks * 512 : 0;
    node.logicalBytes = metadata.size;
    node.fileCount = 1;
    node.newest = node.oldest = metadata.modified.seconds;
    return node;
  }
  node.isDirectory = true;
  auto pastDeadline = [&] { return std::chrono::system_clock::now() >= deadline; };
  // The node is returned with zero totals and marked incomplete, a mark that every ancestor taking
  // it in inherits.
  if (depth >= 257 || pastDeadline()) {
    finished = false;
    node.isComplete = false;
    return node;
  }
  UniqueFd fd = openVerifiedDirectory(parentFd, name, path, metadata);
  const int retainedBefore = retainedCount;
  std::vector<std::string> names = readDirectoryNames(fd.get(), path, task);
  for (const std::string& childName : names) {
    throwIfStopped(task);
    std::string childPath = path + "/" + childName;
    if (policy.isProtectedPath(childPath, true)) continue;
    std::optional<FileStatus> status;
    try {
      status = statEntry(fd.get(), childName, childPath);
    } catch (const CleanerError&) {
      continue;  // unreadable entries are left out of the totals
    }
    if (!status || status->isSymlink() || isOtherDevice(*status, metadata)) continue;
    if (!status->isDirectory() && !status->isRegular()) continue;
    InventoryNode child;
    try {
      child = buildInventoryTree(policy, fd.get(), childName, childPath, *status, depth + 1, ledger, deadline, finished,
                                 retainedCount, maxRetainedDepth, maxRetainedNodes, minRetainedBytes, task);
    } catch (const CleanerError& error) {
      if (error.isCancellation()) throw;
      throwIfStopped(task);
      continue;
    }
    node.physicalBytes = saturatingAdd(node.physicalBytes, child.physicalBytes);
    node.logicalBytes = saturatingAdd(node.logicalBytes, child.logicalBytes);
    node.fileCount = saturatingAdd(node.fileCount, child.fileCount);
    node.newest = std::max(node.newest, child.newest);
    // Zero means no time is known, so it must not win as the minimum: children with 0, 500 and 300
    // give 300.
    if (child.oldest > 0 && (node.oldest == 0 || node.oldest > child.oldest)) node.oldest = child.oldest;
    if (!child.isComplete) node.isComplete = false;
    // Once the budget is used up, a child is still kept if it is large enough, so the retained
    // count can pass maxRetainedNodes. The depth limit has no such exception.
    if (depth < maxRetainedDepth && (retainedCount < maxRetainedNodes || child.physicalBytes >= minRetainedBytes)) {
      ++retainedCount;
      node.children.push_back(std::move(child));
    }
    // What was added so far stays in the totals, and the break still lets the node be pruned and
    // sorted below.
    if (pastDeadline()) {
      finished = false;
      node.isComplete = false;
      break;
    }
  }
  // If the count was 10 on entry and 3 nodes were kept below, it returns to 10. The root is
  // exempt, so its children survive however small it is.
  if (depth > 0 && node.physicalBytes < minRetainedBytes) {
    // A small folder is one summarised node and does not use up the budget.
    node.children.clear();
    retainedCount = retainedBefore;
  }
  std::stable_sort(node.children.begin(), node.children.end(),
                   [](const InventoryNode& a, const InventoryNode& b) { return a.physicalBytes > b.physicalBytes; });
  return node;
}

}  // namespace bm
