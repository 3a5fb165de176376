#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"
#include "vault/Refusal.h"

namespace bm {

// The folding of every location comparison of the vault: canonical
// composition when the text is not pure ASCII, then lower case. Never adds
// or removes "/".
std::string foldedPath(std::string_view text);

// The canonical form of a requested path, resolved without following links:
// every prefix is lstat'ed and must not be a link. A relative path or one with
// a NUL byte is outsideGrantedScope, "." or ".." is symlinkInPath, a prefix
// that cannot be read is unreadable.
std::variant<std::string, Refusal> resolveVaultPath(std::string_view requested);

// The same, its folder opened for search in one call that refuses a link
// anywhere on the way, and the entry itself read relative to that folder:
// what the checks of one item look at, all of it as it is now. Refused as
// resolveVaultPath refuses, and "/" is outsideGrantedScope.
struct OpenedVaultPath {
  std::string path;  // canonical
  UniqueFd folder;   // the folder holding it
  std::string name;  // its name there
  FileStatus status;
};
std::variant<OpenedVaultPath, Refusal> openVaultPath(std::string_view requested);

// The version-control working tree around a resolved path: from its parent
// up, while inside one of `roots`, the first folder holding a marker of
// versionControlMarkersInOrder (tried in that order), with that marker. The
// path itself is never taken as a working tree's root.
struct EnclosingRepository {
  std::string folder;
  std::string marker;
  bool operator==(const EnclosingRepository&) const = default;
};

// What folders hold of those markers, each folder asked once: the checks
// of one plan, or of one move's re-checks, share one (from any thread), as
// every item below a folder has the same answer for it.
class RepositoryMarkers {
 public:
  // The first marker of versionControlMarkersInOrder that `folder` holds.
  std::optional<std::string_view> in(const std::string& folder);

 private:
  std::mutex lock_;
  std::unordered_map<std::string, std::optional<std::string_view>> known_;
};
std::optional<EnclosingRepository> enclosingRepository(const std::string& resolvedPath,
                                                       const std::vector<std::string>& roots,
                                                       RepositoryMarkers& markers);

}  // namespace bm
