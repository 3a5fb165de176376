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

// Where an install date came from. Linux keeps no time an item was added to
// its folder, so dates come from the bundle's birth time.
enum class InstallDateSource { addedToFolder, creation };

// An app bundle (a folder named "*.app") or an app link (a symbolic link so
// named) found directly in an application folder or one plain folder below,
// or a Linux app (a Flatpak, an AppImage, a package's or a snap's entry).
struct InstalledBundle {
  enum class Kind { bundle, link, linuxApp };

  std::string path;
  std::string stem;  // the entry name without ".app"
  Kind kind = Kind::bundle;
  std::optional<std::string> bundleIdentifier;  // never for a link
  std::optional<std::string> displayName;       // never for a link
  std::optional<FileTimestamp> installedAt;
  std::optional<InstallDateSource> installedAtSource;  // present exactly with installedAt
  std::vector<std::string> otherIdentifiers;           // a bundle's wrapped apps; every identifier behind a link
  AppKind appKind = AppKind::bundle;                   // a Linux app's kind
  bool operator==(const InstalledBundle&) const = default;
};

// The installed bundles of some application folders. Non-empty warnings
// mean the list is incomplete (an app or a folder could not be read); notes
// name what was passed over on purpose.
struct InstalledBundleCatalog {
  // How each root given to the walk went, in the order given.
  enum class RootStatus { readable, missing, unreadable };

  std::vector<InstalledBundle> bundles;  // roots in order, names ascending inside a folder
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
  std::unordered_set<std::string> identifiers;     // lower-cased, links' included
  std::unordered_set<std::string> vendorPrefixes;  // of those identifiers
  std::vector<RootStatus> rootStatus;              // one per root
  // The folded names of the installed apps: names, programs, window classes.
  std::unordered_set<std::string> names;
  // Every Linux installation and entry folder that exists could be read.
  bool linuxListingComplete = true;
  bool operator==(const InstalledBundleCatalog&) const = default;
};

// Walks each root (and its plain sub-folders, one level; "~" is `home`)
// without following links. With a stop that can be requested, throws CleanerError
// OperationCancelled ("Operation cancelled") once it is, and returns nothing.
InstalledBundleCatalog scanInstalledBundles(const std::string& home, const std::vector<std::string>& roots,
                                            std::stop_token stop = {});

// The installed Linux apps of the folders first, then the bundles of `roots`:
// the identifiers index every Flatpak id of both installations, every
// desktop-file id in the system's, the snaps' and both Flatpak installations'
// entry folders (shown or not), and every AppImage id.
InstalledBundleCatalog scanInstalledApps(const AppFolders& folders, const std::vector<std::string>& roots,
                                         std::stop_token stop = {});

// The names a Linux app's data folders may carry: its name, its program's
// file name, its window class and the aliases of its name.
std::vector<std::string> linuxNameValues(const LinuxApp& app);

// The first two "."-separated parts when both are non-empty: com.vendor.app
// and com.vendor give com.vendor; "com", "com." and ".com.x" give nothing.
std::optional<std::string> vendorPrefix(std::string_view identifier);

}  // namespace bm
