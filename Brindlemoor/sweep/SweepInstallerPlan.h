#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// The installers already used that one planning run offers, as the Sweep
// shows and counts them. The installer service keeps its own plan in
// `source` and gets the whole value back for the move.
struct SweepInstallerPlan {
  struct Item {
    std::string path;
    std::string fileName;
    uint64_t physicalBytes = 0;
    std::string appName;                        // the matched app's name in its folder
    std::optional<std::string> appDisplayName;  // its display name, when known
    bool operator==(const Item&) const = default;
  };

  std::vector<Item> items;
  size_t refusedCount = 0;
  uint64_t totalBytes = 0;
  std::string planNonce;
  std::vector<std::string> warnings;
  std::shared_ptr<const void> source;

  bool operator==(const SweepInstallerPlan&) const = default;
};

}  // namespace bm
