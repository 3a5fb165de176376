#include "vault/VaultRules.h"

#include <algorithm>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/FileStatus.h"
#include "platform/Unicode.h"

namespace bm {

std::string foldedPath(std::string_view text) {
  return foldedForComparison(text);
}

std::variant<std::string, Refusal> resolveVaultPath(std::string_view requested) {
  if (requested.empty() || requested.front() != '/') return RefusalKind::outsideGrantedScope;
  if (requested.find('\0') != std::string_view::npos) return RefusalKind::outsideGrantedScope;

  const std::vector<std::string_view> pieces = pathComponents(requested);
  for (std::string_view piece : pieces)
    if (piece == "." || piece == "..") return RefusalKind::symlinkInPath;

  std::string prefix;
  for (std::string_view piece : pieces) {
    prefix += '/';
    prefix += piece;
    const std::optional<FileStatus> status = statPath(prefix);
    if (!status) return RefusalKind::unreadable;
    if (status->isSymlink()) return RefusalKind::symlinkInPath;
  }
  return prefix.empty() ? std::string("/") : prefix;
}

namespace {

std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::optional<EnclosingRepository> enclosingRepository(const std::string& resolvedPath,
                                                       const std::vector<std::string>& roots) {
  if (roots.empty()) return std::nullopt;
  std::string folder = parentOf(resolvedPath);
  for (;;) {
    const bool inRoots =
        std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return pathIsWithin(folder, root); });
    if (!inRoots) return std::nullopt;
    for (std::string_view marker : versionControlMarkersInOrder) {
      const std::string candidate = (folder == "/" ? std::string() : folder) + "/" + std::string(marker);
      if (statPath(candidate)) return EnclosingRepository{folder, std::string(marker)};
    }
    if (folder == "/") return std::nullopt;
    folder = parentOf(folder);
  }
}

}  // namespace bm
