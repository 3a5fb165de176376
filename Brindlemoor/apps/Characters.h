#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bm {

// One user-perceived character (a grapheme cluster) of a UTF-8 text, with
// the Unicode properties of its first scalar.
struct Character {
  std::string text;
  bool letter = false;
  bool number = false;
  bool uppercase = false;
  bool lowercase = false;
};

// The characters of `text` in order; invalid UTF-8 bytes become U+FFFD.
std::vector<Character> userCharacters(std::string_view text);

// Full upper-case mapping with the root locale.
std::string uppercased(std::string_view text);

// Trims white space and line breaks (Unicode's) from both ends.
std::string trimmedWhitespace(std::string_view text);

}  // namespace bm
