#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/FileIdentity.h"
#include "apps/LinuxApps.h"

namespace bm {

// Where an install date came from: Linux keeps no time an item was added
// to its folder, so dates come from the item's birth time.
enum class InstallDateSource { creation };

// One installed Linux app: a Flatpak, an AppImage, a package's or a snap's
// desktop entry.
struct InstalledBundle {
  std::string path;
  std::string stem;  // the app's name
  std::optional<std::string> appId;
  std::optional<std::string> displayName;
  std::optional<FileTimestamp> installedAt;
  std::optional<InstallDateSource> installedAtSource;  // present exactly with installedAt
  AppKind appKind = AppKind::appImage;
  bool operator==(const InstalledBundle&) const = default;
};

// The installed apps. Non-empty warnings mean the list is incomplete (an
// app or a folder could not be read); notes name what was passed over on
// purpose.
struct InstalledBundleCatalog {
  std::vector<InstalledBundle> bundles;
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  std::unordered_set<std::string> identifiers;     // lower-cased
  std::unordered_set<std::string> vendorPrefixes;  // of those identifiers
  // The folded names of the installed apps: names, programs, window classes.
  std::unordered_set<std::string> names;
  // Every Linux installation and entry folder that exists could be read.
  bool linuxListingComplete = true;
  bool operator==(const InstalledBundleCatalog&) const = default;
};

// The installed Linux apps of the folders: the identifiers index every
// Flatpak id of both installations, every desktop-file id in the system's,
// the snaps' and both Flatpak installations' entry folders (shown or not),
// and every AppImage id.
InstalledBundleCatalog scanInstalledApps(const AppFolders& folders, std::stop_token stop = {});

// The names a Linux app's data folders may carry: its name, its program's
// file name, its window class and the aliases of its name.
std::vector<std::string> linuxNameValues(const LinuxApp& app);

// The first two "."-separated parts when both are non-empty: com.vendor.tool
// and com.vendor give com.vendor; "com", "com." and ".com.x" give nothing.
std::optional<std::string> vendorPrefix(std::string_view identifier);

}  // namespace bm
