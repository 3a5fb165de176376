#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "apps/FileIdentity.h"

namespace bm {

// Where an install date came from. Linux keeps no time an item was added to
// its folder, so dates come from the bundle's birth time.
enum class InstallDateSource { addedToFolder, creation };

// An app bundle (a folder named "*.app") or an app link (a symbolic link so
// named) found directly in an application folder or one plain folder below.
struct InstalledBundle {
  enum class Kind { bundle, link };

  std::string path;
  std::string stem;  // the entry name without ".app"
  Kind kind = Kind::bundle;
  std::optional<std::string> bundleIdentifier;  // never for a link
  std::optional<std::string> displayName;       // never for a link
  std::optional<FileTimestamp> installedAt;
  std::optional<InstallDateSource> installedAtSource;  // present exactly with installedAt
  std::vector<std::string> otherIdentifiers;           // a bundle's wrapped apps; every identifier behind a link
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
  bool operator==(const InstalledBundleCatalog&) const = default;
};

// Walks each root (and its plain sub-folders, one level) without following
// links. With a stop that can be requested, throws CleanerError
// OperationCancelled ("Operation cancelled") once it is, and returns nothing.
InstalledBundleCatalog scanInstalledBundles(const std::vector<std::string>& roots, std::stop_token stop = {});

// The first two "."-separated parts when both are non-empty: com.vendor.app
// and com.vendor give com.vendor; "com", "com." and ".com.x" give nothing.
std::optional<std::string> vendorPrefix(std::string_view identifier);

}  // namespace bm
