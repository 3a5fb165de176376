#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/Date.h"

namespace bm {

// The last complete measurement of the home folder, kept in the preference
// "bm.home.lastMeasurement" so the storage bar can show the home folder
// before a scan of this run has finished.
struct HomeMeasurement {
  uint64_t homeFootprintBytes = 0;
  std::optional<uint64_t> applicationsBytes;
  Date measuredAt;
  std::optional<int64_t> scannedCount;
  bool operator==(const HomeMeasurement&) const = default;
};

// JSON object with "homeFootprintBytes", "applicationsBytes" (left out when
// none), "measuredAt" (seconds since 2001-01-01 UTC) and "scannedCount" (left
// out when none), in that order.
std::string encodeHomeMeasurement(const HomeMeasurement& measurement);
// Nothing when a required member is missing or any member has the wrong type.
std::optional<HomeMeasurement> decodeHomeMeasurement(const std::string& bytes);

}  // namespace bm
