#include "reviews/ReviewCatalogCoverage.h"

#include "fs/CoreFileSystem.h"
#include "fs/PathPolicy.h"
#include "platform/Home.h"
#include "platform/Unicode.h"

namespace bm {

ReviewCatalogCoverage::ReviewCatalogCoverage(const std::vector<Target>& targets) {
  const std::string& home = userHomePath();
  for (const Target& target : targets) {
    for (const PathSpec& spec : target.paths) {
      std::string expanded = spec.templatePath;
      if (expanded == "~")
        expanded = home;
      else if (expanded.rfind("~/", 0) == 0)
        expanded = home + expanded.substr(1);
      std::string folded = foldedForComparison(expanded);
      if (!spec.pattern || spec.pattern->empty()) {
        roots.push_back(std::move(folded));
        continue;
      }
      Patterned entry{std::move(folded), {}};
      for (std::string_view part : pathComponents(*spec.pattern)) entry.components.push_back(lowercased(part));
      patterned.push_back(std::move(entry));
    }
  }
}

bool ReviewCatalogCoverage::covers(std::string_view path) const {
  const std::string folded = foldedForComparison(path);
  for (const std::string& root : roots)
    if (pathIsWithin(folded, root)) return true;
  for (const Patterned& entry : patterned) {
    if (!pathIsWithin(folded, entry.root) || folded.size() == entry.root.size()) continue;
    const std::string_view rest = std::string_view(folded).substr(entry.root == "/" ? 1 : entry.root.size() + 1);
    const std::vector<std::string_view> parts = pathComponents(rest);
    if (parts.size() < entry.components.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < entry.components.size() && matches; ++i)
      matches = globMatches(std::string(parts[i]), entry.components[i]);
    if (matches) return true;
  }
  return false;
}

}  // namespace bm
