/*
 * Turns typed, catalogue and search-path strings into absolute paths and answers whether a path is
 * protected, reserved or inside another. Normalising comes first: the containment tests compare
 * bytes and expect paths without doubled or trailing slashes. Questions about protection go to a
 * Protection object built from the same home paths that expand "~", so both agree on where the
 * home is.
 */
#include "fs/PathPolicy.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/Trash.h"
#include "platform/Unicode.h"
#include "platform/UserDirectories.h"

namespace bm {
namespace {

// Kept in lower case, because isReservedCleanRoot lowers the name before comparing.
constexpr const char* kReservedCleanRootNames[] = {"caches", "cache", ".cache"};

// No pieces means the path held nothing but slashes, which is the root itself.
std::string joinAbsolute(const std::vector<std::string_view>& pieces) {
  std::string out;
  if (pieces.empty()) return "/";
  for (std::string_view piece : pieces) {
    out += '/';
    out += piece;
  }
  return out;
}

// Collapses doubled slashes and drops trailing ones, so "/a//b/" becomes "/a/b". A "." or ".."
// component is refused rather than resolved: "/a/../b" throws.
std::string normalizedWithHome(std::string_view path, std::string_view home) {
  // Nearly every path asked about is already normal: taken as it is.
  if (isNormalAbsolutePath(path)) return std::string(path);
  // Without a home, "~/x" would read as "/x".
  if (home.empty() && (path == "~" || path.starts_with("~/")))
    throw CleanerError::invalidPath("An absolute path without NUL bytes is required");
  std::string expanded = expandedHomePath(path, home);
  if (expanded.empty() || expanded[0] != '/' || expanded.find('\0') != std::string::npos)
    throw CleanerError::invalidPath("An absolute path without NUL bytes is required");
  // The pieces are views into `expanded`, which has to stay alive and unchanged until they are
  // joined.
  std::vector<std::string_view> pieces = pathComponents(expanded);
  for (std::string_view piece : pieces)
    if (piece == "." || piece == "..")
      throw CleanerError::safetyViolation("Relative path components are forbidden: " + expanded);
  return joinAbsolute(pieces);
}

// The prefix must end where a component ends: "Music" covers "Music/x" but not "MusicOld". The
// size check comes first to keep memcmp inside `path`.
bool hasPrefixAtBoundary(std::string_view path, std::string_view prefix) {
  return path.size() >= prefix.size() && std::memcmp(path.data(), prefix.data(), prefix.size()) == 0 &&
         (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

// The protection is built from the member `paths_`, as the parameter has been moved from. That
// needs `paths_` to be declared before `protection_`, since members are initialised in declaration
// order.
PathPolicy::PathPolicy(HomePaths paths)
    : paths_(std::move(paths)), protection_(paths_, userFolders(paths_), userDownloadDirectory(paths_)) {}

// Takes the user folders from the caller instead of looking them up, and hands over no download
// folder.
PathPolicy::PathPolicy(HomePaths paths, const std::vector<std::string>& xdgFolders)
    : paths_(std::move(paths)), protection_(paths_, xdgFolders) {}

std::string PathPolicy::expandHomeTilde(std::string_view path) const {
  return expandedHomePath(path, paths_.home);
}

// Moves a template onto a relocated base folder. With a base whose `relative` is ".cache" and
// whose `folder` is "/data/c", "~/.cache/pip" becomes "/data/c/pip". The first matching base wins,
// and a template that does not start with "~/" gets the tilde expansion alone.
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

// Leaving out sensitive names waives the secretName reason only; any other reason still protects
// the path.
bool PathPolicy::isProtectedPath(std::string_view path, bool includeSensitiveNames) const {
  const std::optional<ProtectionReason> reason = protection_.judge(path, ProtectionUse::core);
  return reason && (includeSensitiveNames || *reason != ProtectionReason::secretName);
}

bool PathPolicy::holdsProtectedBelow(std::string_view folder) const {
  return protection_.holdsProtectedBelow(folder);
}

bool PathPolicy::isSensitiveName(std::string_view name) {
  // Asked of nearly every entry a walk meets: an ASCII name (the usual one,
  // at most a name's length) is folded on the stack rather than into a new
  // string.
  if (name.size() <= NAME_MAX && !containsNonASCII(name)) {
    // `buffer` and `heap` are declared out here so that the lowered name can live in either of
    // them until the check has run.
    char buffer[NAME_MAX + 1];
    std::string heap;
    return isSecretComponent(asciiLowered(name, buffer, heap));
  }
  // Names with non-ASCII characters, or longer than NAME_MAX, take the slower general folding.
  return isSecretComponent(Protection::folded(name));
}

bool PathPolicy::isTrashFolderOrAncestor(std::string_view path) const {
  return protection_.isTrashFolderOrAncestor(path);
}

bool PathPolicy::staysWhole(std::string_view path) const {
  return protection_.staysWhole(path) || protection_.isTrashFolderOrAncestor(path);
}

// Judges by the last component alone, ignoring case and trailing slashes: "/home/u/.Cache/" is
// reserved, "/home/u/cache/pip" is not.
bool PathPolicy::isReservedCleanRoot(std::string_view path) const {
  std::string_view trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  size_t slash = trimmed.rfind('/');
  // The root is kept as "/", because the text after its only slash would be empty.
  std::string_view last = (slash == std::string_view::npos || trimmed == "/") ? trimmed : trimmed.substr(slash + 1);
  std::string lowered = lowercased(last);
  for (const char* name : kReservedCleanRootNames)
    if (lowered == name) return true;
  return false;
}

std::string normalizeUserPath(std::string_view path, std::string_view home) {
  return normalizedWithHome(path, home);
}

// Passes no home, so "~" and "~/x" throw instead of being expanded.
std::string normalizeAbsolutePath(std::string_view path) {
  return normalizedWithHome(path, {});
}

// Keeps the order of first appearance. For home "/h", the search path "/h/bin:/usr/bin:/h/bin:/h"
// gives just "/h/bin": one entry lies outside, one is a duplicate and one is the home itself.
std::vector<std::string> searchPathFoldersInHome(std::string_view searchPath, std::string_view home) {
  std::vector<std::string> folders;
  // `<=` also visits the entry after a trailing colon; behind the last entry `at` becomes size +
  // 1, which ends the loop.
  for (size_t at = 0; at <= searchPath.size();) {
    size_t colon = searchPath.find(':', at);
    if (colon == std::string_view::npos) colon = searchPath.size();
    const std::string_view entry = searchPath.substr(at, colon - at);
    at = colon + 1;
    std::string folder;
    try {
      folder = normalizeUserPath(entry, home);
    } catch (const std::exception&) {
      continue;  // a relative entry names no folder of the home
    }
    if (folder != home && pathIsWithin(folder, home) &&
        std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  return folders;
}

// Compares text only, so links are not followed and both arguments should be normalised. The
// folder counts as within itself, while "/a/bc" is not within "/a/b".
bool pathIsWithin(std::string_view path, std::string_view folder) {
  // The root needs its own case: the general test looks for a "/" after the folder's text, and in
  // "/a" that place holds "a".
  if (folder == "/") return !path.empty() && path[0] == '/';
  if (path.size() < folder.size()) return false;
  if (std::memcmp(path.data(), folder.data(), folder.size()) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '/';
}

bool pathIsWithinPattern(std::string_view path, std::string_view pattern) {
  const size_t star = pattern.find('*');
  if (star == std::string_view::npos) return pathIsWithin(path, pattern);
  // The text before the first component holding a "*" is compared whole.
  const size_t fixed = pattern.rfind('/', star);
  if (fixed == std::string_view::npos || path.size() < fixed || path.compare(0, fixed, pattern.substr(0, fixed)) != 0)
    return false;
  size_t p = fixed;
  size_t q = fixed;
  while (q < pattern.size()) {
    // Both stand at a "/".
    if (p >= path.size() || path[p] != '/') return false;
    const size_t wantEnd = std::min(pattern.find('/', q + 1), pattern.size());
    const size_t nameEnd = std::min(path.find('/', p + 1), path.size());
    const std::string_view want = pattern.substr(q + 1, wantEnd - q - 1);
    const std::string_view name = path.substr(p + 1, nameEnd - p - 1);
    if (name.empty() || (want != "*" && want != name)) return false;
    p = nameEnd;
    q = wantEnd;
  }
  // The pattern is used up here; the path must end too or go on with a further component.
  return p == path.size() || path[p] == '/';
}

// Empty pieces are dropped, so leading, doubled and trailing slashes leave no trace. The views
// point into the caller's text and must not outlive it.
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

// An empty needle matches nothing, unlike with find. Searching bytes suffices for valid UTF-8,
// where no character's encoding occurs inside another's.
bool utf8Contains(std::string_view haystack, std::string_view needle) {
  if (needle.empty() || needle.size() > haystack.size()) return false;
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace bm
