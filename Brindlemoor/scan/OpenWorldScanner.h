#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ProgressCallback.h"
#include "base/ProgressEvent.h"
#include "cleanup/CleanMode.h"
#include "fs/DirectoryListing.h"
#include "fs/EntryReader.h"
#include "fs/ParallelWalk.h"
#include "fs/WorkSharing.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"
#include "scan/CatalogIndex.h"
#include "scan/Finding.h"
#include "scan/OpenScanOptions.h"
#include "scan/OpenScanResult.h"
#include "scan/ScanPartial.h"
#include "scan/SharedHardlinkLedger.h"

namespace bm {

class PathPolicy;
class WorkQueue;

// Work handed to an idle worker of an open-world scan: a subfolder, opened
// and not read yet, or a slice of a very large folder's entries. Its total
// goes to the folder (`path`) and to every folder above it.
struct OpenFolderTask {
  EntryReader reader;
  std::string path;
  int depth = 0;
  FileStatus volume;       // device and mount the walk stays in
  bool filesOnly = false;  // a slice of a folder whose subfolders are items of their own
};

// Walks root folders in parallel within a time budget, with no list of
// expected locations, and ranks the biggest files and folders it met as
// findings matched against the catalogue. Never follows a link, never enters
// another volume. Holds no state between scans.
struct OpenWorldScanner {
  using Entry = DirectoryEntry;
  using EntryKind = DirectoryEntryKind;

  struct WorkItem {
    std::string path;      // absolute
    int depth = 1;         // 1 an entry of the root, 2 an entry of a split top-level folder
    bool shallow = false;  // only the files directly inside; subfolders are items of their own
    bool operator==(const WorkItem&) const = default;
  };

  struct TopLevel {
    std::vector<WorkItem> items;
    std::vector<std::string> otherDevicePaths;  // folders on another volume, not entered
    // Entries of the root that are no item (links, folders on another
    // volume): read, so they count among the entries scanned.
    uint64_t entriesWithoutItem = 0;
  };

  // One worker's private state.
  struct WorkerState {
    uint64_t deadline = 0;  // uptime nanoseconds
    bool stopped = false;
    bool timeLimitHit = false;
    SharedHardlinkLedger* hardlinks = nullptr;       // of the whole scan
    WorkSharing<OpenFolderTask>* sharing = nullptr;  // null: walks alone
    uint64_t largestStreamed = 0;
    std::string currentPath;
    std::string scratchPath;  // reused for file paths
  };

  DistributionMode distribution = DistributionMode::direct;
  OpenScanOptions options{};
  std::shared_ptr<ProgressCallback> callback;
  double budget = 0;  // seconds; negative counts as 0
  uint64_t streamMinimumBytes = 0;
  UptimeClock clock = systemUptimeClock();
  int processors = activeProcessorCount();
  // The home whose catalogue the findings are matched against; "~" in a
  // root is its home folder.
  std::shared_ptr<const PathPolicy> paths;
  // How the scan's listings take entry types (hidden: every entry is stat'ed).
  EntryTypes entryTypes = EntryTypes::reported;
  // The files that count nothing, as placeholders of a cloud provider.
  DatalessPredicate dataless = {};
  // How the workers share the walk (always: tests of the split).
  WorkHandout handout = WorkHandout::whenIdle;

  // Cancelled: the callback's stop token.
  bool isCancelled() const;
  void report(const ProgressEvent& event) const;

  // Splits a root into work items: the root's files and other entries one
  // item each, every top-level folder a shallow item plus one item per
  // subfolder, interleaved round robin; a top-level folder of more than 4,096
  // entries stays one item. Throws CleanerError.
  TopLevel enumerateTopLevel(const std::string& root) const;

  // Lists an open folder; asks isCancelled once after reading it.
  std::vector<Entry> listDirectory(int dirfd, const std::string& path) const;

  std::vector<Finding> makeFindings(const std::vector<ScanPartial::FileNode>& topFiles,
                                    const std::unordered_map<std::string, uint64_t>& directoryTotals,
                                    const CatalogIndex& index) const;
  // The first `limit` folder totals, bytes larger first, equal bytes by path.
  static std::vector<std::pair<std::string, uint64_t>> topDirectories(
      const std::unordered_map<std::string, uint64_t>& totals, size_t limit);

  // The whole scan; throws CleanerError OperationCancelled and nothing else.
  OpenScanResult scan(const std::vector<std::string>& roots) const;
  ScanPartial runParallel(const std::vector<WorkItem>& items, const std::string& root, uint64_t deadline) const;

  void walkItem(const WorkItem& item, ScanPartial& partial, WorkerState& state) const;
  // A subfolder another worker handed over.
  void walkTask(OpenFolderTask task, ScanPartial& partial, WorkerState& state) const;
  // Walks an open folder and answers the total of what this worker counted
  // there (subfolders handed out are counted by the worker that takes them).
  uint64_t walkDirectory(EntryReader reader, const std::string& path, int depth, const FileStatus& volume,
                         bool filesOnly, ScanPartial& partial, WorkerState& state) const;
  // Adds a walked item's total to its own folder and every folder above it.
  void addTotalUpward(const std::string& path, int depth, bool isFolder, uint64_t total, ScanPartial& partial) const;
};

// The open-world scan of `roots` with a 30-second budget, reporting files
// and items from 512 MiB at once, for the home of `paths`.
OpenScanResult runOpenWorldScan(std::shared_ptr<const PathPolicy> paths, const std::vector<std::string>& roots,
                                DistributionMode distribution, const OpenScanOptions& options,
                                std::shared_ptr<ProgressCallback> callback);

// Orders two paths as canonically composed Unicode (byte order for ASCII).
bool pathTextLess(const std::string& a, const std::string& b);

}  // namespace bm
