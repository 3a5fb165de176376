#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "apps/AppFolders.h"
#include "support/AppHome.h"

namespace bm::test {

// Linux apps laid out as their installers leave them, below an AppHome: the
// home's Flatpak installation, AppImage folders and menu entries, and a
// system tree (<root>/system) standing in for /var/lib/flatpak,
// /usr/share/applications, dpkg's database and the snaps, with fake
// package tools on a private PATH (<root>/bin).
class LinuxAppHome {
 public:
  explicit LinuxAppHome(AppHome& fixture);

  // The fixture's folders with the Linux app folders of its home and its
  // system tree, and the tools' private PATH.
  AppFolders folders() const;
  std::string systemRoot() const;
  std::string toolPath() const;  // the private PATH

  struct Flatpak {
    std::string id;
    std::string name;
    std::string version = "1.0";
    std::string developer = {};
    std::string icon = {};  // PNG bytes: hicolor/128x128 of the deploy
    size_t bytes = 4096;    // a file in the deploy's files/
    bool system = false;    // the system installation
    std::string commit = "abc123";
  };
  // app/<id>/current → x86_64/stable, …/active → <commit>, with metadata,
  // the exported entry and icon and the metainfo; the installation's
  // exports. Returns the app/<id> folder.
  std::string addFlatpak(const Flatpak& flatpak);

  struct AppImage {
    std::string file;  // "Obsidian-1.6.7.AppImage"
    size_t bytes = 8192;
    std::string root = {};       // default: ~/Applications
    std::string entryName = {};  // the integration entry's Name; empty: none
    std::string entryVersion = {};
    std::string entryStem = {};  // "appimagekit_0f3a-Obsidian"
    std::string icon = {};       // PNG bytes of the entry's icon; empty: none
    std::string wmClass = {};
  };
  // Returns the AppImage's path.
  std::string addAppImage(const AppImage& image);

  struct Package {
    std::string entry;  // "org.example.Viewer.desktop"
    std::string name;
    std::string exec;
    std::string package;  // empty: no package owns the entry
    std::string version = "1.0-1";
    size_t installedKiB = 1024;
    bool noDisplay = false;
  };
  // A desktop entry in /usr/share/applications, its package's file list and
  // status paragraph. Returns the entry's path.
  std::string addPackage(const Package& package);
  // A package of files only (no menu entry): its file list and status
  // paragraph. Each file is made as a small regular file.
  void addPackageFiles(const std::string& package, const std::vector<std::string>& files, size_t installedKiB);

  struct Snap {
    std::string name;
    std::string title;
    std::string revision = "123";
    std::string version = "1.0";
    size_t bytes = 8192;
  };
  std::string addSnap(const Snap& snap);

  // A program on the private PATH: a shell script.
  std::string addTool(const std::string& name, const std::string& script);

  // A desktop entry file's text.
  static std::string entryText(const std::string& name, const std::string& exec,
                               const std::vector<std::pair<std::string, std::string>>& more = {});

 private:
  AppHome& fixture_;
  std::string status_;  // dpkg's status file so far
};

}  // namespace bm::test
