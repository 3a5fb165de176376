#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace bm {

// Which part of the file system a review walk covers: its roots, include and
// exclude rules on path prefixes, folder names never entered, and folders
// whose hidden children are left out. Immutable once made; classify is pure
// and called concurrently by every worker.
struct ReviewScope {
  struct Rule {
    std::string path;  // absolute; a "*" component stands for any one name
    bool include = false;
    bool operator==(const Rule&) const = default;
  };

  struct FoldedRule {
    std::string path;
    bool include = false;
    bool operator==(const FoldedRule&) const = default;
  };

  // outside: neither entered nor taken from. inside: entered, its files may
  // become candidates. passThrough: excluded, but an included folder lies
  // below it, so it is entered only to reach that folder.
  enum class Placement { outside, inside, passThrough };

  std::vector<std::string> roots;
  std::vector<Rule> rules;
  std::unordered_set<std::string> skippedNames;  // exact, case-sensitive
  std::vector<std::string> hiddenChildrenSkipped;
  std::vector<FoldedRule> folded;                       // rules with folded paths, same order
  std::unordered_set<std::string> foldedHiddenParents;  // folded hiddenChildrenSkipped

  ReviewScope(std::vector<std::string> roots, std::vector<Rule> rules, std::unordered_set<std::string> skippedNames,
              std::vector<std::string> hiddenChildrenSkipped);

  Placement classify(std::string_view path) const;

  // The home folder with its hidden children (the Trash among them) left
  // out.
  static ReviewScope home(const std::string& homePath);

  // node_modules, .venv, site-packages, .build.
  static const std::unordered_set<std::string>& defaultSkippedNames();

  bool operator==(const ReviewScope&) const = default;
};

}  // namespace bm
