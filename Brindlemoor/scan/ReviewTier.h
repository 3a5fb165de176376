#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fs/ParallelWalk.h"

namespace bm {

// The review walk's shared operations and name tables.
struct ReviewTier {
  ReviewTier() = delete;

  // Now (uptime nanoseconds) plus `seconds`; negative and NaN count as 0.
  static uint64_t deadlineAfter(double seconds, const UptimeClock& clock = systemUptimeClock());

  // Whether a file or folder name marks secrets, as the protected places'
  // judge tells it (a whole name or word, never a part of one).
  static bool isSensitiveName(std::string_view name);

  // The lower-case extensions that make a folder a package: "appdir".
  static const std::unordered_set<std::string>& packageExtensions();
  // Whether a folder of this name is a package: it has a "." after its first
  // character and the text after its last ".", lower-cased, is a package
  // extension.
  static bool isPackageName(std::string_view name);

  // The user's own folders of the protected places, lower-cased.
  static const std::unordered_set<std::string>& userFolderNames();
};

}  // namespace bm
