/*
 * Shortens paths that lie in the home folder or below a root, and puts the home back, working on
 * the text alone without asking the disk.
 */
#include "base/HomePath.h"

namespace bm {

std::string abbreviatedHomePath(std::string_view path, std::string_view home) {
  // No home folder: nothing lies within it.
  if (home.empty()) return std::string(path);
  if (path == home) return "~";
  // The "/" must follow the home: with home "/home/a", the path "/home/ab/x" begins the same but
  // is another folder.
  if (path.size() > home.size() && path.substr(0, home.size()) == home && path[home.size()] == '/') {
    std::string shown(1, '~');
    shown.append(path.substr(home.size()));
    return shown;
  }
  return std::string(path);
}

std::string homeAbbreviatedLine(std::string_view line, std::string_view home) {
  if (home.empty()) return std::string(line);
  std::string shown;
  size_t at = 0;
  while (at < line.size()) {
    // A home in the middle of a longer path, as in "/mnt/home/a", follows neither the start nor a
    // space and is kept.
    const bool startsPlace = at == 0 || line[at - 1] == ' ';
    const std::string_view rest = line.substr(at);
    // The home itself ends where a path ends: at "/", ":", a space or the line's end.
    const bool isHome = startsPlace && rest.starts_with(home) &&
                        (rest.size() == home.size() || rest[home.size()] == '/' || rest[home.size()] == ':' ||
                         rest[home.size()] == ' ');
    if (isHome) {
      shown += '~';
      at += home.size();
    } else {
      shown += line[at++];
    }
  }
  return shown;
}

std::string expandedHomePath(std::string_view path, std::string_view home) {
  if (path == "~") return std::string(home);
  if (path.starts_with("~/")) return std::string(home).append(path.substr(1));
  return std::string(path);
}

std::string pathWithoutRoot(std::string_view path, std::string_view root) {
  if (root.empty() || !path.starts_with(root)) return std::string(path);
  if (path.size() == root.size()) return "/";
  // With root "/tmp/r", "/tmp/r/etc" gives "/etc", while "/tmp/rx" stays whole.
  return std::string(path[root.size()] == '/' ? path.substr(root.size()) : path);
}

}  // namespace bm
