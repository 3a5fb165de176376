#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Target.h"

namespace bm {

// Which catalogue target claims the location that holds a path: one entry
// per path spec of the catalogue, longest prefix first.
struct CatalogIndex {
  struct Entry {
    std::string prefix;  // absolute path
    std::string targetId;
    std::string title;
    RiskLevel risk = RiskLevel::safe;
    std::string narration;  // the target's narration, else its subtitle
    bool operator==(const Entry&) const = default;
  };

  std::vector<Entry> entries;  // by prefix length in UTF-8 bytes, longest first; stable

  // Every path spec of every target yields an entry; nothing is filtered
  // (disabled targets and wildcards included: a wildcard is literal text).
  static CatalogIndex build(const std::vector<Target>& targets);

  // The entry whose prefix holds `path` (equal to it or below it at a "/"),
  // the longest first; nullptr when none does. The pointer lives as long as
  // the index.
  const Entry* lookup(std::string_view path) const;

  bool operator==(const CatalogIndex&) const = default;
};

}  // namespace bm
