#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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
