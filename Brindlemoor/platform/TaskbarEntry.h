#pragma once

#include <cstdint>
#include <optional>

namespace bm {

// The app's entry on the desktop's taskbar or dock, which shows the running
// work over the app's icon: a progress bar, a count, or nothing.
class TaskbarEntry {
 public:
  struct Badge {
    std::optional<double> progress;  // 0...1: a bar
    std::optional<int64_t> count;    // a number
    bool operator==(const Badge&) const = default;
  };

  virtual ~TaskbarEntry() = default;
  // Shows `badge` in place of what was shown; an empty one hides both.
  virtual void show(const Badge& badge) = 0;
};

}  // namespace bm
