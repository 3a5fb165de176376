#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bm {

// What an app bundle's Contents/Info.plist says of it.
struct BundleInfo {
  std::string path;              // …/Name.app
  std::string bundleIdentifier;  // CFBundleIdentifier
  std::string name;              // CFBundleName
  std::string displayName;       // CFBundleDisplayName
  std::string shortVersion;      // CFBundleShortVersionString
  std::string version;           // CFBundleVersion
  std::string executable;        // CFBundleExecutable
  bool operator==(const BundleInfo&) const = default;
};

// The installed apps by identifier: first the Linux apps' desktop entries
// (both Flatpak installations' exports, the system's and the snaps' entry
// folders: a Flatpak's id names its entry), then the "*.app" bundles of the
// application folders (/Applications and ~/Applications unless a test gives
// others), also one folder down (/Applications/Utilities).
class ApplicationDirectory {
 public:
  static std::vector<std::string> defaultFolders();
  // The desktop-entry folders of the Linux installations, below the system
  // root (systemRootPath) where one is set.
  static std::vector<std::string> defaultEntryFolders();
  ApplicationDirectory();
  explicit ApplicationDirectory(std::vector<std::string> folders, std::vector<std::string> entryFolders = {});

  const std::vector<std::string>& folders() const { return folders_; }

  // Every bundle path, folder by folder, sorted by name within a folder.
  std::vector<std::string> bundlePaths() const;
  // The bundles whose Info.plist could be read.
  std::vector<BundleInfo> bundles() const;
  // The desktop entry "<identifier>.desktop" of a Linux app, else the first
  // bundle with this identifier (compared without regard to ASCII case, as
  // bundle identifiers are).
  std::optional<std::string> bundlePath(const std::string& bundleIdentifier) const;

  // Reads Contents/Info.plist. Throws std::runtime_error naming the file and
  // the reason when it is missing or not a property list.
  static BundleInfo readBundle(const std::string& bundlePath);
  // A desktop entry's Name; a bundle's CFBundleDisplayName, else
  // CFBundleName, else the file name without ".app".
  static std::string displayName(const std::string& bundlePath);
  // Whether a process runs a program inside the bundle (/proc/PID/exe).
  static bool isRunning(const std::string& bundlePath);

 private:
  std::vector<std::string> folders_;
  std::vector<std::string> entryFolders_;
};

}  // namespace bm
