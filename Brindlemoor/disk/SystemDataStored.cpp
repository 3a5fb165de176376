#include "disk/SystemDataStored.h"

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace bm::SystemData {
namespace {

bool isUnsigned(const nlohmann::json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
}

// A member a later version added: false when it is there but not a count;
// `into` holds it when it is there.
bool readAddedCount(const nlohmann::json& json, const char* key, std::optional<uint64_t>& into) {
  const auto found = json.find(key);
  if (found == json.end()) return true;
  if (!isUnsigned(*found)) return false;
  into = found->get<uint64_t>();
  return true;
}

}  // namespace

std::string encodeMeasurement(const SystemDataMeasurement& measurement) {
  nlohmann::ordered_json json;
  json["locations"] = nlohmann::ordered_json::object();
  for (const auto& [kind, bytes] : measurement.locations) json["locations"][std::string(rawValue(kind))] = bytes;
  if (measurement.applicationsBytes) json["applicationsBytes"] = *measurement.applicationsBytes;
  if (measurement.systemInHomeBytes > 0) json["systemInHomeBytes"] = measurement.systemInHomeBytes;
  json["otherAccounts"] = measurement.otherAccounts;
  if (!measurement.systemName.empty()) json["systemName"] = measurement.systemName;
  json["complete"] = measurement.complete;
  json["measuredAt"] = measurement.measuredAt.secondsSince1970 - kSecondsFrom1970To2001;
  return json.dump();
}

std::optional<SystemDataMeasurement> decodeMeasurement(const std::string& bytes) {
  const std::optional<nlohmann::json> parsed = parseBoundedJson(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& json = *parsed;
  auto locations = json.find("locations");
  auto accounts = json.find("otherAccounts");
  auto complete = json.find("complete");
  auto measuredAt = json.find("measuredAt");
  if (locations == json.end() || !locations->is_object() || accounts == json.end() || !accounts->is_number_integer() ||
      complete == json.end() || !complete->is_boolean() || measuredAt == json.end() || !measuredAt->is_number())
    return std::nullopt;
  SystemDataMeasurement measurement;
  for (const auto& [key, value] : locations->items()) {
    const std::optional<SystemDataPart::Kind> kind = parseSystemDataPartKind(key);
    if (!kind || !isUnsigned(value)) return std::nullopt;
    measurement.locations[*kind] = value.get<uint64_t>();
  }
  // Kept since the apps are measured with the places; an older record has
  // none, and its places still hold the apps. Kept since a swap file in the
  // home folder is measured with them; an older record's places hold none.
  std::optional<uint64_t> inHome;
  if (!readAddedCount(json, "applicationsBytes", measurement.applicationsBytes) ||
      !readAddedCount(json, "systemInHomeBytes", inHome))
    return std::nullopt;
  measurement.systemInHomeBytes = inHome.value_or(0);
  measurement.otherAccounts = accounts->get<int64_t>();
  // Kept since the system itself is named; an older record has none.
  if (auto name = json.find("systemName"); name != json.end() && name->is_string())
    measurement.systemName = name->get<std::string>();
  measurement.complete = complete->get<bool>();
  measurement.measuredAt = Date::fromSeconds(measuredAt->get<double>() + kSecondsFrom1970To2001);
  return measurement;
}

}  // namespace bm::SystemData
