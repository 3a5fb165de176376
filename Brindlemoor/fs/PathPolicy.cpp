#include "fs/PathPolicy.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Home.h"
#include "platform/Trash.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

constexpr const char* kReservedCleanRootNames[] = {"caches", "cache", ".cache", "deriveddata"};

// Below the home folder: the XDG base folders at their defaults, Flatpak's
// and snap's data folders, and the other system's
// Library with the folders its apps keep theirs in.
constexpr const char* kWholeFolders[] = {
    ".cache",
    ".config",
    ".local",
    ".local/share",
    ".local/state",
    ".var",
    ".var/app",
    "snap",
    "Library",
    "Library/Containers",
    "Library/Caches",
    "Library/Application Support",
    "Library/Group Containers",
};

std::string joinAbsolute(const std::vector<std::string_view>& pieces) {
  std::string out;
  if (pieces.empty()) return "/";
  for (std::string_view piece : pieces) {
    out += '/';
    out += piece;
  }
  return out;
}

std::string normalizedWithHome(std::string_view path, std::string_view home) {
  // Without a home, "~/x" would read as "/x".
  if (home.empty() && (path == "~" || path.starts_with("~/")))
    throw CleanerError::invalidPath("An absolute path without NUL bytes is required");
  std::string expanded = expandedHomePath(path, home);
  if (expanded.empty() || expanded[0] != '/' || expanded.find('\0') != std::string::npos)
    throw CleanerError::invalidPath("An absolute path without NUL bytes is required");
  std::vector<std::string_view> pieces = pathComponents(expanded);
  for (std::string_view piece : pieces)
    if (piece == "." || piece == "..")
      throw CleanerError::safetyViolation("Relative path components are forbidden: " + expanded);
  return joinAbsolute(pieces);
}

bool hasPrefixAtBoundary(std::string_view path, std::string_view prefix) {
  return path.size() >= prefix.size() && std::memcmp(path.data(), prefix.data(), prefix.size()) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

bool startsWith(std::string_view text, size_t at, std::string_view word) {
  return text.size() - at >= word.size() && std::memcmp(text.data() + at, word.data(), word.size()) == 0;
}

// One pass over the folded path. The fragments hold no "/", so a match in the
// whole path always lies inside one component.
bool hasSensitiveComponent(std::string_view p) {
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    switch (p[i]) {
      case 'k':
        if (startsWith(p, i, "keychain")) return true;
        break;
      case 'b':
        if (startsWith(p, i, "backup")) return true;
        break;
      case 'c':
        if (startsWith(p, i, "credentials")) return true;
        break;
      case 's':
        if (startsWith(p, i, "secrets")) return true;
        break;
      case 't':
        if (startsWith(p, i, "tokens")) return true;
        break;
      case '.':
        if (startsWith(p, i, ".ssh") || startsWith(p, i, ".gnupg") || startsWith(p, i, ".env")) return true;
        if ((i == 0 || p[i - 1] == '/') && startsWith(p, i, ".aws") && (i + 4 == n || p[i + 4] == '/')) return true;
        break;
      default:
        break;
    }
  }
  return false;
}

// `text` lower-cased into `buffer` (or `heap` when longer), ASCII only.
std::string_view asciiLowered(std::string_view text, char (&buffer)[1024], std::string& heap) {
  char* out = buffer;
  if (text.size() > sizeof buffer) {
    heap.resize(text.size());
    out = heap.data();
  }
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
  }
  return std::string_view(out, text.size());
}

// Whether a location lies strictly below `folder` (both folded).
bool reachesBelow(std::string_view location, std::string_view folder) {
  if (folder == "/") return location.size() > 1;
  return location.size() > folder.size() + 1 && hasPrefixAtBoundary(location, folder);
}

}  // namespace

PathPolicy::PathPolicy(HomePaths paths) : PathPolicy(paths, userFolders(paths.home)) {}

PathPolicy::PathPolicy(HomePaths paths, const std::vector<std::string>& xdgFolders) : paths_(std::move(paths)) {
  const std::string& home = paths_.home;
  std::string foldedHome = foldedForComparison(home);
  foldedHomeSlash_ = foldedHome == "/" ? "/" : foldedHome + "/";
  auto addFolded = [&](const std::string& absolute) {
    std::string folded = foldedForComparison(absolute);
    if (folded.size() > foldedHomeSlash_.size() && folded.compare(0, foldedHomeSlash_.size(), foldedHomeSlash_) == 0)
      belowHome_.push_back(folded.substr(foldedHomeSlash_.size()));
    else
      elsewhere_.push_back(std::move(folded));
  };
  for (const ProtectedPlace& place : protectedPlaces())
    if (place.has(PlaceUse::core)) addFolded(home + "/" + std::string(place.relative));
  for (const std::string& folder : xdgFolders) addFolded(folder);
  trashFolders_ = trashFoldersAndAncestors(home, normalisedHomeTrash(paths_));
  wholeFolders_.push_back(home);
  for (const char* relative : kWholeFolders) wholeFolders_.push_back(home + "/" + relative);
  // A base folder moved elsewhere by its XDG variable stays whole there.
  for (const XdgBase& base : paths_.xdg) wholeFolders_.push_back(base.folder);
}

std::string PathPolicy::expandHomeTilde(std::string_view path) const {
  return expandedHomePath(path, paths_.home);
}

std::string PathPolicy::expandCatalogTemplate(std::string_view templatePath) const {
  std::string expanded = expandedHomePath(templatePath, paths_.home);
  if (!templatePath.starts_with("~/")) return expanded;
  const std::string_view relative = templatePath.substr(2);
  for (const XdgBase& base : paths_.xdg)
    if (hasPrefixAtBoundary(relative, base.relative))
      return base.folder + std::string(relative.substr(base.relative.size()));
  return expanded;
}

std::string PathPolicy::normalizeUserPath(std::string_view path) const {
  return bm::normalizeUserPath(path, paths_.home);
}

bool PathPolicy::isProtectedFolded(std::string_view folded, bool includeSensitiveNames) const {
  const std::string& homeSlash = foldedHomeSlash_;
  if (folded.size() > homeSlash.size() && std::memcmp(folded.data(), homeSlash.data(), homeSlash.size()) == 0) {
    std::string_view rest = folded.substr(homeSlash.size());
    for (const std::string& location : belowHome_)
      if (hasPrefixAtBoundary(rest, location)) return true;
  }
  for (const std::string& prefix : elsewhere_)
    if (hasPrefixAtBoundary(folded, prefix)) return true;
  return includeSensitiveNames && hasSensitiveComponent(folded);
}

bool PathPolicy::isProtectedPath(std::string_view path, bool includeSensitiveNames) const {
  if (containsNonASCII(path)) return isProtectedFolded(foldedForComparison(path), includeSensitiveNames);
  // ASCII: lower-case into a stack buffer, no allocation for ordinary paths.
  char buffer[1024];
  std::string heap;
  return isProtectedFolded(asciiLowered(path, buffer, heap), includeSensitiveNames);
}

bool PathPolicy::holdsProtectedBelow(std::string_view folder) const {
  char buffer[1024];
  std::string heap;
  std::string nonAscii;
  std::string_view folded;
  if (containsNonASCII(folder)) {
    nonAscii = foldedForComparison(folder);
    folded = nonAscii;
  } else {
    folded = asciiLowered(folder, buffer, heap);
  }
  for (const std::string& prefix : elsewhere_)
    if (reachesBelow(prefix, folded)) return true;
  if (belowHome_.empty()) return false;
  const std::string_view homeSlash = foldedHomeSlash_;
  const std::string_view foldedHome = homeSlash == "/" ? homeSlash : homeSlash.substr(0, homeSlash.size() - 1);
  // The home folder and its ancestors hold every location below home.
  if (folded == foldedHome || reachesBelow(foldedHome, folded)) return true;
  if (folded.size() <= homeSlash.size() || folded.compare(0, homeSlash.size(), homeSlash) != 0) return false;
  const std::string_view rest = folded.substr(homeSlash.size());
  for (const std::string& location : belowHome_)
    if (reachesBelow(location, rest)) return true;
  return false;
}

bool PathPolicy::isSensitiveName(std::string_view name) {
  if (containsNonASCII(name)) return hasSensitiveComponent(foldedForComparison(name));
  char buffer[1024];
  std::string heap;
  return hasSensitiveComponent(asciiLowered(name, buffer, heap));
}

bool PathPolicy::isTrashFolderOrAncestor(std::string_view path) const {
  for (const std::string& folder : trashFolders_)
    if (path == folder) return true;
  return false;
}

bool PathPolicy::staysWhole(std::string_view path) const {
  if (isTrashFolderOrAncestor(path)) return true;
  return std::find(wholeFolders_.begin(), wholeFolders_.end(), path) != wholeFolders_.end();
}

bool PathPolicy::isReservedCleanRoot(std::string_view path) const {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  size_t slash = trimmed.rfind('/');
  std::string_view last = (slash == std::string_view::npos || trimmed == "/") ? trimmed : trimmed.substr(slash + 1);
  std::string lowered = lowercased(last);
  for (const char* name : kReservedCleanRootNames)
    if (lowered == name) return true;
  return lowercased(path) == lowercased(paths_.home + "/Library/Logs");
}

std::string normalizeUserPath(std::string_view path, std::string_view home) {
  return normalizedWithHome(path, home);
}

std::string normalizeAbsolutePath(std::string_view path) {
  return normalizedWithHome(path, {});
}

bool pathIsWithin(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  if (path.size() < folder.size()) return false;
  if (std::memcmp(path.data(), folder.data(), folder.size()) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

std::vector<std::string_view> pathComponents(std::string_view path) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  while (at < path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > at) pieces.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  return pieces;
}

bool utf8Contains(std::string_view haystack, std::string_view needle) {
  if (needle.empty() || needle.size() > haystack.size()) return false;
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace bm
