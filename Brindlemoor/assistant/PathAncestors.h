#pragma once

#include <string_view>

namespace bm {

// Calls `visit` with each folder above an absolute path, from the top down
// ("/a" then "/a/b" for "/a/b/c"); stops as soon as `visit` says true.
template <typename Visit>
bool anyAncestor(std::string_view path, Visit visit) {
  for (size_t slash = path.find('/', 1); slash != std::string_view::npos; slash = path.find('/', slash + 1))
    if (visit(path.substr(0, slash))) return true;
  return false;
}

// The same, then the path itself.
template <typename Visit>
bool anyAncestorOrSelf(std::string_view path, Visit visit) {
  return anyAncestor(path, visit) || visit(path);
}

}  // namespace bm
