#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Target.h"
#include "scan/Finding.h"

namespace bm {

class PathPolicy;

// Which catalogue target claims the location that holds a path: one entry
// per path spec of the catalogue, longest location first. A spec with a
// pattern claims only what its pattern selects below its template
// ("~/.config/google-chrome" with "*/GPUCache" claims each profile's
// GPUCache, not the profile).
struct CatalogIndex {
  struct Entry {
    std::string prefix;  // absolute path
    std::string targetId;
    std::string title;
    RiskLevel risk = RiskLevel::safe;
    ComesBack comesBack = ComesBack::goneForGood;
    std::string narration;             // the target's narration, else its subtitle
    std::vector<std::string> pattern;  // glob components below the prefix, each matching one component
    std::string app;                   // the name of the app the path belongs to, else empty
    bool operator==(const Entry&) const = default;
  };

  // By the length in UTF-8 bytes of prefix and pattern together, longest
  // first; stable.
  std::vector<Entry> entries;

  // Every path spec of every target yields an entry, its template a place of
  // the home of `paths`; nothing is filtered (disabled targets included; a
  // wildcard in a template is literal text).
  static CatalogIndex build(const PathPolicy& paths, const std::vector<Target>& targets);

  // The first entry whose prefix holds `path` (equal to it or below it at a
  // "/") and, with a pattern, whose components below the prefix begin with
  // components the pattern's match; nullptr when none does. The pointer lives as long as
  // the index.
  const Entry* lookup(std::string_view path) const;

  // What the catalogue knows strictly inside `folder`: the title of the
  // nearest such place and the app all of them belong to (empty when they
  // name none or several); none when nothing lies inside.
  std::optional<KnownInside> inside(std::string_view folder) const;

  bool operator==(const CatalogIndex&) const = default;
};

}  // namespace bm
