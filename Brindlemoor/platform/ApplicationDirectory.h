#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bm {

// The installed apps by identifier: the Linux apps' desktop entries (both
// Flatpak installations' exports, the system's and the snaps' entry folders:
// a Flatpak's id names its entry).
class ApplicationDirectory {
 public:
  // The desktop-entry folders of the Linux installations of `home` and of
  // the system, below the system root (systemRootPath) where one is set.
  static std::vector<std::string> defaultEntryFolders(const std::string& home);
  explicit ApplicationDirectory(std::vector<std::string> entryFolders);

  // The desktop entry "<identifier>.desktop" of a Linux app.
  std::optional<std::string> entryPath(const std::string& identifier) const;

  // A desktop entry's Name, else its file name without ".desktop".
  static std::string displayName(const std::string& entryPath);

 private:
  std::vector<std::string> entryFolders_;
};

}  // namespace bm
