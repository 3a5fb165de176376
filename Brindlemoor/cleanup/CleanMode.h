#pragma once

#include <string>

namespace bm {

// How the app was distributed: a Flatpak sees only the home folder and
// leaves out the desktop's own caches.
enum class DistributionMode { flatpak, direct };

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
