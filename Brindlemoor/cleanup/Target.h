#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/PathSpec.h"

namespace bm {

// A cache target of the catalogue. None is stored: the catalogue is rebuilt
// from its definition each time it is asked for.

enum class RiskLevel { safe, disruptive };

// What clearing a target costs the user.
enum class RiskTier { rebuildsInstantly, largeRedownload, irreplaceable };

struct AppGroup {
  std::string id;
  std::string name;
  bool enabled = true;
  bool operator==(const AppGroup&) const = default;
};

struct Target {
  std::string id;
  std::string title;
  std::string subtitle;
  RiskLevel risk = RiskLevel::safe;
  bool requiresPermission = false;
  std::vector<AppGroup> apps;
  std::vector<PathSpec> paths;
  uint64_t estimatedBytes = 0;
  bool enabled = true;
  bool isCustom = false;
  std::optional<std::string> narration;
  std::optional<std::string> reclaimStrategy;
  std::optional<RiskTier> riskTier;

  // True for tier rebuildsInstantly, or no tier and a safe risk.
  bool rebuildsItself() const {
    if (riskTier) return *riskTier == RiskTier::rebuildsInstantly;
    return risk == RiskLevel::safe;
  }
  // True for tier largeRedownload, or no tier and a disruptive risk: clearing
  // it costs a re-download or a sign-out once.
  bool isFeltOnce() const {
    if (riskTier) return *riskTier == RiskTier::largeRedownload;
    return risk == RiskLevel::disruptive;
  }
  bool operator==(const Target&) const = default;
};

// Largest estimatedBytes first; equal sizes keep their order.
void sortTargetsLargestFirst(std::vector<Target>& targets);

}  // namespace bm
