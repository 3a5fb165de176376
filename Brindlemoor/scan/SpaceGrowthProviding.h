#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bm {

// Where the space map reads folder growth from (the growth history). Asked
// on the main thread: hasWeekOfHistory first, growth only while it is true.
class SpaceGrowthProviding {
 public:
  virtual ~SpaceGrowthProviding() = default;

  // The history covers at least a week.
  virtual bool hasWeekOfHistory() const = 0;
  // The signed growth in bytes of the folder (or file) at an absolute path
  // over about a week; nothing when there is no figure for it.
  virtual std::optional<int64_t> growth(const std::string& path) const = 0;
};

}  // namespace bm
