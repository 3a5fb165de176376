#include "cleanup/CleanPlanBuilder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CacheSelectionPlanner.h"
#include "fs/CoreFileSystem.h"
#include "fs/FreeableAccumulator.h"
#include "fs/HardlinkLedger.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/FileStatus.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr int kExpandDepthLimit = 8;
constexpr size_t kPreservedSplitLimit = 2000;
constexpr size_t kSplitLimit = 500;

std::optional<FileStatus> folderStatus(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return statPath(slash == 0 ? std::string("/") : path.substr(0, slash));
}

// Whether `root` lies on another mount than the folder holding it, as a
// file system or a bind mount mounted there does (a btrfs subvolume stays in
// its folder's mount): the measure skips such a root, and nothing of it
// moves to the home's Trash.
bool isMountedRoot(const std::string& path, const FileStatus& root) {
  const std::optional<FileStatus> folder = folderStatus(path);
  return folder && isOtherMount(root, *folder);
}

// Whether the item at `path` lies in the mount of the home's Trash (`trash`,
// its landing folder) where no rename from its folder reaches it: another
// subvolume, not a subvolume's root. The measure leaves such an item out.
bool isBeyondTrash(const std::string& path, const FileStatus& item, const std::optional<FileStatus>& trash) {
  if (!trash || isOtherMount(item, *trash)) return false;
  const std::optional<FileStatus> folder = folderStatus(path);
  return folder && !renameReaches(item, *folder, *trash);
}

constexpr const char* kBeyondTrash = "Kept in place: it is in another subvolume than the Trash";

// `current` is the path being looked at; null when none.
ProgressEvent cleaningEvent(double fraction, const std::string* current, ProgressStep step, uint64_t bytes = 0) {
  ProgressEvent event{Phase::cleaning, fraction, std::nullopt, bytes, 0, ProgressKind::progress, step};
  if (current != nullptr) event.currentTarget = *current;
  return event;
}

// The state of one build. The ledger counts each multiply-linked file once
// across the plan; an inspection that does not become an item (and a
// candidate that splits too far) is taken back through the ledger's undo
// journal, so trying an entry costs what it sighted, not a ledger copy.
class PlanRun {
 public:
  PlanRun(const PathPolicy& paths, ProgressCallback& callback, CloneAttributeReader& clones)
      : paths_(paths),
        callback_(callback),
        stop_(callback.stopToken()),
        clones_(clones),
        trash_(trashLandingStatus(paths.paths().trash)) {}

  CleanPlan build(const std::vector<Target>& targets, bool measureFreeable) {
    CacheSelection selection = planCacheSelections(paths_, targets, callback_);
    errors_ = std::move(selection.errors);
    const size_t n = selection.candidates.size();
    for (size_t i = 0; i < n; ++i) {
      throwIfStopped();
      const CacheCleaningCandidate& candidate = selection.candidates[i];
      callback_.report(cleaningEvent(0.5 * static_cast<double>(i) / static_cast<double>(std::max<size_t>(n, 1)),
                                     &candidate.path, ProgressStep::checking));
      planCandidate(candidate);
    }
    throwIfStopped();
    std::vector<CleanPath> kept = orderAndPrune(std::move(items_));
    uint64_t physical = 0;
    for (const CleanPath& item : kept) physical = saturatingAdd(physical, item.physicalBytes);
    const uint64_t planned = measureFreeable ? std::min(measurePlannedFreeable(kept), physical) : physical;
    ProgressEvent finished = cleaningEvent(1.0, nullptr, ProgressStep::checking, physical);
    finished.kind = ProgressKind::finished;
    callback_.report(finished);
    return CleanPlan{std::move(kept), std::move(errors_), planned};
  }

 private:
  void throwIfStopped() const { bm::throwIfStopped(stop_); }

  // A failure that is not a stop leaves the path in place with its reason.
  void keep(const std::string& path, const CleanerError& error) {
    CoreFileSystem::throwIfCancelled(error, stop_);
    errors_.push_back(CleanError::of(path, error));
  }

  void planCandidate(const CacheCleaningCandidate& candidate) {
    target_ = candidate.targetID;
    const size_t before = items_.size();
    const HardlinkLedger::Checkpoint start = ledger_.checkpoint();
    std::optional<FileStatus> status = statPath(candidate.path);
    if (status && isMountedRoot(candidate.path, *status)) {
      errors_.push_back(CleanError{candidate.path, "Kept in place: it is on another volume"});
      status.reset();
    }
    if (status) {
      root_ = *status;
      planEntry(candidate.path, candidate.path, candidate.excludes, candidate.preserveRoot, 0);
      const size_t limit = candidate.preserveRoot ? kPreservedSplitLimit : kSplitLimit;
      if (items_.size() - before > limit) {
        items_.resize(before);
        ledger_.rollback(start);
        errors_.push_back(CleanError{candidate.path, "Kept in place: it would split into more than " +
                                                         std::to_string(limit) + " separate Trash items"});
      }
    }
    ledger_.commit();
  }

  void planEntry(const std::string& path, const std::string& root, const std::vector<std::string>& excludes,
                 bool preserveRoot, int depth) {
    throwIfStopped();
    if (paths_.isProtectedPath(path, true) || CoreFileSystem::matchesExclusion(path, root, excludes)) return;
    try {
      classifyPathScope(paths_, path);
    } catch (const CleanerError& error) {
      keep(path, error);
      return;
    }
    if (preserveRoot) {
      expandFolder(path, root, excludes, depth);
      return;
    }

    const HardlinkLedger::Checkpoint tried = ledger_.checkpoint();
    std::optional<CleanCandidateInspection> report;
    try {
      report = CoreFileSystem::inspectCleanCandidate(paths_, path, root, excludes, ledger_, stop_);
    } catch (const CleanerError& error) {
      ledger_.rollback(tried);
      keep(path, error);
      return;
    }
    if (!report) {
      ledger_.rollback(tried);
      return;
    }
    if (isOtherMount(report->metadata, root_)) {
      ledger_.rollback(tried);
      errors_.push_back(CleanError{path, "Kept in place: it is on another volume"});
      return;
    }
    if (isBeyondTrash(path, report->metadata, trash_)) {
      ledger_.rollback(tried);
      errors_.push_back(CleanError{path, kBeyondTrash});
      return;
    }
    if (report->isComplete) {
      // Its sightings stay in the ledger.
      items_.push_back(
          CleanPath::measured(path, report->physicalBytes, report->metadata.device, report->metadata.inode, target_));
      return;
    }
    ledger_.rollback(tried);
    if (report->isDirectory && depth < kExpandDepthLimit)
      expandFolder(path, root, excludes, depth);
    else
      errors_.push_back(CleanError{path, "Kept in place: it contains protected or unreadable entries"});
  }

  void expandFolder(const std::string& path, const std::string& root, const std::vector<std::string>& excludes,
                    int depth) {
    std::vector<std::string> names;
    try {
      UniqueFd fd = CoreFileSystem::openDirectory(path);
      names = CoreFileSystem::readDirectoryNames(fd.get(), path, stop_);
    } catch (const CleanerError& error) {
      keep(path, error);
      return;
    }
    // Nothing can leave a folder we may not write (Go's module cache is
    // read-only on purpose): it moves whole or not at all.
    if (!names.empty() && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS)) {
      errors_.push_back(CleanError{path, "Kept in place: it is a read-only folder, so it can only move whole"});
      return;
    }
    for (const std::string& name : names) planEntry(path + "/" + name, root, excludes, false, depth + 1);
  }

  // Sets each item's freeable bytes and returns those of the whole set: one
  // walk per item feeds the item's accumulator and the plan's, so clones and
  // links shared between items meet in the plan's figure.
  uint64_t measurePlannedFreeable(std::vector<CleanPath>& items) {
    FreeableAccumulator total;
    const size_t m = items.size();
    for (size_t i = 0; i < m; ++i) {
      throwIfStopped();
      CleanPath& item = items[i];
      callback_.report(cleaningEvent(0.5 + 0.5 * static_cast<double>(i) / static_cast<double>(std::max<size_t>(m, 1)),
                                     &item.url, ProgressStep::measuringFreeable));
      FreeableAccumulator own;
      std::vector<std::string> scratch;
      try {
        CoreFileSystem::freeableFootprint(
            item.url, FileIdentity{item.dev, item.ino}, stop_, scratch,
            [&](const CloneAttributes& record) {
              own.add(record);
              total.add(record);
            },
            clones_);
      } catch (const CleanerError& error) {
        // What was counted before the failure stands; a replaced item counts 0.
        CoreFileSystem::throwIfCancelled(error, stop_);
      }
      item.freeableBytes = std::min(own.freeableBytes(), item.physicalBytes);
    }
    return total.freeableBytes();
  }

  const PathPolicy& paths_;
  ProgressCallback& callback_;
  std::stop_token stop_;
  CloneAttributeReader& clones_;
  std::vector<CleanError> errors_;
  std::optional<FileStatus> trash_;  // where the home's Trash takes items in
  FileStatus root_;                  // the current candidate's root: its device and mount
  HardlinkLedger ledger_;
  std::vector<CleanPath> items_;
  std::optional<std::string> target_;
};

}  // namespace

CleanPlan buildCleanPlan(const PathPolicy& paths, const std::vector<Target>& targets, ProgressCallback& callback,
                         CloneAttributeReader& clones) {
  return PlanRun(paths, callback, clones).build(targets, true);
}

CleanPlan buildCleanPlanItems(const PathPolicy& paths, const std::vector<Target>& targets, ProgressCallback& callback) {
  return PlanRun(paths, callback, CloneAttributeReader::live()).build(targets, false);
}

std::vector<CleanPath> orderAndPrune(std::vector<CleanPath> items) {
  std::vector<size_t> depth(items.size());
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    depth[i] = pathComponents(items[i].url).size();
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (depth[a] != depth[b]) return depth[a] < depth[b];
    return items[a].url < items[b].url;
  });

  std::unordered_set<std::string> kept;
  std::vector<CleanPath> result;
  for (size_t index : order) {
    const std::string lowered = lowercased(items[index].url);
    const std::vector<std::string_view> parts = pathComponents(lowered);
    std::string key;
    bool inside = false;
    for (size_t k = 0; k < std::max<size_t>(parts.size(), 1) && !inside; ++k) {
      key += "/";
      if (k < parts.size()) key += parts[k];
      inside = kept.count(key) > 0;
    }
    if (inside) continue;
    kept.insert(key);
    result.push_back(std::move(items[index]));
  }
  std::stable_sort(result.begin(), result.end(), [](const CleanPath& a, const CleanPath& b) { return a.url < b.url; });
  return result;
}

}  // namespace bm
