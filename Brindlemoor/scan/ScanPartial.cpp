/*
 * Gathers the results of a walk and folds several gatherings into one, with sums that saturate
 * instead of wrapping. Folder figures go through the same per-path adders during a merge, so a
 * path known to both sides ends as one entry. The top-file list is bounded only loosely, so the
 * exact biggest few need a sort and cut after the last merge.
 */
#include "scan/ScanPartial.h"

#include <algorithm>
#include <unordered_set>

#include "base/SaturatingAdd.h"

namespace bm {

void ScanPartial::recordTopFile(FileNode node, size_t limit) {
  // With 0 the threshold below would be 0 too, and each append would be trimmed away at once.
  if (limit == 0) limit = 1;
  topFiles.push_back(std::move(node));
  if (topFiles.size() < 2 * limit) return;
  // With a limit of 100, the list reaches 200 entries and drops to the 100 biggest.
  std::stable_sort(topFiles.begin(), topFiles.end(),
                   [](const FileNode& a, const FileNode& b) { return a.physical > b.physical; });
  topFiles.resize(limit);
}

void ScanPartial::addDirectoryTotal(const std::string& path, uint64_t bytes) {
  uint64_t& total = directoryTotals[path];
  total = saturatingAdd(total, bytes);
}

void ScanPartial::addDirectoryWalk(const std::string& path, const MeasuredWalk& walk, int32_t levels) {
  directoryWalks[path].add(walk, levels);
}

void ScanPartial::merge(const ScanPartial& other) {
  ScanPartial copy = other;
  merge(std::move(copy));
}

void ScanPartial::merge(ScanPartial&& other) {
  totalBytes = saturatingAdd(totalBytes, other.totalBytes);
  cloneSharedBytes = saturatingAdd(cloneSharedBytes, other.cloneSharedBytes);
  nodeCount = saturatingAdd(nodeCount, other.nodeCount);
  warnings.insert(warnings.end(), std::make_move_iterator(other.warnings.begin()),
                  std::make_move_iterator(other.warnings.end()));
  topFiles.insert(topFiles.end(), std::make_move_iterator(other.topFiles.begin()),
                  std::make_move_iterator(other.topFiles.end()));
  for (auto& [path, bytes] : other.directoryTotals) addDirectoryTotal(path, bytes);
  // Levels is 0 because both sides measured from the same path.
  for (auto& [path, walk] : other.directoryWalks) addDirectoryWalk(path, walk, 0);
  other = ScanPartial{};
}

std::vector<std::string> orderedUnique(const std::vector<std::string>& list) {
  std::vector<std::string> result;
  std::unordered_set<std::string> seen;
  for (const std::string& entry : list)
    if (seen.insert(entry).second) result.push_back(entry);
  return result;
}

}  // namespace bm
