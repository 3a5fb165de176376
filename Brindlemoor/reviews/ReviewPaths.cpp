/*
 * Splits paths as plain text and tidies folder paths without letting a bad one throw.
 */
#include "reviews/ReviewPaths.h"

#include "fs/PathPolicy.h"

namespace bm {

std::string parentFolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string(path);
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Both "/a/b" and "/a/b//" give "b"; the loop stops at one character, so "//" ends as "/" and
// gives "".
std::string fileNameOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return {};
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string normalisedFolderPath(const std::string& path) {
  try {
    return normalizeAbsolutePath(path);
  } catch (const std::exception&) {
    return path;
  }
}

}  // namespace bm
