/*
 * Scans JSON text for its nesting depth before handing it to nlohmann::json, turning parse
 * exceptions into an empty result.
 */
#include "platform/BoundedJson.h"

namespace bm {

bool jsonNestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With limit 2, "[[1]]" passes and "[[[" stops at its third bracket.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;  // unbalanced text fails to parse anyway
    }
  }
  return false;
}

std::optional<nlohmann::json> parseBoundedJson(std::string_view text, std::string* why, int limit) {
  if (jsonNestsDeeperThan(text, limit)) {
    if (why) *why = "nested deeper than " + std::to_string(limit) + " levels";
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    if (why) *why = error.what();
    return std::nullopt;
  }
}

}  // namespace bm
