#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Unicode.h"

namespace bm {

// Text helpers for what the assistants' programs print and answer. Every
// "character" here is a grapheme cluster (ICU, root locale), and no cut ever
// splits a UTF-8 sequence.

// utf8WithReplacement and isValidUtf8 come from platform/Unicode.h.

// Number of grapheme clusters of valid UTF-8 text.
size_t characterCount(std::string_view text);
// The first `count` grapheme clusters.
std::string firstCharacters(std::string_view text, size_t count);

// Text fit to be shown: line breaks and tabs become spaces, and every other
// control character (C0, DEL, C1) and every bidirectional formatting
// character (overrides, embeddings, isolates, marks) is removed, so an
// answer can neither hide text nor reorder what the user reads.
std::string shownText(std::string_view text);

// Lines split at line feed, vertical tab, form feed, carriage return (alone
// or before a line feed), U+0085, U+2028 and U+2029; empty lines dropped.
std::vector<std::string> nonEmptyLines(std::string_view text);

// The pieces between runs of Unicode white space, empty pieces dropped.
std::vector<std::string_view> whitespaceSeparated(std::string_view text);

// Without the space separators (Zs) and tabs at either end.
std::string_view trimmedOfSpaces(std::string_view text);
// Without Unicode white space (spaces, tabs, line breaks) at either end.
std::string_view trimmedOfWhitespace(std::string_view text);

// Whether `needle` occurs in `text`, both lower-cased with the root locale.
bool containsIgnoringCase(std::string_view text, std::string_view needle);

}  // namespace bm
