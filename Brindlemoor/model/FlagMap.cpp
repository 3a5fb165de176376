/*
 * Converts flag maps to and from JSON text, strict when reading and lenient when writing.
 */
#include "model/FlagMap.h"

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"

namespace bm {

std::optional<FlagMap> decodeFlagMap(const std::string& bytes) {
  const std::optional<nlohmann::json> parsed = parseBoundedJson(bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& json = *parsed;
  FlagMap flags;
  for (const auto& [key, value] : json.items()) {
    // One value that isn't a Boolean rejects the whole map: {"a":true,"b":1} gives nothing, while
    // {} gives an empty map.
    if (!value.is_boolean()) return std::nullopt;
    flags[key] = value.get<bool>();
  }
  return flags;
}

std::string encodeFlagMap(const FlagMap& flags) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : flags) json[key] = value;
  // Key bytes that aren't valid UTF-8 become the replacement character; the default handler would
  // throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bm
