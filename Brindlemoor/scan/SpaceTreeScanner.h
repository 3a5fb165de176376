#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ProgressCallback.h"
#include "base/ProgressEvent.h"
#include "cleanup/CleanMode.h"
#include "fs/DirectoryListing.h"
#include "fs/EntryReader.h"
#include "fs/ParallelWalk.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"
#include "scan/OpenWorldScanner.h"
#include "scan/ScanPartial.h"
#include "scan/SharedExtentsPass.h"
#include "scan/SpaceNode.h"
#include "scan/SpaceScanOptions.h"
#include "scan/SpaceScanResult.h"
#include "vault/MeasuredWalk.h"
#include "vault/VaultPolicy.h"

namespace bm {

class SharedCloneLedger;
class SharedHardlinkLedger;
class SpaceRetention;
class SpaceWorkSharing;
struct SpaceFolderJunction;

// The full scan of the home folder: measures a folder into the bounded tree
// of its biggest folders and files and, in the same pass, gathers the
// open-world findings. Runs within a time budget: at the deadline it returns
// what it has, marked truncated. Blocks its calling thread while the workers
// (std::threads) run.
struct SpaceTreeScanner {
  using WorkItem = OpenWorldScanner::WorkItem;

  // What a work item produced: its node and the entries of its own folder
  // (0 for a file).
  struct ItemResult {
    SpaceNode node;
    uint64_t entries = 0;
    MeasuredWalk walk;  // below the item's folder
    bool operator==(const ItemResult&) const = default;
  };

  struct Drained {
    ScanPartial partial;                   // every worker's, merged
    std::map<size_t, ItemResult> results;  // by item index
    // The files whose extent maps are read after the walk, and devices
    // where files sharing with them may be unseen.
    std::vector<SharedExtentsPass::Batch> extentFiles;
    std::vector<uint64_t> unseenDevices;
  };

  // One open folder of a walk.
  struct Frame {
    EntryReader reader;
    std::string path;
    int64_t depth = 0;  // below the scan root; a top-level entry is 1
    bool filesOnly = false;
    uint64_t total = 0;
    uint64_t files = 0;
    uint64_t entries = 0;  // read in this folder itself
    int64_t latest = 0;
    std::vector<SpaceNode> kept;
    bool complete = true;
    bool stoppedEarly = false;  // the time limit left part of it unread
    // What the vault's walk of this folder would meet below it, and what
    // the folder's path decides for its entries.
    MeasuredWalk walk;
    VaultPolicy::EntryRules rules;

    // Where the finished folder goes when that is not the frame below it on
    // the same stack: the bottom folder of a work item, or a folder whose
    // parent is walked by another worker.
    std::optional<size_t> itemIndex;
    std::shared_ptr<SpaceFolderJunction> upward;
    // Set once a subfolder was handed to another worker: what comes back.
    std::shared_ptr<SpaceFolderJunction> junction;
    // A slice of a folder another worker reads: what it counts joins that
    // folder (through `upward`) and it is no node of its own.
    bool slice = false;
  };

  // The private state of one worker.
  struct WorkerState {
    uint64_t deadline = 0;  // uptime nanoseconds
    SharedHardlinkLedger* hardlinks = nullptr;
    SharedCloneLedger* clones = nullptr;
    // Where files that may share extents are listed; nullptr lists none.
    SharedExtentsPass::Batch* extents = nullptr;
    SpaceRetention* retention = nullptr;
    bool stopped = false;
    bool timedOut = false;
    uint64_t largestStreamed = 0;
    std::string currentPath;
    uint64_t floor = 0;  // cached copy of the retention's current
    int offersSinceRefresh = 0;

    // The vault's rules that each entry is measured by; nullptr measures nothing.
    const VaultPolicy* vault = nullptr;
    bool entryDenied = false;  // what the vault's rules said of the last entry measured
    // The last entry measured as the judge read its name, when its name
    // alone told (else its path is in scratchPath).
    bool entryNameRead = false;
    VaultPolicy::EntryName entryName;
    // Idle workers take subfolders from here; nullptr walks alone.
    SpaceWorkSharing* sharing = nullptr;
    // Item results finished by this worker.
    std::map<size_t, ItemResult>* results = nullptr;
    std::string scratchPath;
  };

  DistributionMode distribution = DistributionMode::direct;
  SpaceScanOptions options = SpaceScanOptions::standard();
  std::shared_ptr<ProgressCallback> callback;
  double budget = 30;  // seconds, from the start of scan
  // When set, `scan` returns as soon as the tree is built and leaves the
  // clone figures (cloneSharedBytes, the extent ledger) to the result's
  // pending pass; otherwise it reads them before it returns.
  bool deferCloneFigures = false;
  uint64_t streamMinimumBytes = 536'870'912;
  // Injected in tests: the deadline's clock and the processor count that
  // bounds the workers.
  UptimeClock clock = systemUptimeClock();
  int processors = activeProcessorCount();
  // The home whose catalogue the findings are matched against; "~" in the
  // scanned path is its home folder.
  std::shared_ptr<const PathPolicy> paths;
  // How the scan's listings take entry types (hidden: every entry is stat'ed).
  EntryTypes entryTypes = EntryTypes::reported;
  // The files that count nothing, as placeholders of a cloud provider.
  DatalessPredicate dataless = {};
  // How the workers share the walk (always: tests of the split).
  WorkHandout handout = WorkHandout::whenIdle;
  // Where the extent maps are read.
  CloneAttributeReader* clones = &CloneAttributeReader::live();

  // Throws CleanerError OperationCancelled when cancelled; every other
  // failure comes back as a result with a warning.
  SpaceScanResult scan(const std::string& path) const;

  // The callback's stop token.
  bool isCancelled() const;
  void report(const ProgressEvent& event) const;

  // Walks the items on min(processors, 8) workers until the deadline.
  // Throws OperationCancelled when cancelled.
  Drained runParallel(const std::vector<WorkItem>& items, uint64_t deadline) const;

  // Walks one open folder on this thread alone (the descriptor passes in).
  ItemResult walkDirectory(UniqueFd descriptor, const std::string& path, int64_t depth, bool filesOnly, uint64_t device,
                           int64_t modified, ScanPartial& partial, WorkerState& state) const;
  // Counts one regular file: its physical bytes (0 for a dataless file);
  // nothing for a hard link of a file already counted.
  std::optional<uint64_t> accountFile(int dirfd, const char* name, const FileStatus& status,
                                      const std::string& folderPath, ScanPartial& partial, WorkerState& state) const;

  // A finished folder's node, collapsed at the depth limit.
  SpaceNode makeNode(const Frame& frame) const;
  // Keeps the biggest maxChildren non-empty candidates as children and folds
  // the rest into otherBytes and otherCount.
  void assembleChildren(SpaceNode& node, std::vector<SpaceNode> candidates, uint64_t entries) const;

  // The root from the items' results, split top-level folders put back
  // together; `truncated`: the time limit cut the walk short.
  SpaceNode buildRoot(const std::string& rootPath, const std::vector<WorkItem>& items,
                      const std::map<size_t, ItemResult>& results, bool truncated) const;
  // The tree cut to nodeBudget nodes below the root (biggest first, then
  // shallower, then earlier); what is cut folds into the nearest kept node.
  SpaceNode applyNodeBudget(SpaceNode root) const;
};

}  // namespace bm
