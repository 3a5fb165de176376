#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/InstalledBundleCatalog.h"
#include "companion/CompanionStore.h"
#include "platform/Trash.h"

namespace bm {

// A known app that is missing from the latest read.
struct Departure {
  InstalledAppsSnapshot::App app;
  std::optional<bool> wentToTrash;  // nothing when the Trash could not be read
  bool operator==(const Departure&) const = default;
};

// The known apps that the snapshot no longer holds, in key order.
std::vector<InstalledAppsSnapshot::App> missingApps(const std::map<std::string, InstalledAppsSnapshot::App>& known,
                                                    const InstalledAppsSnapshot& snapshot);

// Whether the Trash holds the app: an item whose original path is the app's.
bool trashHoldsApp(const std::string& appPath, const std::vector<TrashListing>& trashed);

}  // namespace bm
