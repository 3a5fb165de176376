/*
 * Measures, cuts, cleans and splits UTF-8 text by walking it with ICU. Counting and cutting share
 * one search for grapheme cluster boundaries, while the other helpers go code point by code point
 * and work with byte offsets, so slices fall between whole sequences. Ill-formed bytes arrive as a
 * negative code point, which each helper has to handle before asking ICU for its properties.
 * Functions that return a string_view point into the caller's text, which must outlive the result.
 */
#include "assistant/AssistantText.h"

#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "platform/CharacterBreaks.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// Calls `visit(codePoint, begin, end)` for each code point of valid UTF-8.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  while (at < length) {
    const int32_t begin = at;
    UChar32 c;
    // U8_NEXT moves `at` past the sequence it read and sets `c` negative for ill-formed bytes, so
    // the loop advances even on bad input.
    U8_NEXT(bytes, at, length, c);
    visit(c, static_cast<size_t>(begin), static_cast<size_t>(at));
  }
}

bool isLineBreak(UChar32 c) {
  return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Byte offset after `count` grapheme clusters, or the text's length when it
// has no more than that; `counted` gets how many it passed.
size_t offsetAfterCharacters(std::string_view text, size_t count, size_t* counted) {
  size_t seen = 0;
  size_t offset = text.size();
  const bool countedByIcu = withCharacterBreaks(text, [&](icu::BreakIterator& breaks) {
    int32_t boundary = breaks.first();
    // For "abc" and a count of 2, the boundary goes 0, 1, 2 and the offset is 2. A count of 0
    // stops at the first boundary, 0. If the text runs out first, `offset` keeps the full length.
    while (seen < count) {
      const int32_t next = breaks.next();
      if (next == icu::BreakIterator::DONE) break;
      boundary = next;
      ++seen;
    }
    if (seen == count) offset = static_cast<size_t>(boundary);
  });
  if (!countedByIcu) {
    // Without ICU's iterator, code points stand in for characters.
    seen = 0;
    offset = text.size();
    forEachCodePoint(text, [&](UChar32, size_t begin, size_t) {
      // An offset equal to the text's length means "not set yet", so only the first code point
      // after `count` others sets it.
      if (seen == count && offset == text.size()) offset = begin;
      if (seen < count) ++seen;
    });
  }
  if (counted != nullptr) *counted = seen;
  return offset;
}

// The text without the code points `drop` accepts at either end.
template <typename Drop>
std::string_view trimmedWhere(std::string_view text, Drop drop) {
  // `first` at the text's length marks that nothing has been kept yet. `last` moves to the end of
  // each kept code point, so dropped ones in the middle stay in the slice.
  size_t first = text.size();
  size_t last = 0;
  forEachCodePoint(text, [&](UChar32 c, size_t begin, size_t end) {
    if (drop(c)) return;
    if (first == text.size()) first = begin;
    last = end;
  });
  if (first == text.size()) return {};
  return text.substr(first, last - first);
}

}  // namespace

size_t characterCount(std::string_view text) {
  size_t counted = 0;
  // A cluster takes at least one byte, so a limit of size + 1 can't be reached and the whole text
  // is counted.
  offsetAfterCharacters(text, text.size() + 1, &counted);
  return counted;
}

std::string firstCharacters(std::string_view text, size_t count) {
  return std::string(text.substr(0, offsetAfterCharacters(text, count, nullptr)));
}

std::string shownText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](UChar32 c, size_t begin, size_t end) {
    if (c < 0) {
      out.append("\xEF\xBF\xBD");
    } else if (c == '\t' || isLineBreak(c)) {
      out.push_back(' ');
    } else if (u_charType(c) == U_CONTROL_CHAR || u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL)) {
      // dropped
    } else {
      out.append(text.substr(begin, end - begin));
    }
  });
  return out;
}

std::vector<std::string> nonEmptyLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  bool afterCarriageReturn = false;
  forEachCodePoint(text, [&](UChar32 c, size_t begin, size_t end) {
    const bool crlf = afterCarriageReturn && c == '\n';
    afterCarriageReturn = c == '\r';
    if (crlf) return;
    if (c >= 0 && isLineBreak(c)) {
      // A moved-from string has an unspecified value, so `current` is cleared before the next line
      // is collected.
      if (!current.empty()) lines.push_back(std::move(current));
      current.clear();
      return;
    }
    if (c < 0)
      current.append("\xEF\xBF\xBD");
    else
      current.append(text.substr(begin, end - begin));
  });
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

std::vector<std::string_view> whitespaceSeparated(std::string_view text) {
  std::vector<std::string_view> pieces;
  // npos means that no piece is open. A piece opens at the first non-space and closes at the next
  // space, or after the loop when the text ends inside it.
  size_t start = std::string_view::npos;
  forEachCodePoint(text, [&](UChar32 c, size_t begin, size_t) {
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && start != std::string_view::npos) {
      pieces.push_back(text.substr(start, begin - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = begin;
    }
  });
  if (start != std::string_view::npos) pieces.push_back(text.substr(start));
  return pieces;
}

std::string_view trimmedOfSpaces(std::string_view text) {
  return trimmedWhere(text, [](UChar32 c) { return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR); });
}

std::string_view trimmedOfWhitespace(std::string_view text) {
  return trimmedWhere(text, [](UChar32 c) { return c >= 0 && u_isUWhiteSpace(c); });
}

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
  // An empty needle is found in any text.
  return lowercased(text).find(lowercased(needle)) != std::string::npos;
}

}  // namespace bm
