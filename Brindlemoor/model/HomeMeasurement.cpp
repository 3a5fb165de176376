/*
 * Turns a home measurement into JSON text and back. Encoding leaves out absent optional sizes and
 * counts, and decoding takes their absence as none. Decoding checks each member's type before
 * reading it and gives up on the first mismatch, so a caller gets a whole measurement or nothing.
 */
#include "model/HomeMeasurement.h"

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace bm {
namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of the stored dates.

bool isUnsigned(const nlohmann::json& value) {
  // A non-negative number may be held as signed or unsigned, so both pass; -1 and 5.0 do not.
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
}

// An optional member: absent or null is none; any other non-matching value
// fails the whole read.
template <typename T, typename Test>
bool readOptional(const nlohmann::json& object, const char* key, Test test, std::optional<T>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return true;
  if (!test(*found)) return false;
  // Reached only after the type test, so a failed read leaves `out` as it was.
  out = found->get<T>();
  return true;
}

}  // namespace

std::string encodeHomeMeasurement(const HomeMeasurement& measurement) {
  nlohmann::ordered_json json;
  json["homeFootprintBytes"] = measurement.homeFootprintBytes;
  if (measurement.applicationsBytes) json["applicationsBytes"] = *measurement.applicationsBytes;
  // Shifted to the 2001 epoch: ten seconds past its start is stored as 10, and decoding adds the
  // same constant back.
  json["measuredAt"] = measurement.measuredAt.secondsSince1970 - kSecondsFrom1970To2001;
  if (measurement.scannedCount) json["scannedCount"] = *measurement.scannedCount;
  return json.dump();
}

std::optional<HomeMeasurement> decodeHomeMeasurement(const std::string& bytes) {
  const std::optional<nlohmann::json> parsed = parseBoundedJson(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& json = *parsed;
  auto footprint = json.find("homeFootprintBytes");
  auto measuredAt = json.find("measuredAt");
  if (footprint == json.end() || !isUnsigned(*footprint)) return std::nullopt;
  if (measuredAt == json.end() || !measuredAt->is_number()) return std::nullopt;
  HomeMeasurement measurement;
  measurement.homeFootprintBytes = footprint->get<uint64_t>();
  measurement.measuredAt = Date::fromSeconds(measuredAt->get<double>() + kSecondsFrom1970To2001);
  if (!readOptional<uint64_t>(json, "applicationsBytes", isUnsigned, measurement.applicationsBytes))
    return std::nullopt;
  // Unlike the byte sizes, the count may be negative here; fractions still fail.
  auto isInteger = [](const nlohmann::json& value) { return value.is_number_integer(); };
  if (!readOptional<int64_t>(json, "scannedCount", isInteger, measurement.scannedCount)) return std::nullopt;
  return measurement;
}

}  // namespace bm
