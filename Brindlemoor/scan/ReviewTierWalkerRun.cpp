#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "fs/WorkQueue.h"
#include "platform/Unicode.h"
#include "scan/ReviewTier.h"
#include "scan/ReviewTierWalker.h"
#include "scan/ScanPartial.h"

namespace bm {
namespace {

constexpr size_t kWarningCap = 24;
// A folder of the root with more entries than this is not split into items.
constexpr size_t kMostEntriesPlanned = 4096;

using Placement = ReviewScope::Placement;

std::string lastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool leadsWithUserFolder(const std::vector<ReviewTierWalker::WorkItem>& group) {
  return !group.empty() && ReviewTier::userFolderNames().count(lowercased(lastComponent(group.front().path))) > 0;
}

}  // namespace

ReviewWalkResult ReviewTierWalker::run() const {
  raiseOpenFileLimit();

  std::vector<WorkItem> items;
  std::vector<std::string> planningWarnings;
  int64_t planningUnreadable = 0;
  for (const std::string& root : scope.roots) {
    std::string path;
    try {
      path = normalizeAbsolutePath(root);
    } catch (const std::exception&) {
      planningWarnings.push_back("Cannot read " + root + ": not an absolute path");
      continue;
    }
    Placement placement = scope.classify(path);
    if (placement == Placement::outside) continue;
    try {
      std::vector<WorkItem> planned = planRoot(path, placement);
      items.insert(items.end(), std::make_move_iterator(planned.begin()), std::make_move_iterator(planned.end()));
    } catch (const std::exception& error) {
      planningWarnings.push_back("Cannot read " + path + ": " + error.what());
      ++planningUnreadable;
    }
  }

  WorkQueue queue(items.size());
  std::mutex resultsLock;
  ReviewCounter counter;
  std::vector<ReviewWalkResult> finished;
  // Not bounded by the planned items: work sharing hands subfolders to every
  // idle worker, so a root with one big folder is walked by all of them.
  const int workers = walkWorkerCount(maximumWorkers, processors, std::numeric_limits<size_t>::max());
  SharedHardlinkLedger hardlinks;
  WorkSharing<ReviewFolderTask> sharing(workers, handout);
  runSharingWorkers(workers, sharing, [&](int) {
    WorkerState state(counter);
    state.hardlinks = &hardlinks;
    state.sharing = &sharing;
    runWorker(queue, items, state);
    std::lock_guard<std::mutex> guard(resultsLock);
    finished.push_back(std::move(state.partial));
  });

  ReviewWalkResult result;
  result.unreadable = planningUnreadable;
  std::vector<std::string> warnings = std::move(planningWarnings);
  size_t candidateCount = 0;
  for (const ReviewWalkResult& partial : finished) candidateCount += partial.candidates.size();
  result.candidates.reserve(candidateCount);
  for (ReviewWalkResult& partial : finished) {
    result.candidates.insert(result.candidates.end(), std::make_move_iterator(partial.candidates.begin()),
                             std::make_move_iterator(partial.candidates.end()));
    std::vector<ReviewCandidate>().swap(partial.candidates);
    result.nodeCount += partial.nodeCount;
    result.datalessSkipped += partial.datalessSkipped;
    result.unreadable += partial.unreadable;
    result.truncated = result.truncated || partial.truncated;
    result.cancelled = result.cancelled || partial.cancelled;
    warnings.insert(warnings.end(), partial.warnings.begin(), partial.warnings.end());
  }
  result.warnings = orderedUnique(warnings);
  if (result.warnings.size() > kWarningCap) result.warnings.resize(kWarningCap);
  return result;
}

void ReviewTierWalker::runWorker(WorkQueue& queue, const std::vector<WorkItem>& items, WorkerState& state) const {
  while (true) {
    std::optional<size_t> index = queue.next();
    std::optional<ReviewFolderTask> task;
    if (!index) {
      task = state.sharing->take(false);
      if (!task) break;  // nothing queued and nobody walking
    }
    if (isCancelled()) {
      state.partial.cancelled = true;
      break;
    }
    if (clock() >= deadline) {
      state.partial.truncated = true;
      break;
    }
    if (index)
      walkItem(items[*index], state);
    else
      walkStream(std::move(task->reader), task->path, task->depth, task->passThrough, task->filesOnly, task->volume,
                 state);
    if (state.stop) break;
  }
  // A stopped worker (its candidate cap, the deadline, a Stop) walks no more:
  // what it would have been handed stays with the others.
  state.sharing->leave();
  state.counter.add(state.pending);
  state.pending = 0;
}

std::vector<ReviewTierWalker::WorkItem> ReviewTierWalker::planRoot(const std::string& path, Placement placement) const {
  UniqueFd root = CoreFileSystem::openDirectory(path);
  std::optional<FileStatus> rootStatus = statFd(root.get());
  if (!rootStatus) throw CleanerError::ioError("Reading " + path);
  const uint64_t device = rootStatus->device;

  std::vector<WorkItem> items;
  if (placement == Placement::inside) items.push_back(WorkItem{path, 0, WorkKind::filesOnly, false, device});
  const std::vector<DirectoryEntry> listing = *readPossibleFolders(root.get(), path, stop, SIZE_MAX);

  // The tests an entry of the root or of one of its folders must pass to be
  // planned at all: a real folder in the root's mount, not skipped by name,
  // and not outside the scope. Answers the entry's path and placement.
  auto admit = [&](int folder, const std::string& folderPath, const DirectoryEntry& entry,
                   std::string& childPath) -> std::optional<Placement> {
    if (entry.kind != DirectoryEntryKind::directory && entry.kind != DirectoryEntryKind::other) return std::nullopt;
    std::optional<FileStatus> status = statAt(folder, entry.name);
    if (!status || !status->isDirectory() || isOtherDevice(*status, *rootStatus)) return std::nullopt;
    if (isVersionControlFolderName(entry.name) || scope.skippedNames.count(entry.name) ||
        ReviewTier::isSensitiveName(entry.name))
      return std::nullopt;
    childPath = joinPath(folderPath, entry.name);
    Placement childPlacement = scope.classify(childPath);
    if (childPlacement == Placement::outside) return std::nullopt;
    return childPlacement;
  };

  // A package folder becomes one package item when packages are items and
  // it lies inside; answers whether the entry was a package.
  auto planPackage = [&](const std::string& name, const std::string& packagePath, Placement placement, int depth,
                         std::vector<WorkItem>& into) {
    if (!ReviewTier::isPackageName(name)) return false;
    if (packages == ReviewPackageHandling::asItems && placement == Placement::inside)
      into.push_back(WorkItem{packagePath, depth, WorkKind::package, false, device});
    return true;
  };

  std::vector<WorkItem> packagesAtTop;
  std::vector<std::vector<WorkItem>> groups;
  for (const DirectoryEntry& entry : listing) {
    std::string child;
    std::optional<Placement> childPlacement = admit(root.get(), path, entry, child);
    if (!childPlacement || planPackage(entry.name, child, *childPlacement, 1, packagesAtTop)) continue;
    UniqueFd childFd = openChildDirectory(root.get(), entry.name);
    if (!childFd) {
      groups.push_back({WorkItem{child, 1, WorkKind::tree, *childPlacement == Placement::passThrough, device}});
      continue;
    }
    std::optional<std::vector<DirectoryEntry>> childListing;
    try {
      childListing = readPossibleFolders(childFd.get(), child, stop, kMostEntriesPlanned);
    } catch (const std::exception&) {
      childListing.emplace();  // only the folder's own files are walked then
    }
    if (!childListing) {
      // A very large folder is one item, not read twice: its walk shares out
      // its subfolders and slices of its listing.
      groups.push_back({WorkItem{child, 1, WorkKind::tree, *childPlacement == Placement::passThrough, device}});
      continue;
    }
    std::vector<WorkItem> group;
    if (*childPlacement == Placement::inside) group.push_back(WorkItem{child, 1, WorkKind::filesOnly, false, device});
    for (const DirectoryEntry& grandEntry : *childListing) {
      std::string grandchild;
      std::optional<Placement> grandPlacement = admit(childFd.get(), child, grandEntry, grandchild);
      if (!grandPlacement || planPackage(grandEntry.name, grandchild, *grandPlacement, 2, group)) continue;
      group.push_back(WorkItem{grandchild, 2, WorkKind::tree, *grandPlacement == Placement::passThrough, device});
    }
    groups.push_back(std::move(group));
  }

  std::stable_partition(groups.begin(), groups.end(), leadsWithUserFolder);

  items.insert(items.end(), std::make_move_iterator(packagesAtTop.begin()),
               std::make_move_iterator(packagesAtTop.end()));
  size_t longest = 0;
  for (const auto& group : groups) longest = std::max(longest, group.size());
  for (size_t i = 0; i < longest; ++i)
    for (auto& group : groups)
      if (i < group.size()) items.push_back(std::move(group[i]));
  return items;
}

}  // namespace bm
