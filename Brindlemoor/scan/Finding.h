#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cleanup/Target.h"

namespace bm {

enum class CatalogVerdict { catalogued, uncatalogued };

// A place the catalogue knows inside a folder: its title and the app it
// belongs to (empty when none is named).
struct KnownInside {
  std::string app;
  std::string title;
  bool operator==(const KnownInside&) const = default;
};

// One item of the ranked result of a home scan: a big file, or a folder with
// its measured total, matched against the cleanup catalogue.
struct Finding {
  std::string url;  // absolute path (a plain path, not a URL)
  uint64_t physicalBytes = 0;
  uint64_t logicalBytes = 0;
  uint64_t dev = 0;  // 0 for a folder
  uint64_t ino = 0;  // 0 for a folder
  bool isDir = false;
  CatalogVerdict verdict = CatalogVerdict::uncatalogued;
  std::optional<std::string> catalogTargetId;
  std::optional<std::string> catalogTitle;
  std::optional<RiskLevel> risk;
  std::optional<ComesBack> comesBack;  // as the catalogue target declares it
  bool isUserData = false;
  bool actionable = false;
  bool defaultSelected = false;
  std::optional<std::string> narration;
  std::optional<KnownInside> knownInside;  // a folder's, from the catalogue

  bool operator==(const Finding&) const = default;
};

}  // namespace bm
