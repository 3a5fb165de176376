#include "apps/Characters.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "platform/CharacterBreaks.h"

namespace bm {

std::vector<Character> userCharacters(std::string_view text) {
  std::vector<Character> characters;
  if (text.empty()) return characters;
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::BreakIterator* breaks = characterBreaks();
  if (breaks == nullptr) return characters;
  breaks->setText(unicode);
  int32_t start = breaks->first();
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    Character character;
    unicode.tempSubStringBetween(start, end).toUTF8String(character.text);
    const UChar32 first = unicode.char32At(start);
    character.letter = u_isalpha(first);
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
  unicode.toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

}  // namespace bm
