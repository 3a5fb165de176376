#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace bm {

// `value` as compact JSON text: keys in ascending order, "/" unescaped, text
// that is not UTF-8 written with U+FFFD in place of its stray bytes.
std::string compactJson(const nlohmann::json& value);

}  // namespace bm
