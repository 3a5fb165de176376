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

// The apps of the two application folders, by lower-cased bundle identifier.
struct InstalledAppsSnapshot {
  std::map<std::string, InstalledApp> apps;
  // Neither folder was unreadable; only then may a missing app count as
  // gone.
  bool rootsReadable = true;

  // The system's application folder, then the home folder's.
  static std::vector<std::string> roots(const AppFolders& folders);
  // Reads both folders (blocks; any thread).
  static InstalledAppsSnapshot capture(const AppFolders& folders);
  // What a catalogue of those roots holds: bundles with an identifier
  // (links left out), a later bundle under one key replacing an earlier.
  static InstalledAppsSnapshot fromCatalog(const InstalledBundleCatalog& catalog);
};

// A known app that is missing from the latest read.
struct Departure {
  InstalledApp app;
  std::optional<bool> wentToTrash;  // nothing when the Trash could not be read
  bool operator==(const Departure&) const = default;
};

// The known apps that the snapshot no longer holds, in key order.
std::vector<InstalledApp> missingApps(const std::map<std::string, InstalledApp>& known,
                                      const InstalledAppsSnapshot& snapshot);

// Whether the Trash holds the app: an item whose original path is the app's.
bool trashHoldsApp(const std::string& appPath, const std::vector<TrashListing>& trashed);

}  // namespace bm
