/*
 * Turns a requested path into a checked location and finds the version-control folder around it.
 * Both path functions share one check of the text that runs before the disk is touched. Opening
 * then yields the folder's descriptor together with the entry's status read through it. The
 * repository search climbs from a resolved path's parent and keeps what it learns of each folder
 * in a map guarded by a mutex.
 */
#include "vault/VaultRules.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/Unicode.h"

namespace bm {

std::string foldedPath(std::string_view text) {
  return foldedForComparison(text);
}

namespace {

// The names of an absolute path without NUL, "." or "..".
std::variant<std::vector<std::string_view>, Refusal> vaultPathNames(std::string_view requested) {
  if (requested.empty() || requested.front() != '/') return RefusalKind::outsideGrantedScope;
  if (requested.find('\0') != std::string_view::npos) return RefusalKind::outsideGrantedScope;
  // The pieces are views, so the text behind `requested` has to outlive them.
  std::vector<std::string_view> pieces = pathComponents(requested);
  for (std::string_view piece : pieces)
    if (piece == "." || piece == "..") return RefusalKind::symlinkInPath;
  return pieces;
}

}  // namespace

std::variant<OpenedVaultPath, Refusal> openVaultPath(std::string_view requested) {
  auto names = vaultPathNames(requested);
  if (auto* reason = std::get_if<Refusal>(&names)) return *reason;
  const std::vector<std::string_view>& pieces = std::get<std::vector<std::string_view>>(names);
  if (pieces.empty()) return RefusalKind::outsideGrantedScope;
  OpenedVaultPath opened;
  // Joins all names but the last: for /a/b/c the path is /a/b here and gains /c once the folder is
  // open. For /a the loop adds nothing, and "/" is opened instead.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) opened.path.append(1, '/').append(pieces[i]);
  // The kernel walks the folder's whole path and refuses a link anywhere
  // on it: one call where a walk of our own would take one per name.
  opened.folder = openDirectoryForSearch(AT_FDCWD, opened.path.empty() ? "/" : opened.path);
  // errno is read before any other call can overwrite it. ELOOP is the kernel's answer for a link
  // on the way.
  if (!opened.folder) return errno == ELOOP ? RefusalKind::symlinkInPath : RefusalKind::unreadable;
  opened.name = std::string(pieces.back());
  opened.path.append(1, '/').append(opened.name);
  // Read relative to the descriptor, so renaming a folder on the path in between cannot lead this
  // to an entry elsewhere.
  const std::optional<FileStatus> status = statAt(opened.folder.get(), opened.name);
  if (!status) return RefusalKind::unreadable;
  if (status->isSymlink()) return RefusalKind::symlinkInPath;
  opened.status = *status;
  return opened;
}

std::variant<std::string, Refusal> resolveVaultPath(std::string_view requested) {
  auto names = vaultPathNames(requested);
  if (auto* reason = std::get_if<Refusal>(&names)) return *reason;
  // "/" has no last name to look up and openVaultPath refuses it, so the root is answered here.
  if (std::get<std::vector<std::string_view>>(names).empty()) return std::string("/");
  auto opened = openVaultPath(requested);
  if (auto* reason = std::get_if<Refusal>(&opened)) return *reason;
  return std::move(std::get<OpenedVaultPath>(opened).path);
}

namespace {

// "/a/b" gives "/a", while "/a" and "/" both give "/". A climbing caller has to stop at "/"
// itself.
std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::optional<std::string_view> RepositoryMarkers::in(const std::string& folder) {
  {
    std::lock_guard guard(lock_);
    // A folder known to hold no marker is stored as well, so a hit may return an empty optional.
    if (auto known = known_.find(folder); known != known_.end()) return known->second;
  }
  // Asked outside the lock: two checks meeting a new folder at once both ask.
  std::optional<std::string_view> found;
  for (std::string_view marker : versionControlMarkersInOrder) {
    const std::string candidate = (folder == "/" ? std::string() : folder) + "/" + std::string(marker);
    if (statPath(candidate)) {
      found = marker;
      break;
    }
  }
  std::lock_guard guard(lock_);
  // emplace keeps an entry another thread stored meanwhile; this call still returns what it found
  // itself.
  known_.emplace(folder, found);
  return found;
}

std::optional<EnclosingRepository> enclosingRepository(const std::string& resolvedPath,
                                                       const std::vector<std::string>& roots,
                                                       RepositoryMarkers& markers) {
  if (roots.empty()) return std::nullopt;
  std::string folder = parentOf(resolvedPath);
  for (;;) {
    // Tested before the markers are asked for, so a folder outside the roots is not looked into.
    // For /r/a/f with root /r, /r/a is asked first, and the climb ends once it is above /r.
    const bool inRoots =
        std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return pathIsWithin(folder, root); });
    if (!inRoots) return std::nullopt;
    if (const std::optional<std::string_view> marker = markers.in(folder))
      return EnclosingRepository{folder, std::string(*marker)};
    // The parent of "/" is "/" again, so without this the loop would not end when "/" is itself a
    // root.
    if (folder == "/") return std::nullopt;
    folder = parentOf(folder);
  }
}

}  // namespace bm
