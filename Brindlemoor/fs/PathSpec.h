#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bm {

// Where a catalogue target's files are: a template path and an optional glob
// below it, which root resolution turns into the entries on disk now.
struct PathSpec {
  std::optional<std::string> id;
  std::optional<std::string> name;
  std::optional<std::string> app;      // id of the owning target's AppGroup
  std::string templatePath;            // "~/..." or, for a custom target, the user's path
  std::optional<std::string> pattern;  // glob relative to the root; absent: the root itself
  std::vector<std::string> exclude;
  bool enabled = true;
  bool operator==(const PathSpec&) const = default;
};

}  // namespace bm
