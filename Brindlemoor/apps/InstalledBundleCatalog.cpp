#include "apps/InstalledBundleCatalog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "apps/BundleFacts.h"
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

constexpr size_t kLinkBuffer = 1024;

// A target that fills the whole buffer may have been cut: it is unreadable.
std::optional<std::string> readLinkTarget(int dirFd, const std::string& name) {
  char buffer[kLinkBuffer];
  const ssize_t n = ::readlinkat(dirFd, name.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
  std::string target(buffer, static_cast<size_t>(n));
  if (!isValidUtf8(target)) return std::nullopt;
  return target;
}

std::optional<std::string> resolveLinkTarget(const std::string& target, const std::string& folder) {
  if (target.find('\0') != std::string::npos) return std::nullopt;
  const std::string joined = !target.empty() && target[0] == '/' ? target : folder + "/" + target;
  std::vector<std::string> pieces;
  for (std::string_view piece : pathComponents(joined)) {
    if (piece == ".") continue;
    if (piece == "..") {
      if (pieces.empty()) return std::nullopt;
      pieces.pop_back();
      continue;
    }
    pieces.emplace_back(piece);
  }
  std::string resolved;
  for (const std::string& piece : pieces) resolved += "/" + piece;
  return resolved.empty() ? std::string("/") : resolved;
}

class CatalogWalk {
 public:
  CatalogWalk(std::string home, std::stop_token stop) : home_(std::move(home)), stop_(std::move(stop)) {}

  InstalledBundleCatalog run(const std::vector<std::string>& roots) {
    std::unordered_map<std::string, InstalledBundleCatalog::RootStatus> walked;
    for (const std::string& root : roots) {
      checkStop();
      using RootStatus = InstalledBundleCatalog::RootStatus;
      std::string path;
      try {
        path = normalizeUserPath(root, home_);
      } catch (const CleanerError&) {
        catalog_.rootStatus.push_back(RootStatus::unreadable);
        continue;
      }
      if (auto seen = walked.find(path); seen != walked.end()) {
        catalog_.rootStatus.push_back(seen->second);
        continue;
      }
      RootStatus status = RootStatus::unreadable;
      ChildOpen opened = openDirectoryByComponents(path);
      switch (opened.kind) {
        case ChildOpen::Kind::opened:
          if (collect(opened.fd.get(), path, false)) status = RootStatus::readable;
          break;
        case ChildOpen::Kind::failed:
          catalog_.warnings.push_back("Could not read " + root + ": " + systemErrorText(opened.error));
          break;
        case ChildOpen::Kind::notFound:
          status = RootStatus::missing;
          break;
        case ChildOpen::Kind::isLink:
          catalog_.warnings.push_back(root + " is a link; the apps it points to were not read");
          break;
        case ChildOpen::Kind::notDirectory:
          catalog_.warnings.push_back(root + " is not a folder");
          break;
      }
      walked.emplace(path, status);
      catalog_.rootStatus.push_back(status);
    }
    for (const InstalledBundle& bundle : catalog_.bundles) {
      if (bundle.bundleIdentifier) index(*bundle.bundleIdentifier);
      for (const std::string& other : bundle.otherIdentifiers) index(other);
    }
    return std::move(catalog_);
  }

 private:
  bool stopped() const { return stop_.stop_requested(); }
  void checkStop() const {
    if (stopped()) throw CleanerError::operationCancelled();
  }

  void index(const std::string& identifier) {
    std::string lower = lowercased(identifier);
    if (auto prefix = vendorPrefix(lower)) catalog_.vendorPrefixes.insert(*prefix);
    catalog_.identifiers.insert(std::move(lower));
  }

  std::optional<std::vector<std::string>> listNames(int fd, const std::string& path) {
    try {
      return listSortedNames(fd, path, stop_);
    } catch (const std::exception& error) {
      CoreFileSystem::throwIfCancelled(error, stop_);
      catalog_.warnings.push_back("Could not list " + path + ": " + error.what());
      return std::nullopt;
    }
  }

  // False when the folder itself could not be listed.
  bool collect(int fd, const std::string& folder, bool nested) {
    std::optional<std::vector<std::string>> names = listNames(fd, folder);
    if (!names) return false;
    for (const std::string& name : *names) {
      if (name[0] == '.') continue;
      checkStop();
      const std::string child = joinPath(folder, name);
      std::optional<FileStatus> status = statNoFollow(fd, name);
      if (!status) {
        // An entry that vanished is no app; one that cannot be read might
        // be, so the list is incomplete.
        if (errno != ENOENT) catalog_.warnings.push_back("Could not read " + child + ": " + systemErrorText(errno));
        continue;
      }
      if (isAppBundleName(name)) {
        if (status->isSymlink())
          recordAppLink(fd, name, folder, child);
        else if (status->isDirectory())
          recordBundle(fd, name, child, *status);
        continue;
      }
      if (nested) continue;
      if (status->isDirectory()) {
        ChildOpen sub = openDirectorySeenAs(fd, name, true, *status);
        if (sub.opened())
          collect(sub.fd.get(), child, true);
        else if (sub.kind == ChildOpen::Kind::failed)
          catalog_.warnings.push_back("Could not read " + child + ": " + systemErrorText(sub.error));
      } else if (status->isSymlink()) {
        catalog_.notes.push_back("Not followed: folder link " + child);
      }
    }
    return true;
  }

  void recordBundle(int fd, const std::string& name, const std::string& child, const FileStatus& status) {
    InstalledBundle bundle;
    bundle.path = child;
    bundle.stem = bundleStem(name);
    std::optional<BundleFacts> facts = readBundleFacts(fd, name);
    if (!facts) {
      catalog_.warnings.push_back("Could not read the identifier of " + child);
      catalog_.bundles.push_back(std::move(bundle));
      return;
    }
    bundle.bundleIdentifier = facts->identifier;
    bundle.displayName = facts->name;
    bundle.otherIdentifiers = std::move(facts->otherIdentifiers);
    if (status.born) {
      bundle.installedAt = status.born;
      bundle.installedAtSource = InstallDateSource::creation;
    }
    catalog_.bundles.push_back(std::move(bundle));
  }

  void recordAppLink(int fd, const std::string& name, const std::string& folder, const std::string& child) {
    std::vector<std::string> identifiers;
    std::optional<std::string> resolved;
    if (std::optional<std::string> target = readLinkTarget(fd, name)) resolved = resolveLinkTarget(*target, folder);
    if (resolved) {
      const size_t slash = resolved->rfind('/');
      const std::string last = resolved->substr(slash + 1);
      if (isAppBundleName(last)) {
        ChildOpen parent = openDirectoryByComponents(slash == 0 ? "/" : resolved->substr(0, slash));
        std::optional<BundleFacts> facts = parent.opened() ? readBundleFacts(parent.fd.get(), last) : std::nullopt;
        if (facts) {
          if (facts->identifier) identifiers.push_back(*facts->identifier);
          identifiers.insert(identifiers.end(), facts->otherIdentifiers.begin(), facts->otherIdentifiers.end());
        }
      }
    }
    if (identifiers.empty()) {
      if (resolved && pathIsWithin(*resolved, "/System"))
        catalog_.notes.push_back("Not read: system app link " + child);
      else
        catalog_.warnings.push_back("Could not read the app behind the link " + child);
    }
    InstalledBundle link;
    link.path = child;
    link.stem = bundleStem(name);
    link.kind = InstalledBundle::Kind::link;
    link.otherIdentifiers = std::move(identifiers);
    catalog_.bundles.push_back(std::move(link));
  }

  std::string home_;
  std::stop_token stop_;
  InstalledBundleCatalog catalog_;
};

}  // namespace

InstalledBundleCatalog scanInstalledBundles(const std::string& home, const std::vector<std::string>& roots,
                                            std::stop_token stop) {
  InstalledBundleCatalog catalog = CatalogWalk(home, std::move(stop)).run(roots);
  for (const InstalledBundle& bundle : catalog.bundles) {
    if (bundle.displayName && !bundle.displayName->empty())
      catalog.names.insert(foldedForComparison(*bundle.displayName));
    if (!bundle.stem.empty()) catalog.names.insert(foldedForComparison(bundle.stem));
  }
  return catalog;
}

namespace {

// The stems of every desktop entry in a folder, shown or not.
std::vector<std::string> entryIdentifiers(const std::string& folder) {
  std::vector<std::string> identifiers;
  if (folder.empty()) return identifiers;
  ChildOpen opened = openDirectoryByComponents(folder);
  if (!opened.opened()) return identifiers;
  try {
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
  if (auto prefix = vendorPrefix(lower)) catalog.vendorPrefixes.insert(*prefix);
  catalog.identifiers.insert(std::move(lower));
}

}  // namespace

std::vector<std::string> linuxNameValues(const LinuxApp& app) {
  std::vector<std::string> values;
  auto add = [&](const std::string& value) {
    if (!value.empty() && std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  };
  add(app.name);
  // An AppImage's program is the image itself: its file name names no folder.
  if (app.program && app.kind != AppKind::appImage) add(fileNameOf(*app.program));
  if (app.wmClass) add(*app.wmClass);
  for (const std::string& alias : linuxNameAliases(app.name)) add(alias);
  return values;
}

InstalledBundleCatalog scanInstalledApps(const AppFolders& folders, const std::vector<std::string>& roots,
                                         std::stop_token stop) {
  const LinuxAppListing listing = listLinuxApps(folders, stop);
  InstalledBundleCatalog bundles = scanInstalledBundles(folders.home, roots, stop);
  InstalledBundleCatalog catalog;
  catalog.notes = listing.notes;
  catalog.warnings = listing.warnings;
  catalog.linuxListingComplete = listing.warnings.empty();
  for (const LinuxApp& app : listing.apps) {
    InstalledBundle entry;
    entry.path = app.path;
    entry.stem = app.name;
    entry.kind = InstalledBundle::Kind::linuxApp;
    entry.appKind = app.kind;
    entry.bundleIdentifier = app.identifier;
    entry.displayName = app.name;
    catalog.bundles.push_back(std::move(entry));
    indexIdentifier(catalog, app.identifier);
    for (const std::string& name : linuxNameValues(app)) catalog.names.insert(foldedForComparison(name));
  }
  std::vector<std::string> entryFolders = folders.systemEntries;
  entryFolders.push_back(folders.snapEntries);
  for (const std::string& installation : {folders.flatpakUser, folders.flatpakSystem})
    if (!installation.empty()) entryFolders.push_back(installation + "/exports/share/applications");
  for (const std::string& folder : entryFolders)
    for (const std::string& identifier : entryIdentifiers(folder)) indexIdentifier(catalog, identifier);

  catalog.notes.insert(catalog.notes.end(), bundles.notes.begin(), bundles.notes.end());
  catalog.warnings.insert(catalog.warnings.end(), bundles.warnings.begin(), bundles.warnings.end());
  for (InstalledBundle& bundle : bundles.bundles) catalog.bundles.push_back(std::move(bundle));
  catalog.identifiers.insert(bundles.identifiers.begin(), bundles.identifiers.end());
  catalog.vendorPrefixes.insert(bundles.vendorPrefixes.begin(), bundles.vendorPrefixes.end());
  catalog.names.insert(bundles.names.begin(), bundles.names.end());
  catalog.rootStatus = std::move(bundles.rootStatus);
  return catalog;
}

std::optional<std::string> vendorPrefix(std::string_view identifier) {
  const size_t first = identifier.find('.');
  if (first == std::string_view::npos || first == 0) return std::nullopt;
  const size_t second = identifier.find('.', first + 1);
  const std::string_view vendor =
      identifier.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
  if (vendor.empty()) return std::nullopt;
  return std::string(identifier.substr(0, first + 1 + vendor.size()));
}

}  // namespace bm
