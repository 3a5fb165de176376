#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cleanup/Target.h"

namespace bm {

class PathPolicy;

// The cleanup catalogue's locations in a form that answers, without touching
// the disk, whether the catalogue covers a path (so the large-and-old review
// does not offer what the Sweep handles). Paths are compared folded.
struct ReviewCatalogCoverage {
  struct Patterned {
    std::string root;                     // folded
    std::vector<std::string> components;  // lower-case globs of the parts that follow the root
    bool operator==(const Patterned&) const = default;
  };

  std::vector<std::string> roots;  // folded; everything at or below is covered
  std::vector<Patterned> patterned;

  // Every path spec of every target, enabled or not, a catalogue template of
  // the home of `paths`; exclusions unused.
  ReviewCatalogCoverage(const std::vector<Target>& targets, const PathPolicy& paths);

  bool covers(std::string_view path) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  // The same lists by root, so asking looks up each folder above the path
  // instead of comparing with every entry.
  std::unordered_set<std::string, Hash, std::equal_to<>> rootSet_;
  std::unordered_map<std::string, std::vector<size_t>, Hash, std::equal_to<>> patternedByRoot_;
};

}  // namespace bm
