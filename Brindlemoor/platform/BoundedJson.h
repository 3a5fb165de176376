#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace bm {

// No JSON of ours nests anywhere near this deep.
inline constexpr int kJsonNestingLimit = 256;

// Whether arrays and objects in `text` nest deeper than `limit`; a linear
// scan that allocates nothing (brackets inside strings do not count).
bool jsonNestsDeeperThan(std::string_view text, int limit);

// Parses JSON read from disk: text nested deeper than `limit` is refused
// before any value is built (a parser given it would take memory and stack
// without bound). Nothing, and the reason in `why`, when it is not JSON or
// too deep.
std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::string* why = nullptr,
                                               int limit = kJsonNestingLimit);

}  // namespace bm
