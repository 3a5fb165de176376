#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bm {

// Where an icon named in a desktop entry is looked for: hicolor theme folders
// ("…/icons/hicolor", with <size>/apps inside) in order, then pixmap folders.
struct IconFolders {
  std::vector<std::string> themes;
  std::vector<std::string> pixmaps;
  bool operator==(const IconFolders&) const = default;
};

// The name an icon theme knows the icon `value` (an Icon= value) by: the
// value without a ".png", ".svg" or ".xpm" ending; none for a path, an
// empty value or "." and "..".
std::optional<std::string> iconThemeName(const std::string& value);

// The file of the icon `name` (an Icon= value): an absolute path when it is
// a regular file; else the PNG of the largest size in the first theme that
// has one, else its SVG, else a PNG, SVG or XPM in a pixmap folder. Only
// regular files count: a link, a pipe or a device is never named.
std::optional<std::string> findIconFile(const std::string& name, const IconFolders& folders);

}  // namespace bm
