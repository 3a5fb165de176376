#pragma once

#include <string>

namespace bm {

// How the app was distributed; the catalogue differs between the two.
enum class DistributionMode { appStore, direct };

enum class CleanMode { clean, deepClean };
inline constexpr CleanMode allCleanModes[] = {CleanMode::clean, CleanMode::deepClean};
inline int cleanModeId(CleanMode mode) {
  return mode == CleanMode::clean ? 0 : 1;
}

// The texts that describe one clean mode.
struct ModeMetadata {
  std::string description;
  std::string summary;
  std::string footerText;
  bool operator==(const ModeMetadata&) const = default;
};

}  // namespace bm
