#pragma once

#include <plist/plist.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/AppFolders.h"
#include "support/TempTree.h"

namespace bm::test {

// The binary form of a property list; frees `root`.
std::string binaryPropertyListBytes(plist_t root);

// What a fixture app bundle's Info.plist says, and how it is laid out.
struct BundleSpec {
  std::string identifier{};            // CFBundleIdentifier; empty: the key is left out
  std::string name{};                  // CFBundleName; empty: left out
  std::string displayName{};           // CFBundleDisplayName; empty: left out
  std::string copyright{};             // NSHumanReadableCopyright; empty: left out
  std::string executable{};            // CFBundleExecutable; also made as Contents/MacOS/<it>
  bool binary = false;                 // a binary property list instead of XML
  bool infoAtTop = false;              // Info.plist at the bundle's top level, no Contents
  std::vector<std::string> wrapped{};  // identifiers of the apps in its Wrapper folder
  size_t bytes = 0;                    // a data file of this size in Contents/Resources
  std::string icon{};                  // Contents/Resources/AppIcon.png (CFBundleIconFile); empty: none
};

// A fixture home for the apps code, the Apps screen, the companion and the
// reviews: a temporary tree holding a home folder (set as the process's home,
// XDG folders derived from it) and a stand-in for the system application
// folder, with helpers that make realistic bundles, what apps keep in the
// Library, a freedesktop Trash and installers in Downloads.
class AppHome {
 public:
  AppHome();
  AppHome(const AppHome&) = delete;
  AppHome& operator=(const AppHome&) = delete;

  TempTree& tree() { return tree_; }
  const std::string& home() const { return home_; }
  // The folders of the fixture: home, <root>/Applications as the system's
  // application folder, <root>/System/Applications, home/Downloads.
  AppFolders folders() const;
  std::string applications() const { return folders().applications; }
  std::string homeApplications() const { return home_ + "/Applications"; }
  std::string downloads() const { return home_ + "/Downloads"; }
  // home/.local/share/Trash
  std::string trash() const { return home_ + "/.local/share/Trash"; }
  // home + "/Library/" + relative
  std::string library(std::string_view relative) const;

  // Makes folder/fileName (fileName ends in ".app"); returns its path.
  std::string addBundle(const std::string& folder, std::string_view fileName, const BundleSpec& spec);
  // A symbolic link folder/fileName pointing at `target`; returns its path.
  std::string addAppLink(const std::string& folder, std::string_view fileName, std::string_view target);

  // What an app keeps in one leftover location, named as that location's
  // rule names it: `match` is the bundle identifier, or the app's name for
  // "diagnostic_reports" and "crash_reporter". Folders hold one file of
  // `bytes`; file locations are that file. Returns the item's path.
  std::string keep(std::string_view match, std::string_view locationId, size_t bytes = 4096);
  // The container manager's record of the bundle that owned a container.
  std::string addContainerRecord(std::string_view identifier, std::string_view bundlePath);

  // A bundle in the home Trash (files/ and info/NAME.trashinfo, written as
  // the desktop writes them), deleted at `deletedAt` (seconds since 1970).
  std::string trashBundle(std::string_view fileName, const BundleSpec& spec, double deletedAt);
  // An installer of `bytes` in Downloads; returns its path.
  std::string addInstaller(std::string_view fileName, size_t bytes = 8192);

  // Sets the modification and access times of `path` and of everything
  // below it, never following a link.
  void age(const std::string& path, double secondsSince1970);

  // The immutable attribute (chattr +i); false where it cannot be set (not
  // root, or a file system without it). Cleared again when the fixture goes.
  bool lock(const std::string& path);

  // Property lists as an app writes them.
  static std::string xmlPropertyList(const std::vector<std::pair<std::string, std::string>>& strings);
  static std::string binaryPropertyList(const std::vector<std::pair<std::string, std::string>>& strings);

  ~AppHome();

 private:
  std::string relative(const std::string& absolute) const;
  TempTree tree_;
  std::string home_;
  std::vector<std::string> locked_;
};

}  // namespace bm::test
