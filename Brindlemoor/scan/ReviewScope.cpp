/*
 * Tells a walk whether a path is entered, passed through or left alone. The constructor folds the
 * rules and hidden-children parents once, so classify folds only the path it is asked about and
 * compares folded text throughout.
 */
#include "scan/ReviewScope.h"

#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {

ReviewScope::ReviewScope(std::vector<std::string> roots_, std::vector<Rule> rules_,
                         std::unordered_set<std::string> skippedNames_, std::vector<std::string> hiddenChildrenSkipped_)
    : roots(std::move(roots_)),
      rules(std::move(rules_)),
      skippedNames(std::move(skippedNames_)),
      hiddenChildrenSkipped(std::move(hiddenChildrenSkipped_)) {
  folded.reserve(rules.size());
  for (const Rule& rule : rules) folded.push_back(FoldedRule{foldedForComparison(rule.path), rule.include});
  for (const std::string& parent : hiddenChildrenSkipped) foldedHiddenParents.insert(foldedForComparison(parent));
}

ReviewScope::Placement ReviewScope::classify(std::string_view path) const {
  const std::string p = foldedForComparison(path);

  if (!foldedHiddenParents.empty()) {
    size_t slash = p.rfind('/');
    // For "/home/.x" the parent is "/home"; if that is listed, the answer falls before the rules
    // are read, so an include rule cannot bring the entry back.
    if (slash != std::string::npos && slash + 1 < p.size() && p[slash + 1] == '.') {
      std::string parent = slash == 0 ? std::string("/") : p.substr(0, slash);
      if (foldedHiddenParents.count(parent)) return Placement::outside;
    }
  }

  const FoldedRule* best = nullptr;
  bool includeBelow = false;
  for (const FoldedRule& rule : folded) {
    if (pathIsWithinPattern(p, rule.path)) {
      // The longest matching pattern wins whatever the rule order; at equal length the earlier
      // rule stays.
      if (!best || rule.path.size() > best->path.size()) best = &rule;
    } else if (rule.include && pathIsWithin(rule.path, p)) {
      includeBelow = true;
    }
  }
  if (!best || best->include) return Placement::inside;
  // With "/a" excluded and "/a/b" included, "/a" is passed through to reach "/a/b", while "/a/c"
  // is outside.
  return includeBelow ? Placement::passThrough : Placement::outside;
}

ReviewScope ReviewScope::home(const std::string& homePath) {
  // The hidden folders of the home (the Trash among them) stay out.
  return ReviewScope({homePath}, {}, defaultSkippedNames(), {homePath});
}

const std::unordered_set<std::string>& ReviewScope::defaultSkippedNames() {
  static const std::unordered_set<std::string> names{"node_modules", ".venv", "site-packages", ".build"};
  return names;
}

}  // namespace bm
