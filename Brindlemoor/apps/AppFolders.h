#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Home.h"
#include "platform/HomePaths.h"

namespace bm {

// The folders the apps services read: the home folder, where Linux apps are
// installed (Flatpak installations, AppImage folders, the desktop entries of
// packages and snaps, the package and snap databases) and the download
// folder. Tests and the tour
// point them at a fixture; an empty folder is never read.
struct AppFolders {
  std::string home;
  std::string downloads;  // the user's download folder (XDG), top level only

  // Where the system folders below are rooted: "" on a real system, a
  // fixture's folder in tests and the tour ($BM_SYSTEM_ROOT).
  std::string systemRoot;
  std::string flatpakUser;                 // ~/.local/share/flatpak
  std::string flatpakSystem;               // /var/lib/flatpak
  std::vector<std::string> appImageRoots;  // ~/Applications, ~/AppImages, ~/.local/bin
  std::vector<std::string> systemEntries;  // /usr/share/applications, /usr/local/share/applications
  std::string snapEntries;                 // /var/lib/snapd/desktop/applications
  std::string snapRoot;                    // /snap
  std::string snapPackages;                // /var/lib/snapd/snaps
  std::string dpkgRoot;                    // /var/lib/dpkg
  // Where dpkg-deb, dpkg-query, dpkg and rpm are looked for (a PATH list);
  // nothing: $PATH.
  std::optional<std::string> toolSearchPath;

  // ~/.local/share/applications: the user's own desktop entries.
  std::string userEntries() const { return home + "/.local/share/applications"; }
  // A path as the package databases name it: without the system root.
  std::string withoutSystemRoot(const std::string& path) const;

  // `home`, its XDG download folder, and the Linux app folders of a real
  // system, rooted at $BM_SYSTEM_ROOT when that is set (read once).
  static AppFolders live(const HomePaths& paths);
  // The Linux app folders of `home`, rooted at `systemRoot`.
  static AppFolders linuxDefaults(const std::string& home, const std::string& systemRoot) {
    AppFolders folders;
    folders.home = home;
    folders.systemRoot = systemRoot;
    folders.flatpakUser = home + "/.local/share/flatpak";
    folders.flatpakSystem = systemRoot + "/var/lib/flatpak";
    for (const std::string& name : appImageFolderNames()) folders.appImageRoots.push_back(home + "/" + name);
    folders.appImageRoots.push_back(home + "/.local/bin");
    folders.systemEntries = {systemRoot + "/usr/share/applications", systemRoot + "/usr/local/share/applications"};
    folders.snapEntries = systemRoot + "/var/lib/snapd/desktop/applications";
    folders.snapRoot = systemRoot + "/snap";
    folders.snapPackages = systemRoot + "/var/lib/snapd/snaps";
    folders.dpkgRoot = systemRoot + "/var/lib/dpkg";
    return folders;
  }

  bool operator==(const AppFolders&) const = default;
};

}  // namespace bm
