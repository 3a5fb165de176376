#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "disk/DepartedApp.h"
#include "platform/Date.h"

namespace bm {

struct AppFolders;
struct InstalledBundleCatalog;

// The installed Linux apps, by lower-cased identifier.
struct InstalledAppsSnapshot {
  // One installed app as the companion remembers it.
  struct App {
    std::string appId;  // as the app states it
    std::string name;
    std::string path;
    bool operator==(const App&) const = default;
  };

  std::map<std::string, App> apps;
  // Every installation could be read; only then may a missing app count
  // as gone.
  bool rootsReadable = true;

  // The folders whose changes tell that apps came or went: both Flatpak
  // installations' app and entry folders, the AppImage folders, the user's,
  // the system's and the snaps' entry folders.
  static std::vector<std::string> roots(const AppFolders& folders);
  // Reads the Linux apps (blocks; any thread).
  static InstalledAppsSnapshot capture(const AppFolders& folders);
  // What a catalogue holds: apps with an identifier, a later one under one
  // key replacing an earlier.
  static InstalledAppsSnapshot fromCatalog(const InstalledBundleCatalog& catalog);
};

const char* toString(DepartedApp::State state);
std::optional<DepartedApp::State> parseDepartedState(const std::string& text);

// The companion's memory between runs (companion.json). Dates are stored as
// seconds since 2001-01-01 UTC.
struct CompanionStore {
  int64_t version = 1;
  std::map<std::string, InstalledAppsSnapshot::App> knownApps;  // by lower-cased identifier
  std::vector<DepartedApp> departed;
  bool lowDiskNotified = false;
  std::optional<Date> lastDigest;
  bool operator==(const CompanionStore&) const = default;
};

// Compact JSON; absent optionals are left out.
std::string encodeCompanionStore(const CompanionStore& store);
// The whole document or nothing (and why): every required key with its type,
// every record and state valid. Unknown keys are ignored.
std::optional<CompanionStore> decodeCompanionStore(const std::string& text, std::string* why = nullptr);

}  // namespace bm
