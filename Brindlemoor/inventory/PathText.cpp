/*
 * Compares, orders and hashes text by its composed form, and decides which slashes really separate
 * path components. ASCII input skips composition. The separator test goes from cheap to costly:
 * neighbouring bytes first, then character properties, and the ICU break iterator only when a
 * neighbour might join the slash.
 */
#include "inventory/PathText.h"

#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <functional>
#include <memory>

#include "platform/CharacterBreaks.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

bool isAscii(std::string_view text) {
  return !containsNonASCII(text);
}

// Both sides of the byte at `at` are grapheme boundaries of `text`.
bool standsAlone(std::string_view text, size_t at) {
  bool alone = true;
  withCharacterBreaks(text, [&](icu::BreakIterator& breaks) {
    alone = breaks.isBoundary(static_cast<int32_t>(at)) && breaks.isBoundary(static_cast<int32_t>(at + 1));
  });
  return alone;
}

int32_t graphemeBreakOf(UChar32 c) {
  // The U8 macros give a negative code point for ill-formed bytes; such a neighbour counts as
  // joining nothing.
  return c < 0 ? U_GCB_OTHER : u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// By the grapheme rules only a Prepend before a "/" or an Extend, ZWJ or
// SpacingMark after it joins it to a neighbour; anything else leaves it a
// character of its own without asking the break iterator.
bool neighboursMayJoin(std::string_view text, size_t at) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  const auto slash = static_cast<int32_t>(at);
  if (slash > 0) {
    // U8_PREV moves its index back, so it works on a copy.
    int32_t before = slash;
    UChar32 c;
    U8_PREV(bytes, 0, before, c);
    if (graphemeBreakOf(c) == U_GCB_PREPEND) return true;
  }
  if (slash + 1 < length) {
    int32_t after = slash + 1;
    UChar32 c;
    U8_NEXT(bytes, after, length, c);
    const int32_t kind = graphemeBreakOf(c);
    if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return true;
  }
  return false;
}

}  // namespace

std::string canonicalForm(std::string_view text) {
  if (isAscii(text)) return std::string(text);
  return precomposed(text);
}

int comparePathOrder(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) return a.compare(b);
  // Both composed temporaries live until the full expression ends, so the views stay valid during
  // the compare.
  return std::string_view(canonicalForm(a)).compare(canonicalForm(b));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII is its own composed form, so differing ASCII bytes settle the answer.
  if (isAscii(a) && isAscii(b)) return false;
  return canonicalForm(a) == canonicalForm(b);
}

size_t canonicalHash(std::string_view text) {
  // Both branches must agree: the Kelvin sign composes to a plain K, and std::hash gives equal
  // views and strings the same value.
  if (isAscii(text)) return std::hash<std::string_view>{}(text);
  return std::hash<std::string>{}(canonicalForm(text));
}

bool isSeparatorAt(std::string_view text, size_t at) {
  if (at >= text.size() || text[at] != '/') return false;
  // A text edge counts as ASCII, having nothing to join.
  const bool asciiBefore = at == 0 || static_cast<unsigned char>(text[at - 1]) < 0x80;
  const bool asciiAfter = at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80;
  if (asciiBefore && asciiAfter) return true;
  if (!neighboursMayJoin(text, at)) return true;
  return standsAlone(text, at);
}

bool liesBelow(std::string_view path, std::string_view ancestor) {
  // The size test comes first to keep the index in range, and makes the relation strict: a path is
  // not below itself.
  return path.size() > ancestor.size() && path[ancestor.size()] == '/' && path.starts_with(ancestor) &&
         isSeparatorAt(path, ancestor.size());
}

}  // namespace bm
