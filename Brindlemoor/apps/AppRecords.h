#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/LeftoverModel.h"
#include "apps/LinuxApps.h"
#include "apps/OrphanLeftoverRecords.h"
#include "platform/Date.h"

namespace bm {

// What one installed app keeps outside its own files, in summary.
// The groups of what an app keeps, in the order a tie between them goes.
enum class LeftoverGroup { appData, caches, loginItems, savedState, settings };

struct AppData {
  struct Fact {
    LeftoverGroup group = LeftoverGroup::settings;
    uint64_t bytes = 0;
    bool operator==(const Fact&) const = default;
  };

  uint64_t bytes = 0;
  int64_t itemCount = 0;
  std::optional<Fact> largest;
  bool unavailable = false;  // not measured: the home folder could not be read

  // The summary of one app's leftover scan: its total, its count and its
  // largest group (ties to the group first in LeftoverGroup's order).
  static AppData fromScanResult(const LeftoverScanResult& scan);
  bool operator==(const AppData&) const = default;
};

// An installed app (a Flatpak, an AppImage, a package's or a snap's desktop
// entry), with what is known of it without opening it.
// Identified by `id`; equal only when every field is (a rescan that changes a
// date, a size or the data is a new value).
struct InstalledApp {
  std::string id;  // the path that stands for the app (appPath)
  AppKind kind = AppKind::appImage;
  // The Flatpak id, "appimage.<name>", the desktop-file id or "snap.<name>".
  std::string appId;
  std::string name;
  std::optional<std::string> developer;
  std::string appPath;
  std::optional<std::string> fileIdentity;  // "device:inode" of the app's file or folder
  // The entry's icon by name (Icon= when it is no path): the views look it up
  // in the user's icon theme first and draw `iconFile` when the theme lacks it.
  std::optional<std::string> iconName;
  std::optional<std::string> iconFile;  // the app's icon file, for the views to draw
  std::optional<Date> lastUsedDate;
  bool spotlightIndexed = false;  // a last-used source covers the app: no date means never opened
  std::optional<Date> addedDate;
  uint64_t appSize = 0;
  // False when nothing tells the app's size (a desktop entry no package
  // owns, a package without its installed size): `appSize` is then 0.
  bool appSizeKnown = true;
  std::optional<AppData> data;  // absent until measured
  bool isSandboxed = false;
  int64_t otherCopies = 0;
  bool isSecondaryCopy = false;
  bool isUserOwned = false;
  std::optional<std::string> version;
  // The package (or snap) that installed it: who removes it.
  std::optional<std::string> packageName;
  // The names its data folders may carry: its name, its program's name, its
  // window class and the known aliases (compared folded).
  std::vector<std::string> nameValues;
  // An AppImage's desktop entry in the app menu and that entry's icon file
  // when it is named after the entry; they go to the Trash with the app.
  std::optional<std::string> integrationEntry;
  std::optional<std::string> integrationIcon;
  // Where the bytes of `appSize` lie: the Flatpak's deploy folder, the
  // AppImage, the snap's package file, the package's installed program
  // (else its desktop entry). The storage figures count them in the place
  // that holds them.
  std::string filesPath;
  bool operator==(const InstalledApp&) const = default;
};

// An app that is gone but left data behind, one per lower-cased identifier.
struct LeftBehindApp {
  enum class NameSource { trashedApp, appId };

  std::string id;  // the app identifier, lower-cased
  std::string appId;
  std::string name;
  NameSource nameSource = NameSource::appId;
  std::optional<std::string> trashedAppPath;
  std::optional<Date> trashedAt;
  std::vector<OrphanLeftoverEntry> entries;
  Date lastChanged;
  bool operator==(const LeftBehindApp&) const = default;
};

}  // namespace bm

template <>
struct std::hash<bm::InstalledApp> {
  size_t operator()(const bm::InstalledApp& app) const noexcept { return std::hash<std::string>{}(app.id); }
};

template <>
struct std::hash<bm::LeftBehindApp> {
  size_t operator()(const bm::LeftBehindApp& app) const noexcept { return std::hash<std::string>{}(app.id); }
};
