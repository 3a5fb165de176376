#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/CleanerError.h"
#include "fs/WorkHandout.h"
#include "platform/FileStatus.h"

namespace bm {

class PathPolicy;

// One root of a measurement of several roots: a normalised path and the
// exclusion patterns its walk applies (relative ones against the path).
struct FootprintRoot {
  std::string path;
  std::vector<std::string> exclusions;
};

// What the walk of one root found.
struct FootprintRootResult {
  bool reached = false;                 // its parent opened and was read: the root was walked
  std::optional<CleanerError> failure;  // opening or reading its parent failed
  bool unread = false;                  // the root itself could not be opened or listed: nothing of it counted
  std::vector<std::string> warnings;    // met below the parent, the walk going on
};

// The footprint walk (CoreFileSystem::walkFootprint) of many roots at once,
// by several workers that share the work: roots are taken in list order,
// and a worker that runs dry gets part of a folder another worker is
// listing. The sums are those of walking the roots one after another with
// one ledger: a multiply-linked file counts once, in the first root (in list
// order) that reaches it.
class FootprintWalks {
 public:
  struct Events {
    // On the worker that reached the root (its parent opened), before it is walked.
    std::function<void(size_t root)> started;
    // Once nothing of the root is left to walk (also for a root not reached).
    std::function<void(size_t root)> finished;
    // Every 4096 entries visited over all roots: the root of the worker
    // that counted them and the entries visited so far.
    std::function<void(size_t root, uint64_t visited)> visited;
  };

  // With `trash`, the folder the roots' items go to (trashLandingStatus):
  // what a rename cannot take there from the Trash's own mount (another
  // subvolume) counts nothing and is said, a root or, for a root that stays
  // itself (PathPolicy::isReservedCleanRoot), each entry of it.
  FootprintWalks(const PathPolicy& policy, std::vector<FootprintRoot> roots, std::stop_token stop,
                 std::optional<FileStatus> trash = std::nullopt);
  ~FootprintWalks();
  FootprintWalks(const FootprintWalks&) = delete;
  FootprintWalks& operator=(const FootprintWalks&) = delete;

  // Walks every root with `workers` workers (the calling thread is one);
  // the events are called on the workers: `started` and `finished` once per
  // root, `visited` from any worker at any time (two at once for one root).
  // Throws CleanerError OperationCancelled once `stop` is requested.
  void run(int workers, const Events& events = {}, WorkHandout handout = WorkHandout::whenIdle);

  const std::vector<FootprintRoot>& roots() const { return roots_; }
  const FootprintRootResult& result(size_t root) const;
  // The root's bytes: final once it and every root before it have finished.
  uint64_t bytes(size_t root) const;
  // Entries visited so far (links, protected, excluded and missing entries not counted).
  uint64_t visited() const { return visited_.load(std::memory_order_relaxed); }

 private:
  struct State;
  struct Worker;
  struct Task;

  const PathPolicy& policy_;
  std::vector<FootprintRoot> roots_;
  std::stop_token stop_;
  std::optional<FileStatus> trash_;
  std::unique_ptr<State> state_;
  std::atomic<uint64_t> visited_{0};
};

}  // namespace bm
