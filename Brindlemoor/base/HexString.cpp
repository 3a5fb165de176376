/*
 * Writes each byte as two digits, the high half first: 0xa5 gives "a5".
 */
#include "base/HexString.h"

namespace bm {

std::string hexString(std::span<const uint8_t> digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

}  // namespace bm
