#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppFolders.h"
#include "support/TempTree.h"

namespace bm::test {

// A fixture home for the apps code, the Apps screen, the companion and the
// reviews: a temporary tree holding a home folder (its XDG folders at their
// defaults inside it), with helpers that make what apps keep in the
// home folder, a freedesktop Trash and installers in Downloads.
class AppHome {
 public:
  AppHome();
  AppHome(const AppHome&) = delete;
  AppHome& operator=(const AppHome&) = delete;

  TempTree& tree() { return tree_; }
  const std::string& home() const { return home_; }
  // The folders of the fixture: home and home/Downloads (no Linux
  // installation: LinuxAppHome adds those).
  AppFolders folders() const;
  std::string downloads() const { return home_ + "/Downloads"; }
  // home/.local/share/Trash
  std::string trash() const { return home_ + "/.local/share/Trash"; }
  // What an app keeps in one of the Linux leftover locations ("flatpak_data",
  // "config", "data", "cache", "state", "autostart", "menu_entry"), named
  // after `match` as that location's rule names it. Folders hold one file of
  // `bytes`; the entry locations are that file. Returns the item's path.
  std::string keep(std::string_view match, std::string_view locationId, size_t bytes = 4096);

  // A file in the home Trash (files/ and info/NAME.trashinfo, written as the
  // desktop writes them), deleted at `deletedAt` (seconds since 1970).
  std::string trashFile(std::string_view fileName, size_t bytes, double deletedAt);
  // An installer of `bytes` in Downloads; returns its path.
  std::string addInstaller(std::string_view fileName, size_t bytes = 8192);

  // Sets the modification and access times of `path` and of everything
  // below it, never following a link.
  void age(const std::string& path, double secondsSince1970);

  // The immutable attribute (chattr +i); false where it cannot be set (not
  // root, or a file system without it). Cleared again when the fixture goes.
  bool lock(const std::string& path);

  ~AppHome();

 private:
  std::string relative(const std::string& absolute) const;
  TempTree tree_;
  std::string home_;
  std::vector<std::string> locked_;
};

}  // namespace bm::test
