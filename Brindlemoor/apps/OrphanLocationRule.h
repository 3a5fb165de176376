#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "apps/LeftoverModel.h"

namespace bm {

class PathPolicy;

// One leftover location as a folder to list, and the form in which names
// there carry an app ID.
struct OrphanLocationRule {
  struct NameForm {
    enum class Kind { suffix, bare };
    Kind kind = Kind::bare;
    std::string suffix;  // folded; for `suffix` only
    bool operator==(const NameForm&) const = default;
  };

  LeftoverLocation location;
  std::string directory;  // the template's folder part, expanded by the home's path policy
  NameForm form;

  // The rule of a location matched by app ID whose template is
  // "~/<folder>/{match}<rest>" with a plain folder part and a rest that is
  // empty or free of glob characters; nothing otherwise.
  static std::optional<OrphanLocationRule> fromLocation(const LeftoverLocation& location, const PathPolicy& paths);

  // The candidate identifier a name in the rule's folder carries, letters
  // as they are; nothing unless it is a plausible app ID.
  std::optional<std::string> identifierFromName(std::string_view name) const;

  bool operator==(const OrphanLocationRule&) const = default;
};

}  // namespace bm
