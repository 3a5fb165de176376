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

// The Sweep tile that shows a target.
enum class SweepShelf { developer, appCaches, redownloads };

// How what a target holds comes back once it is gone.
enum class ComesBack { rebuildsHere, downloadsAgain, goneForGood };

// The group of the caches page that lists a target.
enum class CacheFamily { browsers, messaging, developer, media, system, other };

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
  // Declared by each row, never guessed from its words: the tile (none keeps
  // the target out of every Sweep), how it comes back and its page group.
  std::optional<SweepShelf> shelf;
  ComesBack comesBack = ComesBack::goneForGood;
  CacheFamily family = CacheFamily::other;

  // It comes back by itself on this machine.
  bool rebuildsItself() const { return comesBack == ComesBack::rebuildsHere; }
  // Clearing it costs a re-download once.
  bool isFeltOnce() const { return comesBack == ComesBack::downloadsAgain; }
  bool operator==(const Target&) const = default;
};

// Largest estimatedBytes first; equal sizes keep their order.
void sortTargetsLargestFirst(std::vector<Target>& targets);

}  // namespace bm
