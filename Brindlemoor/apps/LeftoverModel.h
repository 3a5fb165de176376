#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fs/CleanError.h"

namespace bm {

// What an app keeps outside its bundle, and what a leftover scan and clean
// report. Plain in-memory values.

// Which values of an app fill a location's "{match}": its identifier, its
// name values, or a snap's name.
enum class MatchStrategy { appId, appName, snapName };

enum class LeftoverCategory { appData, cache, preferences, container, state, logs, system };

struct LeftoverLocation {
  std::string id;            // "config"; per-app rules skip locations by it
  std::string label;         // "Settings"
  std::string templatePath;  // "~/..." holding "{match}" once; may hold glob characters
  std::vector<MatchStrategy> matchBy;
  LeftoverCategory category = LeftoverCategory::appData;
  bool operator==(const LeftoverLocation&) const = default;
};

struct Leftover {
  std::string locationId;  // or "extra"
  std::string label;       // an extra path's label ends in " (read-only)"
  std::string path;
  uint64_t bytes = 0;
  LeftoverCategory category = LeftoverCategory::appData;
  bool selected = false;
  // "device:inode" of the object that was measured, so a move compares the
  // object whose size was shown; absent when none was measured.
  std::optional<std::string> identityToken = std::nullopt;
  // Shown for its size and never moved: what a package or a snap keeps, or
  // a folder another installed app's name also matches.
  bool readOnly = false;
  std::optional<std::string> sharedWith = std::nullopt;  // that other app's name
  bool isFolder = false;                                 // what goes with it is inside it
  bool operator==(const Leftover&) const = default;
};

struct LeftoverScanResult {
  std::string appId;
  std::string appName;
  std::vector<Leftover> leftovers;  // locations in table order, then extra paths
  uint64_t totalBytes = 0;
  std::vector<std::string> warnings;
  uint64_t durationMs = 0;
  bool operator==(const LeftoverScanResult&) const = default;
};

struct LeftoverCleanResult {
  uint64_t bytesRemoved = 0;
  uint64_t itemsRemoved = 0;
  std::vector<CleanError> errors;
  uint64_t durationMs = 0;
  bool operator==(const LeftoverCleanResult&) const = default;
};

}  // namespace bm
