/*
 * Scans one folder tree and turns a single walk into two results: a size tree and a list of the
 * biggest findings. The root is checked first, its top level is split into work items, and these
 * are drained in parallel before anything is built. Time-limit and mount marks are put on the
 * collected folder walks before those are copied into the result. The extent ledger is withdrawn
 * ahead of the walk and dealt with again only at the end, when it is known whether the walk was
 * whole.
 */
#include "scan/SpaceTreeScanner.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Catalog.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/CloneAttributes.h"
#include "scan/CatalogIndex.h"
#include "scan/ScanProgress.h"

namespace bm {
namespace {

ScanWarning cannotRead(const std::string& path, const std::exception& error) {
  return ScanWarning::cannotRead(path, error.what());
}

// The devices whose files may share extents with files the scan did not see:
// those the walk found a subvolume in, and a btrfs home with other
// subvolumes (mounted, nested at the top levels, or above its own).
std::vector<uint64_t> unseenDevices(const std::string& root, const FileStatus& rootStatus,
                                    const std::vector<std::string>& otherDevicePaths, std::vector<uint64_t> found) {
  // One sign of another subvolume is enough to add the root's device, so the mount table is
  // consulted only when the paths below settle nothing.
  bool unseen = false;
  for (const std::string& path : otherDevicePaths) {
    // A path that is now a symlink, is no longer a folder or cannot be opened gives no descriptor
    // and is passed over.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::optional<FileStatus> status = fd ? statFd(fd.get()) : std::nullopt;
    if (status && isBtrfsSubvolumeRoot(fd.get(), *status)) unseen = true;
  }
  struct statfs fs;
  if (!unseen && ::statfs(root.c_str(), &fs) == 0 && static_cast<unsigned long>(fs.f_type) == BTRFS_SUPER_MAGIC)
    unseen = btrfsMayHoldUnseenReferences(currentMounts(), root);
  if (unseen) found.push_back(rootStatus.device);
  return found;
}

}  // namespace

// The callback is optional; without one a scan cannot be cancelled this way.
bool SpaceTreeScanner::isCancelled() const {
  return callback && callback->isCancelled();
}

void SpaceTreeScanner::report(const ProgressEvent& event) const {
  if (callback) callback->report(event);
}

// Cancellation is thrown, while a root that cannot be read comes back as an empty result with a
// warning. A missing root or one that is a symlink gives an empty result without a warning.
SpaceScanResult SpaceTreeScanner::scan(const std::string& path) const {
  const Date start = Date::now();
  // Read before the root is checked, so that work counts against the time budget too. The deadline
  // is set from this clock, the reported duration from the date above.
  const uint64_t startUptime = clock();
  const uint64_t budgetNs = budgetNanoseconds(budget);
  raiseOpenFileLimit();
  if (isCancelled()) throw CleanerError::operationCancelled();

  std::string root;
  try {
    root = paths->normalizeUserPath(path);
  } catch (const CleanerError& error) {
    return SpaceScanResult::empty(path, cannotRead(path, error), start);
  }
  FileStatus rootStatus;
  try {
    std::optional<OpenedParent> parent = CoreFileSystem::openParent(root);
    if (!parent) return SpaceScanResult::empty(root, std::nullopt, start);
    std::optional<FileStatus> status = CoreFileSystem::statEntry(parent->fd.get(), parent->name, root);
    if (!status || status->isSymlink()) return SpaceScanResult::empty(root, std::nullopt, start);
    rootStatus = *status;
  } catch (const CleanerError& error) {
    return SpaceScanResult::empty(root, cannotRead(root, error), start);
  }
  report(makeScanningProgress(root, 0));

  OpenWorldScanner lister{distribution, options.findings, callback, budget, streamMinimumBytes, clock, processors,
                          paths,        entryTypes,       dataless, handout};
  OpenWorldScanner::TopLevel top;
  try {
    top = lister.enumerateTopLevel(root);
  } catch (const CleanerError& error) {
    // A cancelled listing may also surface as some other error, so the flag is checked before the
    // failure is reported as an unreadable root.
    if (error.isCancellation()) throw;
    if (isCancelled()) throw CleanerError::operationCancelled();
    return SpaceScanResult::empty(root, cannotRead(root, error), start);
  }

  const uint64_t ledgerMark = ExtentLedger::withdraw();  // the last one may no longer hold
  Drained drained = runParallel(top.items, deadlineFrom(startUptime, budgetNs));
  if (isCancelled()) throw CleanerError::operationCancelled();
  // Top-level entries that became no work item were not counted by the workers.
  drained.partial.nodeCount += top.entriesWithoutItem;

  std::vector<ScanWarning> warnings = std::move(drained.partial.warnings);
  for (const std::string& mount : top.otherDevicePaths) warnings.push_back(ScanWarning::otherDisk(mount));
  // Decided from the warnings alone: one time-limit warning marks the whole scan as cut short,
  // which affects the tree, the folder walks and the extent pass.
  const bool isTruncated = std::any_of(warnings.begin(), warnings.end(), [](const ScanWarning& warning) {
    return warning.kind == ScanWarning::Kind::timeLimit;
  });

  // Cut short, the walk may have left items it never started: the folders
  // made of items (the root and the top-level folders) were not read whole.
  if (isTruncated)
    for (auto& [folder, walk] : drained.partial.directoryWalks)
      if (folder == root || SpaceNode::parentPath(folder) == root) walk.complete = false;
  // A volume mounted inside a folder: the vault never moves that folder.
  for (const std::string& mount : top.otherDevicePaths) {
    // Marks the folders above the mount, up to and including the root, but not the mount itself.
    // For root /home/u and mount /home/u/a/b/m these are /home/u/a/b, /home/u/a and /home/u. A
    // folder without a recorded walk is skipped.
    MeasuredWalk inside;
    inside.refused = true;
    for (std::string folder = SpaceNode::parentPath(mount); pathIsWithin(folder, root);
         folder = SpaceNode::parentPath(folder)) {
      if (auto found = drained.partial.directoryWalks.find(folder); found != drained.partial.directoryWalks.end())
        found->second.add(inside, 0);
      if (folder == root) break;
    }
  }
  // The node budget trims only this tree; the findings below come from the drained totals and do
  // not change with it.
  SpaceNode tree = applyNodeBudget(buildRoot(root, top.items, drained.results, isTruncated));
  std::vector<Finding> findings = lister.makeFindings(drained.partial.topFiles, drained.partial.directoryTotals,
                                                      CatalogIndex::build(*paths, catalogTargets(distribution)));
  report(makeCompletionProgress(Phase::scanning, drained.partial.totalBytes));

  // The date can be set back during a scan. A negative span becomes 0, as converting it to an
  // unsigned number would be undefined.
  const double elapsed = Date::now().secondsSince(start) * 1000.0;
  const uint64_t durationMs = elapsed > 0 ? static_cast<uint64_t>(std::floor(elapsed)) : 0;
  std::vector<ScanWarning> unique = orderedUnique(warnings);

  SpaceScanResult result;
  // The warnings are copied here because the same list is moved into openScan further down.
  result.tree = SpaceTree{std::move(tree), isTruncated, unique, drained.partial.nodeCount, durationMs};
  result.openScan.totalPhysicalBytes = drained.partial.totalBytes;
  result.openScan.cloneSharedBytes = drained.partial.cloneSharedBytes;
  // Files are left here only if their extents may be shared. The pass is told whether the walk was
  // whole and receives the ledger mark taken before it.
  if (!drained.extentFiles.empty()) {
    auto pass = std::make_shared<SharedExtentsPass>(
        root, std::move(drained.extentFiles),
        unseenDevices(root, rootStatus, top.otherDevicePaths, drained.unseenDevices), !isTruncated, ledgerMark,
        walkWorkerCount(8, processors, std::numeric_limits<size_t>::max()), *clones);
    // When deferred, cloneSharedBytes holds only the walk's own figure until the caller runs the
    // pass and adds its share.
    if (deferCloneFigures) {
      result.pendingCloneFigures = std::move(pass);
    } else {
      // No figures means the pass was stopped, so the scan ends as cancelled rather than returning
      // a total that is too low.
      std::optional<SharedExtentsPass::Figures> figures = pass->run([this] { return isCancelled(); });
      if (!figures) throw CleanerError::operationCancelled();
      result.openScan.cloneSharedBytes = saturatingAdd(result.openScan.cloneSharedBytes, figures->cloneSharedBytes);
    }
  } else if (!isTruncated) {
    // Nothing can share extents: an empty ledger holds.
    ExtentLedger::publishSince(ledgerMark, std::make_shared<const ExtentLedger>());
  }
  // Has to run before the findings are moved into the result. A folder finding without a recorded
  // walk gets no entry.
  for (const Finding& finding : findings)
    if (finding.isDir)
      if (auto found = drained.partial.directoryWalks.find(finding.url); found != drained.partial.directoryWalks.end())
        result.openScan.folderWalks.emplace(finding.url, found->second);
  result.openScan.topFindings = std::move(findings);
  result.openScan.scannedNodeCount = drained.partial.nodeCount;
  result.openScan.warnings = std::move(unique);
  result.openScan.durationMs = durationMs;
  return result;
}

}  // namespace bm
