/*
 * Keeps the latest list of installed apps, runs leftover scans against it, and turns a planning
 * run into a sorted list of removed apps with what they left. setInstalledApps has to run before a
 * scan can compare an app with the others or measureAppData can find one. The list sits with its
 * mutex in a shared object, and readers work on their own copy. planLeftBehind does not use that
 * list: it builds its planner and registry from the environment's folders on each call.
 */
#include "apps/UninstallService.h"

#include <algorithm>
#include <mutex>

#include "apps/LeftoverScanner.h"
#include "apps/LinuxLeftovers.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/RemovedAppEvidence.h"
#include "apps/SeenApps.h"
#include "base/CleanerError.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "platform/Logging.h"
#include "platform/Unicode.h"
#include "vault/Nonce.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

uint64_t entryBytes(const LeftBehindApp& app) {
  uint64_t total = 0;
  for (const OrphanLeftoverEntry& entry : app.entries) total = saturatingAdd(total, entry.physicalBytes);
  return total;
}

}  // namespace

// The full text is built here and stored because what() returns a pointer into it and must not
// throw.
UninstallError::UninstallError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
  switch (kind_) {
    case Kind::scanFailed:
      description_ = "Could not look for what the app keeps: " + message_;
      break;
    case Kind::cancelled:
      description_ = "Operation cancelled";
      break;
  }
}

struct UninstallService::Installed {
  std::mutex lock;
  std::vector<InstalledApp> apps;
};

UninstallService::UninstallService(AppsEnvironment environment)
    : env_(std::move(environment)), installed_(std::make_shared<Installed>()) {}

void UninstallService::setInstalledApps(const std::vector<InstalledApp>& apps) const {
  {
    // The lock covers only the swap of the list and ends before the file is written, so readers do
    // not wait for the disk.
    std::lock_guard<std::mutex> lock(installed_->lock);
    installed_->apps = apps;
  }
  try {
    // An environment without a clock falls back to the system's date.
    SeenApps(SeenApps::pathFor(env_.policy())).record(apps, env_.now ? env_.now() : Date::now());
  } catch (const std::exception& error) {
    // The new list is already in place, so a failed write costs only the record of sightings and
    // is logged, not thrown.
    logLine("Apps", std::string("Could not record the AppImages seen: ") + error.what());
  }
}

// Returns a copy made under the lock, so a long scan neither holds the mutex nor sees the list
// change midway.
std::vector<InstalledApp> UninstallService::installedApps() const {
  std::lock_guard<std::mutex> lock(installed_->lock);
  return installed_->apps;
}

LeftoverScanResult UninstallService::scanFor(const InstalledApp& app, ProgressCallback& progress) const {
  return scanLinuxLeftovers(app, installedApps(), env_.policy(), progress);
}

LeftoverScanResult UninstallService::scanLeftovers(const InstalledApp& app, std::stop_token stop,
                                                   const ProgressHandler& progress) const {
  ClosureProgressCallback callback(
      [&progress](const ProgressEvent& event) {
        // The handler may be empty, and calling an empty std::function throws.
        if (progress) progress(event);
      },
      stop);
  try {
    // The scanner's CleanerError is translated here, so that callers can tell a stop from a
    // failure by the kind of UninstallError.
    return scanFor(app, callback);
  } catch (const CleanerError& error) {
    if (error.isCancellation()) throw UninstallError::cancelled();
    throw UninstallError::scanFailed(error.message());
  }
}

std::optional<LeftoverScanResult> UninstallService::measureAppData(const std::string& appId, const std::string& name,
                                                                   std::stop_token stop) const {
  ClosureProgressCallback callback([](const ProgressEvent&) {}, stop);
  try {
    // Both identifier and name must match, and the first match is measured. An app not in the list
    // gives nothing, just like a failed scan.
    for (const InstalledApp& app : installedApps())
      if (app.appId == appId && app.name == name) return scanFor(app, callback);
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool UninstallService::isInstalledOutsideTrash(const std::string& appId) const {
  RegisteredApps registry(env_.folders);
  return registry.isRegistered(appId);
}

LeftBehindPlan UninstallService::planLeftBehind(std::stop_token stop) const {
  const auto trashed = RemovedAppEvidence::trashedBundles(env_.trashBin());
  const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(env_.folders, env_.paths, env_.now());
  RegisteredApps registry(env_.folders);
  // The new nonce marks this run; it is returned with the plan, and recycleLeftBehind hands it to
  // the planner's validation.
  const OrphanLeftoverPlan plan = planForApps(planner, makeNonce(), std::move(stop), registry);

  // Groups by folded identifier in the walk's order; a later one replaces
  // an earlier one of the same key.
  std::vector<std::string> keys;
  std::map<std::string, OrphanLeftoverGroup> groups;
  for (const OrphanLeftoverGroup& group : plan.groups) {
    std::string key = foldedForComparison(group.appId);
    // A key is listed only at its first sight, so a later group that replaces an earlier one keeps
    // the earlier one's place.
    if (!groups.count(key)) keys.push_back(key);
    groups[key] = group;
  }
  // Folded once so it can be compared with the group keys; when it is unset, no group is held back
  // as the app's own.
  const std::optional<std::string> own =
      env_.ownBundleIdentifier ? std::optional<std::string>(foldedForComparison(*env_.ownBundleIdentifier))
                               : std::nullopt;

  LeftBehindPlan result{{}, plan.planNonce, plan.installedAppIndexComplete, plan.warnings};
  for (const OrphanRefusedEntry& refused : plan.refused)
    if (refused.reason == OrphanRefusal::recentlyModified && !(own && foldedForComparison(refused.appId) == *own))
      ++result.changedRecently;
  for (const std::string& key : keys) {
    auto found = groups.find(key);
    if (found == groups.end() || (own && key == *own)) continue;
    const OrphanLeftoverGroup& group = found->second;
    LeftBehindApp app;
    app.appId = group.appId;
    app.id = foldedForComparison(app.appId);
    // Bundles in the Trash are looked up by folded identifier. A match gives the name, path and
    // time of the trashed app, and is preferred to a name worked out from the identifier.
    auto bundle = trashed.find(app.id);
    if (bundle != trashed.end()) {
      app.name = bundle->second.name;
      app.nameSource = LeftBehindApp::NameSource::trashedApp;
      app.trashedAppPath = bundle->second.path;
      app.trashedAt = bundle->second.trashedAt;
    } else {
      // This is the fallback. The loop below does not stop at a match, so the last matching
      // sighting with a name wins.
      app.name = RemovedAppEvidence::appName(app.appId);
      // An AppImage Brindlemoor saw keeps the name it was shown with.
      for (const SeenApp& seen : planner.seenApps())
        if (foldedForComparison(seen.identifier) == app.id && !seen.name.empty()) app.name = seen.name;
      app.nameSource = LeftBehindApp::NameSource::appId;
    }
    app.entries = group.entries;
    // Largest first; entries of equal size are ordered by path, which keeps the list the same from
    // run to run.
    std::stable_sort(app.entries.begin(), app.entries.end(),
                     [](const OrphanLeftoverEntry& a, const OrphanLeftoverEntry& b) {
                       if (a.physicalBytes != b.physicalBytes) return a.physicalBytes > b.physicalBytes;
                       return precomposed(a.path) < precomposed(b.path);
                     });
    // The group's own time counts only when it has no entries; otherwise the newest entry decides.
    FileTimestamp newest = group.lastChanged;
    if (!app.entries.empty()) {
      newest = app.entries.front().lastChanged;
      for (const OrphanLeftoverEntry& entry : app.entries) newest = std::max(newest, entry.lastChanged);
    }
    app.lastChanged = dateFromFileTimestamp(newest);
    result.apps.push_back(std::move(app));
  }
  // Apps are ranked by the sum of their entries: one with 70 and 30 bytes comes before one with a
  // single entry of 90. Equal sums fall back to the name.
  std::stable_sort(result.apps.begin(), result.apps.end(), [](const LeftBehindApp& a, const LeftBehindApp& b) {
    const uint64_t left = entryBytes(a), right = entryBytes(b);
    if (left != right) return left > right;
    return precomposed(a.name) < precomposed(b.name);
  });
  return result;
}

}  // namespace bm
