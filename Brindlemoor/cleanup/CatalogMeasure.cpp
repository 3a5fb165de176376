#include "cleanup/CatalogMeasure.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CacheSelectionPlanner.h"
#include "fs/CoreFileSystem.h"
#include "fs/FootprintWalks.h"
#include "fs/ParallelWalk.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr int kMostWorkers = 8;

// One root a spec resolved to: walked, or skipped with a warning.
struct PlannedRoot {
  std::string resolved;                // as resolution gave it, for "Skipped" warnings
  std::optional<std::string> skipped;  // the warning instead of a walk
  std::optional<size_t> walk;          // its index among the walked roots
};

struct PlannedSpec {
  size_t target = 0;  // among the enabled targets
  const PathSpec* spec = nullptr;
  std::vector<std::string> warnings;  // of its resolution
  std::vector<PlannedRoot> roots;
};

// What one measurement walks, decided before any walk starts: the walks then
// run side by side, and the sums and warnings are put together in this order.
struct Plan {
  std::vector<const Target*> targets;  // the enabled ones
  std::vector<PlannedSpec> specs;
  std::vector<FootprintRoot> walks;
  std::vector<size_t> walkTarget;  // by walked root
  std::vector<size_t> firstWalk;   // by target, and one past the last: its first walked root
};

void planRoot(const PathPolicy& paths, const std::stop_token& stop, const std::string& root, const PathSpec& spec,
              std::vector<std::string>& measured, PlannedSpec& planned, Plan& plan) {
  std::string path;
  try {
    throwIfStopped(stop);
    classifyPathScope(paths, root);
    throwIfStopped(stop);
    path = paths.normalizeUserPath(root);
  } catch (const std::exception& error) {
    // A cancellation ends everything, anything else is a "Skipped" warning.
    CoreFileSystem::throwIfCancelled(error, stop);
    PlannedRoot skipped;
    skipped.resolved = root;
    skipped.skipped = "Skipped " + root + ": " + error.what();
    planned.roots.push_back(std::move(skipped));
    return;
  }
  if (paths.isProtectedPath(path, true) || CoreFileSystem::matchesExclusion(path, path, spec.exclude)) return;
  // Each byte counts once however many paths reach it: a root inside one
  // measured before adds nothing (a profile's GPUCache inside ShaderCache)...
  for (const std::string& earlier : measured)
    if (pathIsWithin(lowercased(path), lowercased(earlier))) return;
  // ... and one holding roots measured before leaves them out.
  std::vector<std::string> exclusions = spec.exclude;
  for (const std::string& earlier : measured)
    if (pathsOverlap(earlier, path)) exclusions.push_back(earlier);
  measured.push_back(path);
  PlannedRoot walked;
  walked.resolved = root;
  walked.walk = plan.walks.size();
  planned.roots.push_back(std::move(walked));
  plan.walks.push_back(FootprintRoot{path, std::move(exclusions)});
  plan.walkTarget.push_back(planned.target);
}

// The existing roots of `spec`, as owners of what lies in them; nothing is
// walked, and what cannot be resolved claims nothing.
void claimRoots(const PathPolicy& paths, const std::stop_token& stop, const PathSpec& spec,
                std::vector<std::string>& measured) {
  std::vector<std::string> ignored;
  for (const std::string& root : CoreFileSystem::resolveRoots(paths, spec, stop, ignored)) {
    try {
      measured.push_back(paths.normalizeUserPath(root));
    } catch (const std::exception& error) {
      CoreFileSystem::throwIfCancelled(error, stop);
    }
  }
}

Plan planMeasurement(const PathPolicy& paths, const std::vector<Target>& targets, const std::stop_token& stop) {
  Plan plan;
  size_t end = 0;  // one past the last enabled target
  for (size_t t = 0; t < targets.size(); ++t)
    if (targets[t].enabled) end = t + 1;
  // A folder two entries reach belongs to the earlier one (a named app's
  // cache before the catch-all of any app's web view), ticked or not, and
  // unticked paths of a measured entry stay out of it: the bytes counted
  // are those a clean of the same selection moves, each once.
  std::vector<std::string> measured;
  for (size_t t = 0; t < end; ++t) {
    throwIfStopped(stop);
    const Target& target = targets[t];
    for (const PathSpec& spec : target.paths)
      if (!target.enabled || !spec.enabled) claimRoots(paths, stop, spec, measured);
    if (!target.enabled) continue;
    const size_t i = plan.targets.size();
    plan.targets.push_back(&target);
    plan.firstWalk.push_back(plan.walks.size());
    for (const PathSpec& spec : target.paths) {
      if (!spec.enabled) continue;
      throwIfStopped(stop);
      PlannedSpec planned{i, &spec, {}, {}};
      const std::vector<std::string> roots = CoreFileSystem::resolveRoots(paths, spec, stop, planned.warnings);
      for (const std::string& root : roots) planRoot(paths, stop, root, spec, measured, planned, plan);
      plan.specs.push_back(std::move(planned));
    }
  }
  plan.firstWalk.push_back(plan.walks.size());
  return plan;
}

// The current target is a path, the one being walked; the catalogue target
// goes by its identifier, for the status line the screen writes.
ProgressEvent scanningEvent(const Target& target, double fraction, uint64_t bytes, uint64_t items,
                            const std::string* root) {
  ProgressEvent event{Phase::scanning, fraction, std::nullopt, bytes, items};
  if (root) event.currentTarget = *root;
  event.targetID = target.id;
  return event;
}

// Tells the progress of walks that run side by side as if they ran one after
// another: each target when every root of the targets before it is done
// (with their bytes), then each of its roots once it is being walked.
class Reporter {
 public:
  Reporter(const Plan& plan, const FootprintWalks& walks, ProgressCallback& callback)
      : plan_(plan),
        walks_(walks),
        callback_(callback),
        started_(plan.walks.size(), false),
        finished_(plan.walks.size(), false),
        done_(plan.walks.size() + 1, 0),
        count_(static_cast<double>(std::max<size_t>(plan.targets.size(), 1))) {}

  void started(size_t walk) {
    std::lock_guard guard(lock_);
    started_[walk] = true;
    advance();
  }

  void finished(size_t walk) {
    std::lock_guard guard(lock_);
    finished_[walk] = true;
    // A root's bytes are final once every root before it is done too: a
    // hard-linked file counts in the first root that reaches it.
    while (prefix_ < finished_.size() && finished_[prefix_]) {
      done_[prefix_ + 1] = saturatingAdd(done_[prefix_], walks_.bytes(prefix_));
      ++prefix_;
    }
    advance();
  }

  void visited(size_t walk, uint64_t visited) {
    std::lock_guard guard(lock_);
    if (callback_.isCancelled()) return;
    callback_.report(
        scanningEvent(*plan_.targets[plan_.walkTarget[walk]], fraction_, running_, visited, &plan_.walks[walk].path));
  }

  // After the walks: everything not told yet.
  void flush() {
    std::lock_guard guard(lock_);
    advance();
  }

 private:
  void advance() {
    while (!callback_.isCancelled() && target_ < plan_.targets.size()) {
      const Target& target = *plan_.targets[target_];
      if (!announced_) {
        const size_t first = plan_.firstWalk[target_];
        if (prefix_ < first) return;
        running_ = done_[first];
        fraction_ = static_cast<double>(target_) / count_;
        callback_.report(scanningEvent(target, fraction_, running_, walks_.visited(), nullptr));
        announced_ = true;
        walk_ = first;
        continue;
      }
      if (walk_ < plan_.firstWalk[target_ + 1]) {
        if (!started_[walk_] && !finished_[walk_]) return;
        // A root finished without being started was never reached.
        if (started_[walk_])
          callback_.report(scanningEvent(target, fraction_, running_, walks_.visited(), &plan_.walks[walk_].path));
        ++walk_;
        continue;
      }
      ++target_;
      announced_ = false;
    }
  }

  const Plan& plan_;
  const FootprintWalks& walks_;
  ProgressCallback& callback_;
  std::mutex lock_;
  std::vector<bool> started_;
  std::vector<bool> finished_;
  std::vector<uint64_t> done_;  // bytes of the first n walked roots, while they are all done
  size_t prefix_ = 0;           // walked roots done from the first on
  const double count_;
  size_t target_ = 0;
  bool announced_ = false;
  size_t walk_ = 0;
  double fraction_ = 0;
  uint64_t running_ = 0;  // bytes of the targets before the one told last
};

}  // namespace

ScanResult measureCatalogTargets(const PathPolicy& paths, const std::vector<Target>& targets,
                                 ProgressCallback& callback, WorkHandout handout) {
  const auto start = std::chrono::steady_clock::now();
  const std::stop_token stop = callback.stopToken();
  const Plan plan = planMeasurement(paths, targets, stop);

  FootprintWalks walks(paths, plan.walks, stop, trashLandingStatus(paths.paths().trash));
  Reporter reporter(plan, walks, callback);
  FootprintWalks::Events events;
  events.started = [&](size_t walk) { reporter.started(walk); };
  events.finished = [&](size_t walk) { reporter.finished(walk); };
  events.visited = [&](size_t walk, uint64_t visited) { reporter.visited(walk, visited); };
  walks.run(plan.walks.empty() ? 1 : walkWorkerCount(kMostWorkers, activeProcessorCount(), SIZE_MAX), events, handout);
  reporter.flush();
  throwIfStopped(stop);

  ScanResult result;
  std::vector<std::string> warnings;
  std::vector<uint64_t> targetBytes(plan.targets.size(), 0);
  for (const PlannedSpec& planned : plan.specs) {
    warnings.insert(warnings.end(), planned.warnings.begin(), planned.warnings.end());
    const Target& target = *plan.targets[planned.target];
    uint64_t specBytes = 0;
    for (const PlannedRoot& root : planned.roots) {
      if (root.skipped) {
        warnings.push_back(*root.skipped);
        continue;
      }
      const FootprintRootResult& walked = walks.result(*root.walk);
      if (walked.failure || walked.unread)
        result.unreadRoots.push_back(UnreadRoot{target.id, plan.walks[*root.walk].path});
      if (walked.failure) {
        warnings.push_back("Skipped " + root.resolved + ": " + walked.failure->message());
        continue;
      }
      warnings.insert(warnings.end(), walked.warnings.begin(), walked.warnings.end());
      specBytes = saturatingAdd(specBytes, walks.bytes(*root.walk));
    }
    if (planned.spec->id) result.perPathBytes.push_back(PathSize{target.id, *planned.spec->id, specBytes});
    targetBytes[planned.target] = saturatingAdd(targetBytes[planned.target], specBytes);
  }
  for (size_t i = 0; i < plan.targets.size(); ++i) {
    result.perTargetBytes.push_back(TargetSize{plan.targets[i]->id, targetBytes[i]});
    result.totalBytes = saturatingAdd(result.totalBytes, targetBytes[i]);
  }
  callback.report(
      ProgressEvent{Phase::scanning, 1.0, std::nullopt, result.totalBytes, walks.visited(), ProgressKind::finished});

  result.warnings = std::move(warnings);
  result.durationMs = elapsedMilliseconds(start);
  result.itemCount = walks.visited();
  return result;
}

uint64_t elapsedMilliseconds(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return elapsed.count() < 0 ? 0 : static_cast<uint64_t>(elapsed.count());
}

}  // namespace bm
