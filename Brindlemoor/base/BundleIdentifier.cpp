/*
 * Checks an app ID's shape in one pass over its dot-separated parts, with ASCII tests of its own
 * that no locale can alter.
 */
#include "base/BundleIdentifier.h"

namespace bm {
namespace {

bool isLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool isPlausibleBundleIdentifier(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  // Unsigned, because a byte such as 0xC3 would be negative in a signed char and slip past this
  // test.
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  size_t parts = 0;
  size_t at = 0;
  while (true) {
    size_t dot = text.find('.', at);
    std::string_view part = text.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    if (part.empty() || part.size() > 63) return false;
    if (parts == 0) {
      if (part.size() < 2 || part.size() > 24) return false;
      for (char c : part)
        if (!isLetter(c)) return false;
    } else {
      if (!isLetter(part[0]) && !isDigit(part[0])) return false;
      for (char c : part)
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '_') return false;
    }
    ++parts;
    if (dot == std::string_view::npos) break;
    // After a trailing dot, as in "com.foo.", this equals the size, and the next part is empty and
    // refused.
    at = dot + 1;
  }
  return parts >= 3;
}

}  // namespace bm
