#include "inventory/InventoryJson.h"

#include <limits>

namespace bm::inventory_json {
namespace {

[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw InventoryJsonError(InventoryJsonError::Kind::wrongType, std::string("\"") + key + "\" is not " + expected);
}

}  // namespace

const nlohmann::json& object(const nlohmann::json& value, std::string_view what) {
  if (!value.is_object())
    throw InventoryJsonError(InventoryJsonError::Kind::wrongType, std::string(what) + " is not a JSON object");
  return value;
}

const nlohmann::json& required(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = optional(object, key);
  if (value == nullptr)
    throw InventoryJsonError(InventoryJsonError::Kind::missingKey, std::string("Missing \"") + key + "\"");
  return *value;
}

const nlohmann::json* optional(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

uint64_t unsignedInteger(const nlohmann::json& value, const char* key) {
  if (!value.is_number_unsigned()) wrongType(key, "an unsigned integer");
  return value.get<uint64_t>();
}

int64_t signedInteger(const nlohmann::json& value, const char* key) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) wrongType(key, "a 64-bit integer");
    return static_cast<int64_t>(number);
  }
  if (!value.is_number_integer()) wrongType(key, "an integer");
  return value.get<int64_t>();
}

std::string string(const nlohmann::json& value, const char* key) {
  if (!value.is_string()) wrongType(key, "a string");
  return value.get<std::string>();
}

bool boolean(const nlohmann::json& value, const char* key) {
  if (!value.is_boolean()) wrongType(key, "true or false");
  return value.get<bool>();
}

Uuid uuid(const nlohmann::json& value, const char* key) {
  const std::optional<Uuid> parsed = Uuid::parse(string(value, key));
  if (!parsed)
    throw InventoryJsonError(InventoryJsonError::Kind::invalidValue, std::string("\"") + key + "\" is not a UUID");
  return *parsed;
}

Date date(const nlohmann::json& value, const char* key) {
  if (!value.is_number()) wrongType(key, "a number");
  return Date{value.get<double>() + kSecondsFrom1970To2001};
}

double dateNumber(Date date) {
  return date.secondsSince1970 - kSecondsFrom1970To2001;
}

}  // namespace bm::inventory_json
