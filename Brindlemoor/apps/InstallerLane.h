#pragma once

#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/InstallerAppMatcher.h"
#include "apps/InstallerRecords.h"
#include "platform/CloneAttributes.h"

namespace bm {

class ProcessRunner;

// Installers at the top of the download folder whose app is installed no
// earlier than the installer last changed: planned, and re-checked from
// scratch right before one moves. Never enters a folder, follows a link,
// runs or installs an installer.
//
// What each installer is and whether its app is installed is read from the
// package databases and installation folders: a .deb through dpkg-deb,
// dpkg-query and dpkg, a .rpm through rpm, a .flatpakref (its Name=) and a
// .flatpak (its name) against the Flatpak installations, an AppImage by a
// copy of the same name and size in an AppImage folder, a .snap by its
// snap's folder.
struct InstallerLane {
  using Classified = std::variant<InstallerPlanItem, InstallerRefusedEntry>;
  // The catalogue of installed apps, read when first asked for: only a
  // Flatpak bundle is matched through it, everything else on disk.
  using InstalledApps = std::function<const InstalledBundleCatalog&()>;

  std::string downloads;            // the user's download folder
  AppFolders folders = {};          // the Linux app folders and package tools
  ProcessRunner* runner = nullptr;  // a system runner of its own when null
  DatalessPredicate dataless = {};  // the files refused as placeholders of a cloud provider

  // Items and refusals under a fresh token. With a stop that can be
  // requested, a stop throws CleanerError OperationCancelled; problems with
  // the download folder are warnings.
  InstallerPlan plan(std::stop_token stop = {}) const;

  // Those of `paths` that plan() offers as installers already used, each
  // as it would be offered: the same judge, asked only about the entries of
  // the download folder that `paths` names. Anything unreadable is not one.
  std::map<std::string, InstallerPlanItem> usedInstallers(const std::vector<std::string>& paths,
                                                          std::stop_token stop = {}) const;

  // One entry of the open download folder, against the catalogue of
  // installed apps.
  Classified classify(int downloadsFd, const std::string& name, const InstalledApps& installed,
                      const std::string& planNonce) const;

  // Returns when the item may move now; throws CleanerError SafetyViolation
  // "installer denied: <reason>" otherwise.
  void revalidate(const InstallerPlanItem& item, const std::string& planNonce) const;
  // The same against the catalogue of installed apps the caller reads, at
  // most once, for the whole run of moves.
  void revalidate(const InstallerPlanItem& item, const std::string& planNonce, const InstalledApps& installed) const;
  // The catalogue a run's re-checks read.
  InstalledBundleCatalog installedApps() const;

 private:
  struct LinuxMatch;
  LinuxMatch matchLinux(const std::string& extension, int downloadsFd, const std::string& name, const std::string& path,
                        const FileStatus& status, const InstalledApps& installed) const;
};

}  // namespace bm
