#include "apps/UninstallService.h"

#include <algorithm>

#include "apps/LeftoverScanner.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/RemovedAppEvidence.h"
#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "platform/Unicode.h"
#include "vault/Nonce.h"
#include "vault/ReclaimJournal.h"

namespace bm {
namespace {

constexpr std::string_view kCookieSuffix = ".binarycookies";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

uint64_t entryBytes(const LeftBehindApp& app) {
  uint64_t total = 0;
  for (const OrphanLeftoverEntry& entry : app.entries) total = saturatingAdd(total, entry.physicalBytes);
  return total;
}

}  // namespace

UninstallError::UninstallError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
  switch (kind_) {
    case Kind::scanFailed:
      description_ = "Could not look for what the app keeps: " + message_;
      break;
    case Kind::trashFailed:
      description_ = message_;
      break;
    case Kind::cancelled:
      description_ = "Operation cancelled";
      break;
  }
}

UninstallService::UninstallService(AppsEnvironment environment) : env_(std::move(environment)) {}

std::string UninstallService::shown(const std::string& path) const {
  return abbreviatedHomePath(path, env_.folders.home);
}

LeftoverScanResult UninstallService::scanLeftovers(const InstalledApp& app, std::stop_token stop,
                                                   const ProgressHandler& progress) const {
  ClosureProgressCallback callback(
      [&progress](const ProgressEvent& event) {
        if (progress) progress(event);
      },
      stop);
  try {
    return scanLeftoverLocations(app.bundleIdentifier, app.name, callback);
  } catch (const CleanerError& error) {
    if (error.isCancellation()) throw UninstallError::cancelled();
    throw UninstallError::scanFailed(error.message());
  }
}

std::optional<LeftoverScanResult> UninstallService::measureAppData(const std::string& bundleIdentifier,
                                                                   const std::string& name,
                                                                   std::stop_token stop) const {
  ClosureProgressCallback callback([](const ProgressEvent&) {}, stop);
  try {
    return scanLeftoverLocations(bundleIdentifier, name, callback);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool UninstallService::isInstalledOutsideTrash(const std::string& bundleIdentifier) const {
  RegisteredApps registry({env_.folders.applications, env_.folders.homeApplications(), env_.folders.systemApplications},
                          env_.trashFilesFolders());
  return registry.isRegisteredOutsideTrash(bundleIdentifier);
}

LeftBehindPlan UninstallService::planLeftBehind(std::stop_token stop) const {
  const auto trashed = RemovedAppEvidence::trashedBundles(env_.trashOrSystem());
  const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(env_.folders, env_.now());
  RegisteredApps registry(planner.applicationRoots(), env_.trashFilesFolders());
  const OrphanLeftoverPlan plan = planForApps(planner, makeNonce(), std::move(stop), registry);

  // Groups by folded identifier in the walk's order; a later one replaces
  // an earlier one of the same key.
  std::vector<std::string> keys;
  std::map<std::string, OrphanLeftoverGroup> groups;
  for (const OrphanLeftoverGroup& group : plan.groups) {
    std::string key = foldedForComparison(group.bundleIdentifier);
    if (!groups.count(key)) keys.push_back(key);
    groups[key] = group;
  }
  // The cookies location names its files after the app with a suffix.
  for (const std::string& key : std::vector<std::string>(keys)) {
    if (!endsWith(key, kCookieSuffix)) continue;
    auto app = groups.find(key.substr(0, key.size() - kCookieSuffix.size()));
    if (app == groups.end()) continue;
    const OrphanLeftoverGroup& cookies = groups[key];
    app->second.entries.insert(app->second.entries.end(), cookies.entries.begin(), cookies.entries.end());
    groups.erase(key);
  }
  const std::optional<std::string> own =
      env_.ownBundleIdentifier ? std::optional<std::string>(foldedForComparison(*env_.ownBundleIdentifier))
                               : std::nullopt;

  LeftBehindPlan result{{}, plan.planNonce, plan.installedAppIndexComplete, plan.warnings};
  for (const std::string& key : keys) {
    auto found = groups.find(key);
    if (found == groups.end() || (own && key == *own)) continue;
    const OrphanLeftoverGroup& group = found->second;
    LeftBehindApp app;
    app.bundleIdentifier = group.bundleIdentifier;
    if (endsWith(app.bundleIdentifier, kCookieSuffix)) app.bundleIdentifier.resize(app.bundleIdentifier.size() - 14);
    app.id = foldedForComparison(app.bundleIdentifier);
    auto bundle = trashed.find(app.id);
    for (const OrphanLeftoverEntry& entry : group.entries)
      if (entry.locationId == "containers") {
        app.containerRecordPath = RemovedAppEvidence::containerRecordBundlePath(entry.path);
        break;
      }
    if (bundle != trashed.end()) {
      app.name = bundle->second.name;
      app.nameSource = LeftBehindApp::NameSource::trashedBundle;
      app.trashedBundlePath = bundle->second.path;
      app.trashedAt = bundle->second.trashedAt;
    } else if (app.containerRecordPath) {
      const std::string file = app.containerRecordPath->substr(app.containerRecordPath->rfind('/') + 1);
      app.name = file.substr(0, file.size() - 4);
      app.nameSource = LeftBehindApp::NameSource::containerRecord;
    } else {
      app.name = RemovedAppEvidence::appName(app.bundleIdentifier);
      app.nameSource = LeftBehindApp::NameSource::bundleIdentifier;
    }
    app.entries = group.entries;
    std::stable_sort(app.entries.begin(), app.entries.end(),
                     [](const OrphanLeftoverEntry& a, const OrphanLeftoverEntry& b) {
                       if (a.physicalBytes != b.physicalBytes) return a.physicalBytes > b.physicalBytes;
                       return precomposed(a.path) < precomposed(b.path);
                     });
    FileTimestamp newest = group.lastChanged;
    if (!app.entries.empty()) {
      newest = app.entries.front().lastChanged;
      for (const OrphanLeftoverEntry& entry : app.entries) newest = std::max(newest, entry.lastChanged);
    }
    app.lastChanged = dateFromFileTimestamp(newest);
    result.apps.push_back(std::move(app));
  }
  std::stable_sort(result.apps.begin(), result.apps.end(), [](const LeftBehindApp& a, const LeftBehindApp& b) {
    const uint64_t left = entryBytes(a), right = entryBytes(b);
    if (left != right) return left > right;
    return precomposed(a.name) < precomposed(b.name);
  });
  return result;
}

}  // namespace bm
