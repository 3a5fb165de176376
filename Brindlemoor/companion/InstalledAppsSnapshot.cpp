/*
 * Supplies the folders to watch for apps coming and going, and a map of the installed apps keyed
 * by lowercased identifier. A caller keeps an earlier map and gives it to missingApps with a later
 * snapshot to learn which keys are gone. trashHoldsApp then tells whether such an app's path is
 * the original path of a Trash item.
 */
#include "companion/InstalledAppsSnapshot.h"

#include <algorithm>

namespace bm {

std::vector<std::string> InstalledAppsSnapshot::roots(const AppFolders& folders) {
  std::vector<std::string> roots;
  auto add = [&](const std::string& folder) {
    // Empty settings and folders already listed add nothing, so overlapping settings keep
    // first-seen order without repeats.
    if (!folder.empty() && std::find(roots.begin(), roots.end(), folder) == roots.end()) roots.push_back(folder);
  };
  for (const std::string& installation : {folders.flatpakUser, folders.flatpakSystem}) {
    if (installation.empty()) continue;
    add(installation + "/app");
    add(installation + "/exports/share/applications");
  }
  for (const std::string& folder : folders.appImageRoots) add(folder);
  // AppImage integration entries and the user's own.
  if (!folders.home.empty()) add(folders.userEntries());
  for (const std::string& folder : folders.systemEntries) add(folder);
  add(folders.snapEntries);
  return roots;
}

InstalledAppsSnapshot InstalledAppsSnapshot::capture(const AppFolders& folders) {
  return fromCatalog(scanInstalledApps(folders));
}

InstalledAppsSnapshot InstalledAppsSnapshot::fromCatalog(const InstalledBundleCatalog& catalog) {
  InstalledAppsSnapshot snapshot;
  for (const InstalledBundle& bundle : catalog.bundles) {
    if (!bundle.appId) continue;
    std::string name = bundle.displayName && !bundle.displayName->empty() ? *bundle.displayName : bundle.stem;
    // Identifiers that differ just in case share a key and the later bundle wins: org.Foo followed
    // by org.foo leaves one entry.
    snapshot.apps[lowercasedIdentifier(*bundle.appId)] =
        InstalledAppsSnapshot::App{*bundle.appId, std::move(name), bundle.path};
  }
  // An app absent from an incomplete listing may still be installed, so the snapshot is marked as
  // no proof of departures.
  if (!catalog.linuxListingComplete) snapshot.rootsReadable = false;
  return snapshot;
}

std::vector<InstalledAppsSnapshot::App> missingApps(const std::map<std::string, InstalledAppsSnapshot::App>& known,
                                                    const InstalledAppsSnapshot& snapshot) {
  std::vector<InstalledAppsSnapshot::App> missing;
  for (const auto& [key, app] : known)
    if (!snapshot.apps.count(key)) missing.push_back(app);
  return missing;
}

bool trashHoldsApp(const std::string& appPath, const std::vector<TrashListing>& trashed) {
  for (const TrashListing& item : trashed)
    if (item.originalPath == appPath) return true;
  return false;
}

}  // namespace bm
