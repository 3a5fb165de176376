#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Target.h"

namespace bm {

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

  // Every path spec of every target, enabled or not; exclusions unused.
  explicit ReviewCatalogCoverage(const std::vector<Target>& targets);

  bool covers(std::string_view path) const;
};

}  // namespace bm
