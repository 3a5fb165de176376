#include "model/FlagMap.h"

#include <nlohmann/json.hpp>

namespace bm {

std::optional<FlagMap> decodeFlagMap(const std::string& bytes) {
  nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  FlagMap flags;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_boolean()) return std::nullopt;
    flags[key] = value.get<bool>();
  }
  return flags;
}

std::string encodeFlagMap(const FlagMap& flags) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : flags) json[key] = value;
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace bm
