/*
 * Finds an app's desktop entry by trying its identifier as a file name in a list of folders, and
 * reads a display name from such an entry. The folder list is fixed at construction and its order
 * decides which entry is found. The name lookup is static and needs only a path.
 */
#include "platform/ApplicationDirectory.h"

#include <sys/stat.h>

#include "platform/DesktopEntry.h"
#include "platform/Home.h"
#include "platform/RealPath.h"

namespace bm {

std::vector<std::string> ApplicationDirectory::defaultEntryFolders(const std::string& home) {
  const std::string& root = systemRootPath();
  return {home + "/.local/share/flatpak/exports/share/applications",
          root + "/var/lib/flatpak/exports/share/applications", root + "/usr/share/applications",
          root + "/usr/local/share/applications", root + "/var/lib/snapd/desktop/applications"};
}

ApplicationDirectory::ApplicationDirectory(std::vector<std::string> entryFolders)
    : entryFolders_(std::move(entryFolders)) {}

std::optional<std::string> ApplicationDirectory::entryPath(const std::string& identifier) const {
  // The identifier becomes a file name, so a slash could lead out of the folder and a NUL would
  // cut the path short at c_str().
  if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string::npos ||
      identifier.find('\0') != std::string::npos)
    return std::nullopt;
  // The first match wins: with the default folders, an entry under the home folder hides one of
  // the same name in the system's.
  for (const std::string& folder : entryFolders_) {
    const std::string entry = folder + "/" + identifier + ".desktop";
    // Flatpak exports its entries as links into the deploy folder.
    struct stat st;
    if (::stat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return entry;
  }
  return std::nullopt;
}

std::string ApplicationDirectory::displayName(const std::string& entryPath) {
  // Only the name is read, so an exported entry is read where it links to.
  const std::optional<std::string> target = realPath(entryPath);
  std::optional<DesktopEntry> entry = target ? readDesktopEntry(*target) : std::nullopt;
  if (entry && !entry->localisedName.empty()) return entry->localisedName;
  std::string file = entryPath.substr(entryPath.rfind('/') + 1);
  // The size must exceed 8, so a file called just ".desktop" keeps its name instead of becoming
  // empty.
  if (file.size() > 8 && file.compare(file.size() - 8, 8, ".desktop") == 0) file.resize(file.size() - 8);
  return file;
}

}  // namespace bm
