#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "vault/Refusal.h"

namespace bm {

// The folding of every location comparison of the vault: canonical
// composition when the text is not pure ASCII, then lower case. Never adds
// or removes "/".
std::string foldedPath(std::string_view text);

// Whether a path looks like the user's own data or secrets (browser storage,
// keys, documents, photos, backups...). Judges the whole path and its last
// component; never touches the file system.
bool isSensitiveName(std::string_view path);
// The same for a path already folded. The markers that may span components
// are looked for from `markersFrom` on: a caller that knows the folded
// folder above holds none passes sensitiveMarkerStart of that folder.
bool isSensitiveFoldedName(std::string_view folded, size_t markersFrom = 0);
// Where the markers must be looked for in the folded path of an entry of
// `foldedFolder`: 0 when the folder's own path holds one, else the first
// place a marker could begin across the folder's end.
size_t sensitiveMarkerStart(std::string_view foldedFolder);

// ".git", ".hg", ".svn", ".fossil", compared byte for byte.
const std::unordered_set<std::string>& versionControlFolderNames();
bool isVersionControlFolderName(std::string_view name);
// The same names in the order they are tried when looking for a working tree.
inline constexpr std::array<const char*, 4> versionControlMarkersInOrder = {".fossil", ".git", ".hg", ".svn"};

// The words of a text: its runs of letters (and, with `digitsInWords`, of
// letters and digits); every other character separates.
std::vector<std::string_view> textWords(std::string_view text, bool digitsInWords);

// The canonical form of a requested path, resolved without following links:
// every prefix is lstat'ed and must not be a link. A relative path or one with
// a NUL byte is outsideGrantedScope, "." or ".." is symlinkInPath, a prefix
// that cannot be read is unreadable.
std::variant<std::string, Refusal> resolveVaultPath(std::string_view requested);

// The version-control working tree around a resolved path: from its parent
// up, while inside one of `roots`, the first folder holding ".fossil",
// ".git", ".hg" or ".svn" (tried in that order), with that marker. The path
// itself is never taken as a working tree's root.
struct EnclosingRepository {
  std::string folder;
  std::string marker;
  bool operator==(const EnclosingRepository&) const = default;
};
std::optional<EnclosingRepository> enclosingRepository(const std::string& resolvedPath,
                                                       const std::vector<std::string>& roots);

}  // namespace bm
