/*
 * Finds the file for an icon name by looking at what lies on disk; no theme index is read. An
 * absolute path is only checked, while any other value is first cut to its stem, which is then
 * tried in the theme folders in order and after them in the pixmap folders. Nothing is cached, so
 * a lookup lists each theme folder it reaches anew.
 */
#include "platform/IconTheme.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

namespace bm {
namespace {

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

// The pixels of a size folder ("128x128", "64x64@2"); 0 for any other name.
int sizeOf(const std::string& folder) {
  const size_t x = folder.find('x');
  if (x == std::string::npos || x == 0) return 0;
  char* end = nullptr;
  const long side = std::strtol(folder.c_str(), &end, 10);
  // The number must end right at the first "x", so "a1x1" gives 0. With the side at most 4096 and
  // the scale held to 1 to 8, the product is at most 32768 and fits an int; "64x64@2" gives 128.
  if (end != folder.c_str() + x || side <= 0 || side > 4096) return 0;
  long scale = 1;
  const size_t at = folder.find('@');
  if (at != std::string::npos) scale = std::strtol(folder.c_str() + at + 1, nullptr, 10);
  return static_cast<int>(side * std::max(1L, std::min(scale, 8L)));
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::string> inTheme(const std::string& theme, const std::string& name) {
  std::optional<std::string> png;
  int pngSize = 0;
  std::optional<std::string> svg;
  for (const std::string& folder : folderNames(theme)) {
    const std::string base = theme + "/" + folder + "/apps/" + name;
    const int size = sizeOf(folder);
    // A folder of size 0, such as "scalable", can give only an SVG, and of two equal sizes the
    // first one listed stays.
    if (size > pngSize && isRegularFile(base + ".png")) {
      png = base + ".png";
      pngSize = size;
    }
    if (!svg && isRegularFile(base + ".svg")) svg = base + ".svg";
  }
  return png ? png : svg;
}

}  // namespace

std::optional<std::string> findIconFile(const std::string& name, const IconFolders& folders) {
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  if (name.front() == '/') {
    if (name.find("/../") != std::string::npos || endsWith(name, "/..")) return std::nullopt;
    return isRegularFile(name) ? std::optional<std::string>(name) : std::nullopt;
  }
  const std::optional<std::string> stem = iconThemeName(name);
  if (!stem) return std::nullopt;
  // The first theme with either kind wins: its SVG comes before a PNG in a later theme.
  for (const std::string& theme : folders.themes)
    if (std::optional<std::string> found = inTheme(theme, *stem)) return found;
  for (const std::string& folder : folders.pixmaps)
    for (const char* extension : {".png", ".svg", ".xpm"})
      if (isRegularFile(folder + "/" + *stem + extension)) return folder + "/" + *stem + extension;
  return std::nullopt;
}

std::optional<std::string> iconThemeName(const std::string& value) {
  if (value.find('/') != std::string::npos || value.find('\0') != std::string::npos) return std::nullopt;
  std::string stem = value;
  // Endings go in this order, each at most once: "a.svg.png" becomes "a", but "a.png.svg" becomes
  // "a.png".
  for (const char* extension : {".png", ".svg", ".xpm"})
    if (endsWith(stem, extension)) stem.resize(stem.size() - 4);
  if (stem.empty() || stem == "." || stem == "..") return std::nullopt;
  return stem;
}

}  // namespace bm
