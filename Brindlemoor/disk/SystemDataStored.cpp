#include "disk/SystemDataStored.h"

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace bm::SystemData {
namespace {

bool isUnsigned(const nlohmann::json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0);
}

std::optional<APFSVolumeUsage> decodeVolume(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  auto device = json.find("device");
  auto name = json.find("name");
  auto roles = json.find("roles");
  auto bytes = json.find("bytesInUse");
  if (device == json.end() || !device->is_string() || name == json.end() || !name->is_string() || roles == json.end() ||
      !roles->is_array() || bytes == json.end() || !isUnsigned(*bytes))
    return std::nullopt;
  APFSVolumeUsage volume;
  volume.device = device->get<std::string>();
  volume.name = name->get<std::string>();
  for (const nlohmann::json& role : *roles) {
    if (!role.is_string()) return std::nullopt;
    volume.roles.push_back(role.get<std::string>());
  }
  volume.bytesInUse = bytes->get<uint64_t>();
  return volume;
}

}  // namespace

std::string encodeMeasurement(const SystemDataMeasurement& measurement) {
  nlohmann::ordered_json json;
  json["locations"] = nlohmann::ordered_json::object();
  for (const auto& [kind, bytes] : measurement.locations) json["locations"][std::string(rawValue(kind))] = bytes;
  if (measurement.applicationsBytes) json["applicationsBytes"] = *measurement.applicationsBytes;
  json["appleIntelligenceUnreadable"] = measurement.appleIntelligenceUnreadable;
  json["otherAccounts"] = measurement.otherAccounts;
  json["complete"] = measurement.complete;
  json["measuredAt"] = measurement.measuredAt.secondsSince1970 - kSecondsFrom1970To2001;
  if (measurement.volumes) {
    json["volumes"] = nlohmann::ordered_json::array();
    for (const APFSVolumeUsage& volume : *measurement.volumes)
      json["volumes"].push_back(nlohmann::ordered_json{{"device", volume.device},
                                                       {"name", volume.name},
                                                       {"roles", volume.roles},
                                                       {"bytesInUse", volume.bytesInUse}});
  }
  return json.dump();
}

std::optional<SystemDataMeasurement> decodeMeasurement(const std::string& bytes) {
  const std::optional<nlohmann::json> parsed = parseBoundedJson(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& json = *parsed;
  auto locations = json.find("locations");
  auto unreadable = json.find("appleIntelligenceUnreadable");
  auto accounts = json.find("otherAccounts");
  auto complete = json.find("complete");
  auto measuredAt = json.find("measuredAt");
  if (locations == json.end() || !locations->is_object() || unreadable == json.end() || !unreadable->is_boolean() ||
      accounts == json.end() || !accounts->is_number_integer() || complete == json.end() || !complete->is_boolean() ||
      measuredAt == json.end() || !measuredAt->is_number())
    return std::nullopt;
  SystemDataMeasurement measurement;
  for (const auto& [key, value] : locations->items()) {
    const std::optional<SystemDataPart::Kind> kind = parseSystemDataPartKind(key);
    if (!kind || !isUnsigned(value)) return std::nullopt;
    measurement.locations[*kind] = value.get<uint64_t>();
  }
  if (auto applications = json.find("applicationsBytes"); applications != json.end() && !applications->is_null()) {
    if (!isUnsigned(*applications)) return std::nullopt;
    measurement.applicationsBytes = applications->get<uint64_t>();
  }
  measurement.appleIntelligenceUnreadable = unreadable->get<bool>();
  measurement.otherAccounts = accounts->get<int64_t>();
  measurement.complete = complete->get<bool>();
  measurement.measuredAt = Date::fromSeconds(measuredAt->get<double>() + kSecondsFrom1970To2001);
  if (auto volumes = json.find("volumes"); volumes != json.end() && !volumes->is_null()) {
    if (!volumes->is_array()) return std::nullopt;
    measurement.volumes.emplace();
    for (const nlohmann::json& item : *volumes) {
      std::optional<APFSVolumeUsage> volume = decodeVolume(item);
      if (!volume) return std::nullopt;
      measurement.volumes->push_back(std::move(*volume));
    }
  }
  return measurement;
}

}  // namespace bm::SystemData
