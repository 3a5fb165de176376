/*
 * Turns the listing of installed Linux apps into a catalogue that identifiers and names can be
 * looked up in. The listed apps give the bundles, the names and the first identifiers; a second
 * pass over the entry folders then indexes each desktop entry, listed as an app or not.
 * Identifiers are stored lower-cased and names folded, so a lookup must bring its own text into
 * the same form.
 */
#include "apps/InstalledBundleCatalog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "apps/LeftoverTables.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"
#include "reviews/ReviewPaths.h"

namespace bm {

namespace {

// The stems of every desktop entry in a folder, shown or not.
std::vector<std::string> entryIdentifiers(const std::string& folder) {
  std::vector<std::string> identifiers;
  if (folder.empty()) return identifiers;
  ChildOpen opened = openDirectoryByComponents(folder);
  if (!opened.opened()) return identifiers;
  try {
    // The length test leaves at least one byte before the suffix: "org.tool.desktop" gives
    // "org.tool", and a file called just ".desktop" is passed over.
    for (const std::string& name : listSortedNames(opened.fd.get(), folder, {}))
      if (name.size() > 8 && name[0] != '.' && name.compare(name.size() - 8, 8, ".desktop") == 0)
        identifiers.push_back(name.substr(0, name.size() - 8));
  } catch (const std::exception&) {
    // The listing of apps reports a folder it cannot read.
  }
  return identifiers;
}

void indexIdentifier(InstalledBundleCatalog& catalog, const std::string& identifier) {
  std::string lower = lowercased(identifier);
  // Taken from the lower-cased text, so prefixes compare like identifiers, and before the next
  // line moves that text away.
  if (auto prefix = vendorPrefix(lower)) catalog.vendorPrefixes.insert(*prefix);
  catalog.identifiers.insert(std::move(lower));
}

}  // namespace

std::vector<std::string> linuxNameValues(const LinuxApp& app) {
  std::vector<std::string> values;
  auto add = [&](const std::string& value) {
    // Keeps the order of first appearance and drops empty and repeated values, as when a program
    // is called exactly like its app.
    if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  };
  add(app.name);
  // An AppImage's program is the image itself: its file name names no folder.
  if (app.program && app.kind != AppKind::appImage) add(fileNameOf(*app.program));
  if (app.wmClass) add(*app.wmClass);
  for (const std::string& alias : linuxNameAliases(app.name)) add(alias);
  return values;
}

InstalledBundleCatalog scanInstalledApps(const AppFolders& folders, std::stop_token stop) {
  const LinuxAppListing listing = listLinuxApps(folders, stop);
  InstalledBundleCatalog catalog;
  catalog.notes = listing.notes;
  catalog.warnings = listing.warnings;
  // Rests on the listing alone; a folder that fails in the second pass below does not change it.
  catalog.linuxListingComplete = listing.warnings.empty();
  for (const LinuxApp& app : listing.apps) {
    InstalledBundle entry;
    entry.path = app.path;
    entry.stem = app.name;
    entry.appKind = app.kind;
    entry.appId = app.identifier;
    entry.displayName = app.name;
    catalog.bundles.push_back(std::move(entry));
    indexIdentifier(catalog, app.identifier);
    for (const std::string& name : linuxNameValues(app)) catalog.names.insert(foldedForComparison(name));
  }
  // Identifiers found here add no bundle, so the catalogue can know an identifier that no entry of
  // `bundles` carries. Those already indexed above merge in the sets.
  std::vector<std::string> entryFolders = folders.systemEntries;
  entryFolders.push_back(folders.snapEntries);
  for (const std::string& installation : {folders.flatpakUser, folders.flatpakSystem})
    if (!installation.empty()) entryFolders.push_back(installation + "/exports/share/applications");
  for (const std::string& folder : entryFolders)
    for (const std::string& identifier : entryIdentifiers(folder)) indexIdentifier(catalog, identifier);
  return catalog;
}

std::optional<std::string> vendorPrefix(std::string_view identifier) {
  const size_t first = identifier.find('.');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const size_t second = identifier.find('.', first + 1);
  // For "com." the start equals the length, which substr accepts and answers with an empty view;
  // the next check turns that and "com..tool" away.
  const std::string_view vendor =
      identifier.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  if (vendor.empty()) return std::nullopt;
  // In "com.vendor.tool" the first dot is at 3 and the vendor has 6 bytes, so 3 + 1 + 6 = 10 bytes
  // remain: "com.vendor".
  return std::string(identifier.substr(0, first + 1 + vendor.size()));
}

}  // namespace bm
