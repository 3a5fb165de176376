#pragma once

#include <optional>
#include <string>

#include "disk/SystemDataMeasurement.h"

namespace bm::SystemData {

// A measurement as the app keeps it between launches: a JSON object with
// "locations" (kind's raw value to bytes), "otherAccounts", "complete",
// "measuredAt" (seconds since 2001-01-01 UTC) and, when known,
// "applicationsBytes", "systemInHomeBytes" (when above 0) and "systemName".
// Other members are ignored.
std::string encodeMeasurement(const SystemDataMeasurement& measurement);
// Nothing when a member is missing or of the wrong type, or a kind is unknown.
std::optional<SystemDataMeasurement> decodeMeasurement(const std::string& bytes);

}  // namespace bm::SystemData
