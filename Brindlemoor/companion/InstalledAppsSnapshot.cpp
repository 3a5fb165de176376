#include "companion/InstalledAppsSnapshot.h"

namespace bm {

std::vector<std::string> InstalledAppsSnapshot::roots(const AppFolders& folders) {
  return {folders.applications, folders.homeApplications()};
}

InstalledAppsSnapshot InstalledAppsSnapshot::capture(const AppFolders& folders) {
  return fromCatalog(scanInstalledBundles(roots(folders)));
}

InstalledAppsSnapshot InstalledAppsSnapshot::fromCatalog(const InstalledBundleCatalog& catalog) {
  InstalledAppsSnapshot snapshot;
  for (const InstalledBundle& bundle : catalog.bundles) {
    if (!bundle.bundleIdentifier || bundle.kind == InstalledBundle::Kind::link) continue;
    std::string name = bundle.displayName && !bundle.displayName->empty() ? *bundle.displayName : bundle.stem;
    snapshot.apps[lowercasedIdentifier(*bundle.bundleIdentifier)] =
        InstalledAppsSnapshot::App{*bundle.bundleIdentifier, std::move(name), bundle.path};
  }
  for (InstalledBundleCatalog::RootStatus status : catalog.rootStatus)
    if (status == InstalledBundleCatalog::RootStatus::unreadable) snapshot.rootsReadable = false;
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
