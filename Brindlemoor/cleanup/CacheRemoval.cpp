/*
 * Turns the chosen targets into candidate roots through the planner, then deletes those roots one
 * after another. Totals and errors gather in one run object that outlives the exception, so a stop
 * halfway can still be answered with what was done by then. A failure while removing one root
 * becomes an entry in the error list and the loop moves on to the next, while a cancellation ends
 * the whole run.
 */
#include "cleanup/CacheRemoval.h"

#include <cerrno>
#include <chrono>

#include "base/Cancellation.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CacheSelectionPlanner.h"
#include "cleanup/CatalogMeasure.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/FileStatus.h"

namespace bm {
namespace {

class RemovalRun {
 public:
  RemovalRun(const PathPolicy& paths, ProgressCallback& progress)
      : paths_(paths), progress_(progress), stop_(progress.stopToken()) {}

  CleanResult run(const std::vector<Target>& targets) {
    CacheSelection selection = planCacheSelections(paths_, targets, progress_);
    errors_ = std::move(selection.errors);
    const size_t n = selection.candidates.size();
    // The fraction counts roots already dealt with: four candidates report 0, 0.25, 0.5 and 0.75,
    // and 1.0 comes only with the finished event after the loop.
    for (size_t i = 0; i < n; ++i) {
      const CacheCleaningCandidate& candidate = selection.candidates[i];
      throwIfStopped();
      progress_.report(ProgressEvent{Phase::cleaning,
                                     static_cast<double>(i) / static_cast<double>(std::max<size_t>(n, 1)),
                                     candidate.path, bytes_, 0, ProgressKind::progress, ProgressStep::removing});
      // Checked again because a stop may be requested while the report is being handled; the
      // candidate is then left untouched.
      throwIfStopped();
      removeCandidate(candidate);
    }
    throwIfStopped();
    progress_.report(ProgressEvent{Phase::cleaning, 1.0, std::nullopt, bytes_, 0, ProgressKind::finished});
    return soFar();
  }

  // Reads only the running members, so it serves both as the normal result and as the partial one
  // after a cancellation.
  CleanResult soFar() const {
    return CleanResult{bytes_, files_, errors_, std::nullopt, elapsedMilliseconds(start_), bytes_, {}, {}};
  }

 private:
  void throwIfStopped() const { bm::throwIfStopped(stop_); }

  void removeCandidate(const CacheCleaningCandidate& candidate) {
    std::string path;
    std::optional<OpenedParent> parent;
    FileStatus parentStatus;
    try {
      path = paths_.normalizeUserPath(candidate.path);
      classifyPathScope(paths_, path);
      // A root that is itself protected or excluded is passed over without an error, as is one for
      // which openParent yields no parent.
      if (paths_.isProtectedPath(path, true) || CoreFileSystem::matchesExclusion(path, path, candidate.excludes))
        return;
      parent = CoreFileSystem::openParent(path);
      if (!parent) return;
      std::optional<FileStatus> status = statFd(parent->fd.get());
      if (!status) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", path, errno);
      parentStatus = *status;
    } catch (const CleanerError& error) {
      CoreFileSystem::throwIfCancelled(error, stop_);
      // Filed under the candidate's own path, since `path` is still empty if normalizing it was
      // what failed.
      errors_.push_back(CleanError::of(candidate.path, error));
      return;
    }

    // Declared outside the try so that bytes and items counted before an exception can still be
    // added in the handler.
    RemovalTally tally;
    try {
      tally.rootRemoved =
          CoreFileSystem::removeCacheTree(paths_, parent->fd.get(), parent->name, path, parentStatus.device, 0, path,
                                          candidate.excludes, tally, candidate.preserveRoot, progress_);
    } catch (const CleanerError& error) {
      if (error.isCancellation() || stop_.stop_requested()) {
        add(tally);  // what went before the stop is reported
        throw CleanerError::operationCancelled();
      }
      tally.errors.push_back(CleanError::of(path, error));
    }
    add(tally);
  }

  // Empties the tally after taking it over, so adding the same one twice cannot count it twice.
  void add(RemovalTally& tally) {
    bytes_ = saturatingAdd(bytes_, tally.bytesRemoved);
    files_ = saturatingAdd(files_, tally.itemsRemoved);
    for (CleanError& error : tally.errors) errors_.push_back(std::move(error));
    tally = RemovalTally{};
  }

  const PathPolicy& paths_;
  ProgressCallback& progress_;
  std::stop_token stop_;
  // Starts with the construction of the run, so the elapsed time includes planning.
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  uint64_t bytes_ = 0;
  uint64_t files_ = 0;
  std::vector<CleanError> errors_;
};

}  // namespace

CleanResult cleanCachesInPlace(const PathPolicy& paths, const std::vector<Target>& targets,
                               ProgressCallback& progress) {
  RemovalRun run(paths, progress);
  try {
    return run.run(targets);
  } catch (const CleanerError& error) {
    if (error.isCancellation()) throw CacheRemovalCancelled(run.soFar());
    throw;
  }
}

}  // namespace bm
