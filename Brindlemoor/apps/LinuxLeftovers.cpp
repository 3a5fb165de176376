/*
 * Finds what one Linux app keeps outside its own files and measures it, without removing anything.
 * Scan goes through the location table in order, rowApplies chooses the rows for the app's kind,
 * and names are looked up exactly or by folded comparison. Finds from every route go through
 * add(), which checks, measures and records them. The steps share one result and one set of taken
 * paths, so the first find of a path decides its row.
 */
#include "apps/LinuxLeftovers.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "apps/LeftoverScanner.h"
#include "apps/LeftoverTables.h"
#include "apps/VerifiedFolder.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "fs/ScopeChecks.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

void checkCancelled(ProgressCallback& progress) {
  if (isLeftoverWorkCancelled(progress)) throw CleanerError::operationCancelled();
}

// "~/.config/{match}" → home/.config, or the folder $XDG_CONFIG_HOME names.
std::string folderOf(const LeftoverLocation& location, const PathPolicy& paths) {
  const std::string& pattern = location.templatePath;
  return paths.expandCatalogTemplate(pattern.substr(0, pattern.rfind('/')));
}

std::string suffixOf(const LeftoverLocation& location) {
  const std::string& pattern = location.templatePath;
  const size_t at = pattern.find("{match}");
  // 7 is the length of "{match}". For "~/.config/autostart/{match}.desktop" the suffix is
  // ".desktop"; for "~/.config/{match}" it is empty.
  return at == std::string::npos ? std::string() : pattern.substr(at + 7);
}

// Made for one run(), which moves the result out. App, installed list, path policy and progress
// are held by reference and must outlive it.
class Scan {
 public:
  Scan(const InstalledApp& app, const std::vector<InstalledApp>& installed, const PathPolicy& paths,
       ProgressCallback& progress)
      : app_(app), installed_(installed), paths_(paths), progress_(progress) {
    result_.appId = app.appId;
    result_.appName = app.name;
  }

  LeftoverScanResult run() {
    const std::vector<LeftoverLocation> locations = linuxLeftoverLocations();
    checkCancelled(progress_);
    const double count = static_cast<double>(locations.size());
    for (size_t i = 0; i < locations.size(); ++i) {
      const LeftoverLocation& location = locations[i];
      checkCancelled(progress_);
      progress_.report({Phase::scanningLeftovers, static_cast<double>(i) / count, std::nullopt, 0, 0,
                        ProgressKind::progress, ProgressStep::walking, location.id});
      scanLocation(location);
    }
    // rowApplies leaves the table's menu row out for AppImages, so their entry and icon come from
    // the app record instead, under the ids that leftoverMatchReason treats as strong.
    if (app_.kind == AppKind::appImage) {
      if (app_.integrationEntry) add("menu_entry", "Menu entry", *app_.integrationEntry, LeftoverCategory::system);
      if (app_.integrationIcon) add("menu_icon", "Menu icon", *app_.integrationIcon, LeftoverCategory::system);
    }
    checkCancelled(progress_);
    // Summed after the last add(), with read-only leftovers included.
    for (const Leftover& leftover : result_.leftovers)
      result_.totalBytes = saturatingAdd(result_.totalBytes, leftover.bytes);
    progress_.report({Phase::scanningLeftovers, 1.0, std::nullopt, result_.totalBytes, 0, ProgressKind::finished});
    return std::move(result_);
  }

 private:
  bool rowApplies(const LeftoverLocation& location) const {
    const std::string& id = location.id;
    switch (app_.kind) {
      case AppKind::flatpakUser:
      case AppKind::flatpakSystem:
        return id == "flatpak_data" || id == "autostart" || id == "menu_entry";
      case AppKind::appImage:
      case AppKind::package:
        return id == "config" || id == "data" || id == "cache" || id == "state";
      case AppKind::snap:
        return id == "snap_data";
    }
    return false;
  }

  bool readOnly() const { return app_.kind == AppKind::package || app_.kind == AppKind::snap; }

  void scanLocation(const LeftoverLocation& location) {
    if (!rowApplies(location)) return;
    const std::string folder = folderOf(location, paths_);
    const std::string suffix = suffixOf(location);
    for (MatchStrategy strategy : location.matchBy) {
      // An AppImage's identifier is built from its file name and is not what its folders are
      // called, so only its name values are searched.
      if (strategy == MatchStrategy::appId && app_.kind != AppKind::appImage)
        exact(location, folder + "/" + app_.appId + suffix, app_.appId);
      if (strategy == MatchStrategy::snapName && app_.packageName)
        exact(location, folder + "/" + *app_.packageName + suffix, *app_.packageName);
      if (strategy == MatchStrategy::appName) byName(location, folder);
    }
  }

  // The path named after an identifier, when it exists.
  void exact(const LeftoverLocation& location, const std::string& path, const std::string& value) {
    checkCancelled(progress_);
    // The value becomes one part of a path: ".." or a slash would lead to a different folder than
    // the location's, and an empty value to the folder itself.
    if (value.empty() || value == "." || value == ".." || value.find('/') != std::string::npos ||
        value.find('\0') != std::string::npos) {
      result_.warnings.emplace_back("Skipped match value: Invalid leftover match value");
      return;
    }
    // A missing path is the usual case and is passed over without a warning.
    if (!statPath(path)) return;
    add(location.id, location.label, path, location.category, sharer(foldedForComparison(value)));
  }

  // The entries of the folder whose whole name, folded, is one of the app's
  // name values.
  void byName(const LeftoverLocation& location, const std::string& folder) {
    std::set<std::string> wanted;
    for (const std::string& value : app_.nameValues) {
      const std::string folded = foldedForComparison(value);
      // Besides values that cannot be one folder name, names that count as shared folders are
      // dropped, since a match there would claim data of more than this app.
      if (folded.empty() || folded == "." || folded == ".." || folded.find('/') != std::string::npos ||
          isSharedFolderName(folded))
        continue;
      wanted.insert(folded);
    }
    if (wanted.empty()) return;
    ChildOpen opened = openDirectoryByComponents(folder);
    // A location that cannot be opened is skipped silently; only a failure while listing it leaves
    // a warning.
    if (!opened.opened()) return;
    std::vector<std::string> names;
    try {
      names = listSortedNames(opened.fd.get(), folder, progress_.stopToken());
    } catch (const std::exception& error) {
      throwIfLeftoverWorkCancelled(error, progress_);
      result_.warnings.push_back("Could not resolve " + location.label + ": " + error.what());
      return;
    }
    for (const std::string& name : names) {
      checkCancelled(progress_);
      const std::string folded = foldedForComparison(name);
      // The whole folded name must be equal: with "code" wanted, "code-backup" is not taken.
      if (!wanted.count(folded)) continue;
      add(location.id, location.label, folder + "/" + name, location.category, sharer(folded));
    }
  }

  // Another installed app (not a copy of this one) whose name values hold
  // the folded name.
  std::optional<std::string> sharer(const std::string& folded) const {
    const std::string self = foldedForComparison(app_.appId);
    for (const InstalledApp& other : installed_) {
      // Another copy of the same app has the same names; without this test it would count as a
      // neighbour and make the app's own folders read-only.
      if (other.id == app_.id || foldedForComparison(other.appId) == self) continue;
      for (const std::string& value : other.nameValues)
        if (foldedForComparison(value) == folded) return other.name;
    }
    return std::nullopt;
  }

  void add(const std::string& locationId, const std::string& label, const std::string& path, LeftoverCategory category,
           std::optional<std::string> sharedWith = std::nullopt) {
    checkCancelled(progress_);
    // Two strategies can reach one path: with the id "firefox" and the name value "firefox", both
    // find "firefox" in the settings folder, and only the first is recorded. The path is taken
    // before the checks, so a refused one is not tried again.
    if (!taken_.insert(path).second) return;
    const bool shownOnly = readOnly() || sharedWith.has_value();
    std::optional<FileStatus> measured;
    uint64_t bytes = 0;
    try {
      // A shown-only path just has to pass the protection rules for leftovers. One that can be
      // selected goes through the app data validation, and whatever that throws becomes a warning
      // below.
      if (shownOnly) {
        if (!paths_.protection().allows(path, ProtectionUse::leftovers)) {
          result_.warnings.push_back("Skipped protected path: " + path);
          return;
        }
      } else {
        validateAppDataPath(paths_, path);
      }
      bytes = CoreFileSystem::measureLeftoverPath(paths_, path, {}, result_.warnings, progress_, &measured);
      checkCancelled(progress_);
    } catch (const std::exception& error) {
      // Must come before the warning, or a stop would be noted as a skipped path and the scan
      // would go on.
      throwIfLeftoverWorkCancelled(error, progress_);
      result_.warnings.push_back("Skipped " + path + ": " + error.what());
      return;
    }
    Leftover leftover;
    leftover.locationId = locationId;
    // Only the app's kind changes the label; a folder shared with another app keeps its plain
    // label although it is read-only too.
    leftover.label = readOnly() ? readOnlyLabel(label) : label;
    leftover.path = path;
    leftover.bytes = bytes;
    leftover.category = category;
    leftover.selected = !shownOnly;
    // Token and folder flag come from the status taken while measuring, so they describe the
    // object whose size is shown. Without a status the token stays absent and isFolder false.
    if (measured) {
      leftover.identityToken = deviceInodeText(measured->device, measured->inode);
      leftover.isFolder = S_ISDIR(measured->mode);
    }
    leftover.readOnly = shownOnly;
    leftover.sharedWith = std::move(sharedWith);
    result_.leftovers.push_back(std::move(leftover));
  }

  const InstalledApp& app_;
  const std::vector<InstalledApp>& installed_;
  const PathPolicy& paths_;
  ProgressCallback& progress_;
  LeftoverScanResult result_;
  std::set<std::string> taken_;
};

}  // namespace

std::string readOnlyLabel(const std::string& label) {
  return label + " (read-only)";
}

LeftoverScanResult scanLinuxLeftovers(const InstalledApp& app, const std::vector<InstalledApp>& installed,
                                      const PathPolicy& paths, ProgressCallback& progress) {
  return Scan(app, installed, paths, progress).run();
}

}  // namespace bm
