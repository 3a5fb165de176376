#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// The value records shared by every part of cache cleaning. None is stored:
// the catalogue is rebuilt from its definition each time it is asked for.

enum class RiskLevel { safe, disruptive };

// What clearing a target costs the user.
enum class RiskTier { rebuildsInstantly, largeRedownload, irreplaceable };

enum class DistributionMode { appStore, direct };

enum class CleanMode { clean, deepClean };
inline constexpr CleanMode allCleanModes[] = {CleanMode::clean, CleanMode::deepClean};
inline int cleanModeId(CleanMode mode) {
  return mode == CleanMode::clean ? 0 : 1;
}

// The caches page's filter and step.
enum class RiskFilter { all, safeOnly };
inline constexpr RiskFilter allRiskFilters[] = {RiskFilter::all, RiskFilter::safeOnly};
enum class AppStep { idle, scanning, scanned, confirmDeep, cleaning, done };

struct AppGroup {
  std::string id;
  std::string name;
  bool enabled = true;
  bool operator==(const AppGroup&) const = default;
};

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
  bool operator==(const Target&) const = default;
};

struct ModeMetadata {
  std::string description;
  std::string summary;
  std::string footerText;
  bool operator==(const ModeMetadata&) const = default;
};

struct TargetSize {
  std::string targetId;
  uint64_t bytes = 0;
  bool operator==(const TargetSize&) const = default;
};

struct PathSize {
  std::string targetId;
  std::string pathId;
  uint64_t bytes = 0;
  std::string id() const { return targetId + "/" + pathId; }
  bool operator==(const PathSize&) const = default;
};

struct ScanResult {
  uint64_t totalBytes = 0;
  std::vector<TargetSize> perTargetBytes;
  std::vector<PathSize> perPathBytes;
  std::vector<std::string> warnings;
  uint64_t durationMs = 0;
  uint64_t itemCount = 0;
  bool operator==(const ScanResult&) const = default;
};

struct CleanError {
  std::string path;
  std::string message;
  bool operator==(const CleanError&) const = default;
};

struct CleanResult {
  uint64_t bytesRemoved = 0;
  uint64_t filesRemoved = 0;
  std::vector<CleanError> errors;
  std::optional<std::string> logPath;
  uint64_t durationMs = 0;
  uint64_t freeableBytes = 0;  // never more than bytesRemoved
  bool operator==(const CleanResult&) const = default;
};

enum class Phase { scanning, cleaning, scanningLeftovers, cleaningLeftovers };

struct ProgressEvent {
  Phase phase = Phase::scanning;
  double fraction = 0;  // 0...1; NaN never equals anything
  std::optional<std::string> currentTarget;
  std::string message;
  uint64_t bytesProcessed = 0;
  uint64_t itemsProcessed = 0;
  bool operator==(const ProgressEvent&) const = default;
};

// Saturating byte arithmetic: totals never wrap.
inline uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  uint64_t sum = a + b;
  return sum < a ? UINT64_MAX : sum;
}

}  // namespace bm
