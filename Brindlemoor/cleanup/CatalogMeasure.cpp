#include "cleanup/CatalogMeasure.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CacheSelectionPlanner.h"
#include "fs/CoreFileSystem.h"
#include "fs/HardlinkLedger.h"
#include "fs/PathPolicy.h"
#include "fs/ScopeChecks.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// What one measurement shares between its targets.
struct Measurement {
  const PathPolicy& paths;
  std::stop_token stop;
  HardlinkLedger ledger;
  std::vector<std::string> warnings;
  uint64_t runningTotal = 0;  // bytes of the targets already finished
  std::vector<std::string> measuredRoots;
};

// A root that cannot be measured: a cancellation ends everything, anything
// else becomes a "Skipped" warning.
void skipRoot(const std::exception& error, const std::string& root, Measurement& m) {
  CoreFileSystem::throwIfCancelled(error, m.stop);
  m.warnings.push_back("Skipped " + root + ": " + error.what());
}

// Where the measuring is: the root being walked and the items seen so far.
using RootProgress = std::function<void(const std::string& root, uint64_t visited)>;

uint64_t measureRoot(const std::string& root, const PathSpec& spec, Measurement& m, const RootProgress& progress) {
  std::string path;
  std::optional<OpenedParent> parent;
  FileStatus parentStatus;
  try {
    throwIfStopped(m.stop);
    classifyPathScope(m.paths, root);
    throwIfStopped(m.stop);
    path = m.paths.normalizeUserPath(root);
    if (m.paths.isProtectedPath(path, true) || CoreFileSystem::matchesExclusion(path, path, spec.exclude)) return 0;
    // Each byte counts once however many paths reach it: a root inside one
    // already measured adds nothing (a profile's GPUCache inside ShaderCache).
    for (const std::string& earlier : m.measuredRoots)
      if (pathIsWithin(lowercased(path), lowercased(earlier))) return 0;
    parent = CoreFileSystem::openParent(path);
    if (!parent) return 0;
    auto status = statFd(parent->fd.get());
    if (!status) throw CoreFileSystem::posixErrorMessage("Reading parent metadata for", path, errno);
    parentStatus = *status;
  } catch (const std::exception& error) {
    skipRoot(error, root, m);
    return 0;
  }

  // ... and one holding roots already measured leaves them out.
  std::vector<std::string> exclusions = spec.exclude;
  for (const std::string& earlier : m.measuredRoots)
    if (pathsOverlap(earlier, path)) exclusions.push_back(earlier);
  m.measuredRoots.push_back(path);
  uint64_t bytes = 0;
  progress(path, m.ledger.visited);
  try {
    CoreFileSystem::walkFootprint(
        m.paths, parent->fd.get(), parent->name, path, parentStatus.device, 0, m.stop, m.warnings, path, exclusions,
        m.ledger, [&](uint64_t visited) { progress(path, visited); }, bytes);
  } catch (const std::exception& error) {
    CoreFileSystem::throwIfCancelled(error, m.stop);
    m.warnings.push_back(error.what());
  }
  return bytes;
}

uint64_t measureTargetPaths(const Target& target, Measurement& m, std::vector<PathSize>& pathSizes,
                            const RootProgress& progress) {
  uint64_t targetBytes = 0;
  for (const PathSpec& spec : target.paths) {
    if (!spec.enabled) continue;
    throwIfStopped(m.stop);
    const std::vector<std::string> roots = CoreFileSystem::resolveRoots(m.paths, spec, m.stop, m.warnings);
    uint64_t specBytes = 0;
    for (const std::string& root : roots) specBytes = saturatingAdd(specBytes, measureRoot(root, spec, m, progress));
    if (spec.id) pathSizes.push_back(PathSize{target.id, *spec.id, specBytes});
    targetBytes = saturatingAdd(targetBytes, specBytes);
  }
  return targetBytes;
}

// The current target is a path, the one being walked; the catalogue target
// goes by its identifier, for the status line the screen writes.
ProgressEvent scanningEvent(const Target& target, double fraction, uint64_t bytes, uint64_t items,
                            std::optional<std::string> root) {
  ProgressEvent event{Phase::scanning, fraction, std::move(root), bytes, items};
  event.targetID = target.id;
  return event;
}

}  // namespace

ScanResult measureCatalogTargets(const PathPolicy& paths, const std::vector<Target>& targets,
                                 ProgressCallback& callback) {
  const auto start = std::chrono::steady_clock::now();
  Measurement m{paths, callback.stopToken(), {}, {}, 0, {}};

  std::vector<const Target*> enabled;
  for (const Target& t : targets)
    if (t.enabled) enabled.push_back(&t);
  const double n = static_cast<double>(std::max<size_t>(enabled.size(), 1));

  ScanResult result;
  for (size_t i = 0; i < enabled.size(); ++i) {
    const Target& target = *enabled[i];
    throwIfStopped(m.stop);
    const double fraction = static_cast<double>(i) / n;
    callback.report(scanningEvent(target, fraction, m.runningTotal, m.ledger.visited, std::nullopt));
    const auto walkProgress = [&](const std::string& root, uint64_t visited) {
      callback.report(scanningEvent(target, fraction, m.runningTotal, visited, root));
    };
    const uint64_t bytes = measureTargetPaths(target, m, result.perPathBytes, walkProgress);
    m.runningTotal = saturatingAdd(m.runningTotal, bytes);
    result.perTargetBytes.push_back(TargetSize{target.id, bytes});
  }
  throwIfStopped(m.stop);
  callback.report(
      ProgressEvent{Phase::scanning, 1.0, std::nullopt, m.runningTotal, m.ledger.visited, ProgressKind::finished});

  result.totalBytes = m.runningTotal;
  result.warnings = std::move(m.warnings);
  result.durationMs = elapsedMilliseconds(start);
  result.itemCount = m.ledger.visited;
  return result;
}

uint64_t elapsedMilliseconds(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return elapsed.count() < 0 ? 0 : static_cast<uint64_t>(elapsed.count());
}

}  // namespace bm
