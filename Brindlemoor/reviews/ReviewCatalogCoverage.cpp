/*
 * Answers whether a path lies in a place the cleaning catalogue already handles. The constructor
 * expands the catalogue's templates once into plain roots and roots with a pattern. covers then
 * looks up each ancestor of a path in those tables, so its cost follows the path's depth more than
 * the catalogue's size.
 */
#include "reviews/ReviewCatalogCoverage.h"

#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {

namespace {

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

ReviewCatalogCoverage::ReviewCatalogCoverage(const std::vector<Target>& targets, const PathPolicy& paths) {
  for (const Target& target : targets) {
    for (const PathSpec& spec : target.paths) {
      std::string folded = foldedForComparison(paths.expandCatalogTemplate(spec.templatePath));
      if (!spec.pattern || spec.pattern->empty()) {
        rootSet_.insert(withoutTrailingSlash(folded));
        roots.push_back(std::move(folded));
        continue;
      }
      Patterned entry{std::move(folded), {}};
      for (std::string_view part : pathComponents(*spec.pattern)) entry.components.push_back(lowercased(part));
      // Stores an index, since `patterned` may move its elements as it grows.
      patternedByRoot_[withoutTrailingSlash(entry.root)].push_back(patterned.size());
      patterned.push_back(std::move(entry));
    }
  }
}

// "/a/b/c" gives the ends 1, 2, 4 and 6, thus "/", "/a", "/a/b" and the path itself. Cutting at
// slashes keeps a root "/a/b" from covering "/a/bc".
bool ReviewCatalogCoverage::covers(std::string_view path) const {
  const std::string folded = foldedForComparison(path);
  const std::string_view text(folded);
  // Every folder at or above the path: "/", "/a", "/a/b", ..., the path.
  std::vector<size_t> ends{1};
  for (size_t slash = text.find('/', 1); slash != std::string_view::npos; slash = text.find('/', slash + 1))
    ends.push_back(slash);
  if (text.size() > 1 && text.back() != '/') ends.push_back(text.size());
  for (size_t end : ends)
    if (rootSet_.count(text.substr(0, end))) return true;
  // Patterned entries whose root lies strictly above the path (the map's key
  // is that root without a trailing "/").
  for (size_t end : ends) {
    if (end >= text.size()) continue;
    const auto found = patternedByRoot_.find(text.substr(0, end));
    if (found == patternedByRoot_.end()) continue;
    // Skips the slash after the root; for the root "/" that slash is the root itself.
    const std::vector<std::string_view> parts = pathComponents(text.substr(end == 1 ? 1 : end + 1));
    for (size_t index : found->second) {
      const Patterned& entry = patterned[index];
      if (parts.size() < entry.components.size()) continue;
      bool matches = true;
      for (size_t i = 0; i < entry.components.size() && matches; ++i)
        matches = globMatches(std::string(parts[i]), entry.components[i]);
      if (matches) return true;
    }
  }
  return false;
}

}  // namespace bm
