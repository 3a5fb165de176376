/*
 * Text helpers over ICU. Trimming walks the UTF-8 bytes directly, while splitting into characters
 * and upper-casing go through a UTF-16 copy and back. The results own their text and do not refer
 * to the caller's.
 */
#include "apps/Characters.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "platform/CharacterBreaks.h"

namespace bm {
namespace {

bool isWhitespaceOrNewline(UChar32 c) {
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  const int8_t type = u_charType(c);
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

}  // namespace

std::string trimmedWhitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !isWhitespaceOrNewline(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !isWhitespaceOrNewline(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

std::vector<Character> userCharacters(std::string_view text) {
  std::vector<Character> characters;
  if (text.empty()) return characters;
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Without a break iterator the result is empty, just as for an empty text.
  icu::BreakIterator* breaks = characterBreaks();
  if (breaks == nullptr) return characters;
  breaks->setText(unicode);
  int32_t start = breaks->first();
  // Each boundary closes the character begun at the one before. An "e" followed by a combining
  // accent has the boundaries 0 and 2 and so gives one character.
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    Character character;
    unicode.tempSubStringBetween(start, end).toUTF8String(character.text);
    // Offsets count UTF-16 units; char32At joins a surrogate pair into one code point.
    const UChar32 first = unicode.char32At(start);
    character.letter = u_isalpha(first);
    // Wider than decimal digits: "½" and "²" count as numbers too.
    character.number = u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    character.uppercase = u_isUUppercase(first);
    character.lowercase = u_isULowercase(first);
    characters.push_back(std::move(character));
  }
  return characters;
}

std::string uppercased(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  // Full mapping can lengthen the text ("ß" becomes "SS"), and the root locale keeps the result
  // independent of the user's language.
  unicode.toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace bm
