#pragma once

#include <cstdint>
#include <string>

namespace bm {

// Counts as the user reads them.
namespace numberText {

// "12,345": "," between groups of three whatever the locale, so a count
// never reads as a decimal.
std::string grouped(int64_t count);

// The short compact form of the user's locale: "12K" in English, "1.2M".
std::string compact(int64_t count);

}  // namespace numberText

}  // namespace bm
