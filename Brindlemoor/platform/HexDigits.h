#pragma once

#include <string>
#include <string_view>

namespace bm {

// The value of one hexadecimal digit (either case), -1 for any other byte.
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with each "%HH" turned into its byte; a "%" not followed by two
// hexadecimal digits stays as it is.
std::string percentDecoded(std::string_view text);

}  // namespace bm
