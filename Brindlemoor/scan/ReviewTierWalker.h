#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "fs/DirectoryListing.h"
#include "fs/EntryReader.h"
#include "fs/ParallelWalk.h"
#include "fs/WorkSharing.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "scan/ReviewProgress.h"
#include "scan/ReviewScope.h"
#include "scan/ReviewWalkResult.h"
#include "scan/SharedHardlinkLedger.h"

namespace bm {

class WorkQueue;

// Work handed to an idle worker of a review walk: a subfolder, opened and not
// read yet, or a slice of a very large folder's entries.
struct ReviewFolderTask {
  EntryReader reader;
  std::string path;
  int depth = 0;
  bool passThrough = false;
  FileStatus volume;       // the walked item's folder: device and mount the walk stays in
  bool filesOnly = false;  // a slice of a folder whose subfolders are walked elsewhere
};

enum class ReviewPackageHandling {
  asItems,  // a package folder is measured as a whole and is one candidate
  skip,     // package folders are neither entered nor measured
};

// The entries counted by all workers of one review walk so far.
class ReviewCounter {
 public:
  // Adds `count` and answers the new total.
  uint64_t add(uint64_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    total_ += count;
    return total_;
  }
  uint64_t total() {
    std::lock_guard<std::mutex> guard(lock_);
    return total_;
  }

 private:
  std::mutex lock_;
  uint64_t total_ = 0;
};

// The bounded parallel walk under the duplicates and large-and-old reviews:
// every regular file from `minimumBytes` up, and optionally every package
// folder measured as one item, within the scope and until the deadline. It
// reads metadata only, never follows a link, never enters another volume, and
// returns what it found in every case (stopped, truncated or complete).
struct ReviewTierWalker {
  enum class WorkKind {
    tree,       // the folder and everything below it (its own files left out when passThrough)
    filesOnly,  // only the regular files directly inside the folder
    package,    // the folder measured as one package candidate
  };

  struct WorkItem {
    std::string path;
    int depth = 0;  // 0 the root, 1 a folder inside it, 2 one further down
    WorkKind kind = WorkKind::tree;
    bool passThrough = false;  // for tree items
    uint64_t device = 0;       // the root's device; the item must still be on it
    bool operator==(const WorkItem&) const = default;
  };

  struct WorkerState {
    explicit WorkerState(ReviewCounter& c) : counter(c) {}
    ReviewCounter& counter;
    ReviewWalkResult partial;
    bool stop = false;
    SharedHardlinkLedger* hardlinks = nullptr;         // links already counted inside packages
    WorkSharing<ReviewFolderTask>* sharing = nullptr;  // null: walks alone
    uint64_t pending = 0;                              // entries not yet handed to the counter
    std::string currentPath;
    std::string scratchPath;  // reused for file paths
  };

  ReviewScope scope;
  uint64_t minimumBytes = 0;
  ReviewPackageHandling packages = ReviewPackageHandling::asItems;
  bool readsCloneIDs = false;
  uint64_t deadline = 0;  // uptime nanoseconds (ReviewTier::deadlineAfter)
  double budget = 0;      // seconds the deadline was made from; for the progress fraction
  int maximumWorkers = 1;
  int64_t maximumCandidates = 0;  // per worker
  std::stop_token stop;
  std::function<void(const ReviewProgress&)> progress;  // optional
  UptimeClock clock = systemUptimeClock();
  int processors = activeProcessorCount();
  // The files skipped as placeholders of a cloud provider.
  DatalessPredicate dataless = {};
  // How the workers share the walk (always: tests of the split).
  WorkHandout handout = WorkHandout::whenIdle;
  // Where the clone groups of candidates are read.
  CloneAttributeReader* clones = &CloneAttributeReader::live();

  // Plans, walks and merges; never throws for anything the disk does.
  ReviewWalkResult run() const;

  // The work items of one normalised root: its own files (when inside),
  // packages directly inside it, then its folders split one level further
  // (not those of more than 4,096 entries) and interleaved, the user's own
  // folders first. Throws CleanerError.
  std::vector<WorkItem> planRoot(const std::string& path, ReviewScope::Placement placement) const;

  void runWorker(WorkQueue& queue, const std::vector<WorkItem>& items, WorkerState& state) const;

  void walkItem(const WorkItem& item, WorkerState& state) const;
  void walkFolder(int parent, const std::string& name, const std::string& path, const FileStatus& status, int depth,
                  bool passThrough, bool filesOnly, WorkerState& state) const;
  void walkStream(EntryReader reader, const std::string& path, int depth, bool passThrough, bool filesOnly,
                  const FileStatus& volume, WorkerState& state) const;
  std::optional<ReviewCandidate> measurePackage(int parent, const std::string& name, const std::string& path,
                                                const FileStatus& status, WorkerState& state) const;

  // Counts one entry; every 4096th checks cancellation and the deadline and
  // reports progress.
  void countEntry(WorkerState& state) const;
  // Adds the candidate, or stops the worker at the cap.
  void appendCandidate(ReviewCandidate candidate, WorkerState& state) const;

  bool isCancelled() const { return stop.stop_requested(); }
};

// The candidate record of a regular file (or of a package folder's times).
ReviewCandidate reviewCandidateOf(std::string path, const FileStatus& status);

}  // namespace bm
