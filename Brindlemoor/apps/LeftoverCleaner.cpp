/*
 * Removes the selected leftovers while keeping the unselected ones, even where one lies inside the
 * other. cleanLeftoverPaths() drives one Clean object: run() first collects the unselected paths
 * in kept_, then takes each selected leftover through cleanOne() and remove(), which add to
 * result_. An ordinary failure is recorded and the next leftover follows. A cancellation ends the
 * run and carries the partial result out in its exception.
 */
#include "apps/LeftoverCleaner.h"

#include <algorithm>
#include <cerrno>
#include <set>

#include "apps/LeftoverScanner.h"
#include "base/Cancellation.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/Date.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

const char* const kReadOnlyExtra = "Read-only catalog extra; leftover cleanup is not permitted for this item.";

// Case is ignored, so paths that differ just in case count as the same. On a file system that
// tells them apart, this errs towards keeping.
bool isInsideAnyPath(const std::string& path, const std::vector<std::string>& paths) {
  const std::string lowered = lowercased(path);
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::string& kept) { return pathIsWithin(lowered, lowercased(kept)); });
}

std::vector<std::string> pathsBelow(const std::string& path, const std::vector<std::string>& paths) {
  // The slash ends the component: for /x/App the prefix is /x/app/, which matches /x/App/data but
  // neither /x/AppTwo nor /x/App itself.
  const std::string prefix = lowercased(path) + "/";
  std::vector<std::string> below;
  for (const std::string& kept : paths)
    if (lowercased(kept).rfind(prefix, 0) == 0) below.push_back(kept);
  return below;
}

std::vector<std::string> normalizedUnselectedPaths(const std::vector<Leftover>& leftovers, const PathPolicy& paths) {
  std::vector<std::string> kept;
  for (const Leftover& leftover : leftovers) {
    if (leftover.selected) continue;
    try {
      kept.push_back(paths.normalizeUserPath(leftover.path));
    } catch (const CleanerError& error) {
      // Ends the whole run before the first removal, because a path that cannot be normalized
      // could not be protected from it either.
      throw CleanerError::safetyViolation(
          std::string("Cannot clean leftovers because an unselected path is invalid: ") + error.what());
    }
  }
  std::sort(kept.begin(), kept.end());
  // Drops neighbouring duplicates, so it relies on the sort above.
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  return kept;
}

class Clean {
 public:
  Clean(const PathPolicy& paths, ProgressCallback& progress)
      : paths_(paths), progress_(progress), started_(uptimeNanoseconds()) {}

  void run(const std::vector<Leftover>& leftovers) {
    std::vector<const Leftover*> selected;
    for (const Leftover& leftover : leftovers)
      if (leftover.selected) selected.push_back(&leftover);
    checkCancelled();
    // Must be complete before the first cleanOne(), which consults it for each path.
    kept_ = normalizedUnselectedPaths(leftovers, paths_);
    checkCancelled();
    const double count = static_cast<double>(std::max<size_t>(selected.size(), 1));
    for (size_t i = 0; i < selected.size(); ++i) {
      const Leftover& leftover = *selected[i];
      checkCancelled();
      // The fraction counts leftovers already dealt with: four selected ones report 0, 0.25, 0.5
      // and 0.75, and the final report gives 1.0.
      progress_.report({Phase::cleaningLeftovers, static_cast<double>(i) / count, leftover.path, result_.bytesRemoved,
                        0, ProgressKind::progress, ProgressStep::removing});
      checkCancelled();
      cleanOne(leftover);
    }
    checkCancelled();
    progress_.report({Phase::cleaningLeftovers, 1.0, std::nullopt, result_.bytesRemoved, 0, ProgressKind::finished});
  }

  // Works at any point of the run, so it serves both the finished and the cancelled result; the
  // duration is measured up to this call.
  LeftoverCleanResult soFar() const {
    LeftoverCleanResult result = result_;
    result.durationMs = (uptimeNanoseconds() - started_) / 1000000;
    return result;
  }

 private:
  void checkCancelled() const {
    if (isLeftoverWorkCancelled(progress_)) throw CleanerError::operationCancelled();
  }

  void record(const Leftover& leftover, const std::exception& error) {
    // Rethrows when the work was cancelled, so a stop is not listed as a leftover's error.
    throwIfLeftoverWorkCancelled(error, progress_);
    result_.errors.push_back({leftover.path, error.what()});
  }

  void cleanOne(const Leftover& leftover) {
    std::string path;
    try {
      if (leftover.locationId == "extra") throw CleanerError::safetyViolation(kReadOnlyExtra);
      path = paths_.normalizeUserPath(leftover.path);
      // A path selected twice is handled once, and a selected path at or below a kept one is left
      // alone; neither is reported as an error.
      if (!handled_.insert(path).second || isInsideAnyPath(path, kept_)) return;
      validateAppDataPath(paths_, path);
    } catch (const std::exception& error) {
      return record(leftover, error);
    }
    checkCancelled();
    // Kept paths further down do not block the removal. They go along as exclusions for the tree
    // walk.
    remove(leftover, path, pathsBelow(path, kept_));
  }

  void remove(const Leftover& leftover, const std::string& given, const std::vector<std::string>& exclusions) {
    std::string path;
    std::optional<OpenedParent> parent;
    FileStatus parentStatus;
    try {
      path = paths_.normalizeUserPath(given);
      validateAppDataPath(paths_, path);
      // Protected or excluded paths are passed over without an error, as is a parent that
      // openParent() does not yield.
      if (paths_.isProtectedPath(path, true) || CoreFileSystem::matchesExclusion(path, path, exclusions)) return;
      parent = CoreFileSystem::openParent(path);
      if (!parent) return;
      std::optional<FileStatus> status = statFd(parent->fd.get());
      if (!status) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", path, errno);
      parentStatus = *status;
    } catch (const std::exception& error) {
      return record(leftover, error);
    }
    RemovalTally tally;
    bool removed = false;
    try {
      removed = CoreFileSystem::removeLeftoverTree(paths_, parent->fd.get(), parent->name, path, parentStatus.device, 0,
                                                   path, exclusions, tally, false, progress_);
    } catch (const std::exception& error) {
      if (isCancellation(error) || isLeftoverWorkCancelled(progress_)) {
        add(tally, false);  // what went before the stop is reported
        throw CleanerError::operationCancelled();
      }
      // The failure that ended the removal goes ahead of those collected inside the tree.
      tally.errors.insert(tally.errors.begin(), CleanError{path, error.what()});
    }
    // Bytes removed before a failure still count; the item itself counts only when the removal
    // returned true.
    add(tally, removed);
  }

  void add(RemovalTally& tally, bool removed) {
    result_.bytesRemoved = saturatingAdd(result_.bytesRemoved, tally.bytesRemoved);
    if (removed) result_.itemsRemoved = saturatingAdd(result_.itemsRemoved, 1);
    for (CleanError& error : tally.errors) result_.errors.push_back(std::move(error));
  }

  const PathPolicy& paths_;
  ProgressCallback& progress_;
  const uint64_t started_;
  std::vector<std::string> kept_;
  std::set<std::string> handled_;
  LeftoverCleanResult result_;
};

}  // namespace

LeftoverCleanResult cleanLeftoverPaths(const std::vector<Leftover>& leftovers, const PathPolicy& paths,
                                       ProgressCallback& progress) {
  Clean clean(paths, progress);
  try {
    clean.run(leftovers);
  } catch (const CleanerError& error) {
    // The caller gets the partial result in place of the plain cancellation; other errors pass
    // through unchanged.
    if (error.isCancellation()) throw LeftoverCleanCancelled(clean.soFar());
    throw;
  }
  return clean.soFar();
}

}  // namespace bm
