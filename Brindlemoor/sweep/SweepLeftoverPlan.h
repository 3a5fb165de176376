#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bm {

// The leftovers of one removed app, as the Sweep's leftovers tile keeps
// them. The Sweep never moves them; the Apps page does.
struct SweepLeftoverGroup {
  std::string appId;  // as found in the leftover's location
  size_t entryCount = 0;
  uint64_t bytes = 0;
  // Some item was matched by a name the app was recorded under, not its ID.
  bool byRecordedName = false;
  bool operator==(const SweepLeftoverGroup&) const = default;
};

// What the planner of leftovers of removed apps found for a Sweep.
struct SweepLeftoverPlan {
  std::vector<SweepLeftoverGroup> groups;
  uint64_t totalBytes = 0;
  std::vector<std::string> warnings;
  bool operator==(const SweepLeftoverPlan&) const = default;
};

}  // namespace bm
