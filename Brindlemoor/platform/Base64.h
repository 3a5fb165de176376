#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bm {

// Standard base64 (RFC 4648, with padding).
std::string base64Encode(std::string_view bytes);
// Nothing when `text` is not valid base64. Whitespace is skipped (property
// lists wrap their data lines).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace bm
