#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace bm {

// Property lists (XML or binary) as JSON: dictionaries become objects,
// arrays arrays, strings, numbers and Booleans themselves, dates ISO 8601
// text in UTC ("2024-05-01T10:00:00Z"), data base64 text.

// Throws std::runtime_error ("not a property list") when `bytes` is neither.
nlohmann::json parsePropertyList(std::string_view bytes);

// Throws std::runtime_error ("Reading <path>: <reason>").
nlohmann::json readPropertyList(const std::string& path);

}  // namespace bm
