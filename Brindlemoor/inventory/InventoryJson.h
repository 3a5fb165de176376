#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Uuid.h"
#include "inventory/InventoryJsonError.h"
#include "platform/Date.h"

// Strict readers of the inventory's JSON records. nlohmann converts loosely
// (-1 and 1.5 read as unsigned counts), so each value's JSON type is checked
// first; every refusal is an InventoryJsonError naming the key.
namespace bm::inventory_json {

// The object itself; wrongType when the value is no object.
const nlohmann::json& object(const nlohmann::json& value, std::string_view what);
// A key's value: missingKey when it is absent or null.
const nlohmann::json& required(const nlohmann::json& object, const char* key);
// A key's value, or nullptr when it is absent or null.
const nlohmann::json* optional(const nlohmann::json& object, const char* key);

uint64_t unsignedInteger(const nlohmann::json& value, const char* key);
int64_t signedInteger(const nlohmann::json& value, const char* key);
std::string string(const nlohmann::json& value, const char* key);
bool boolean(const nlohmann::json& value, const char* key);
Uuid uuid(const nlohmann::json& value, const char* key);
// Dates are seconds since 2001-01-01 00:00:00 UTC, any JSON number.
Date date(const nlohmann::json& value, const char* key);
double dateNumber(Date date);

// A raw value of an enumeration: a string that `parse` accepts.
template <typename Parse>
auto enumeration(const nlohmann::json& value, const char* key, Parse parse) {
  auto parsed = parse(string(value, key));
  if (!parsed)
    throw InventoryJsonError(InventoryJsonError::Kind::invalidValue,
                             std::string("Not a known value for \"") + key + "\"");
  return *parsed;
}

}  // namespace bm::inventory_json
