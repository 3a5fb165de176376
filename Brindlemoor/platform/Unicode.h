#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);
// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD (as text
// that must be UTF-8, JSON for one, shows a name that is not).
std::string utf8WithReplacement(std::string_view bytes);

// True when any UTF-8 byte is 0x80 or above (the empty string is ASCII).
bool containsNonASCII(std::string_view text);

// `text` with its ASCII letters lower-cased, written into `buffer` (or into
// `heap` when longer): no allocation for the paths and names of a walk.
std::string_view asciiLowered(std::string_view text, std::span<char> buffer, std::string& heap);

// Canonical composition (NFC). Invalid UTF-8 is returned unchanged, so a
// path with stray bytes still compares byte for byte.
std::string precomposed(std::string_view text);

// Full lower-case mapping with the root locale ("ẞ" → "ß", "İ" → "i̇").
// ASCII text takes a fast path. Invalid UTF-8 is lower-cased in its ASCII
// bytes only.
std::string lowercased(std::string_view text);

// The fold used by path comparisons: NFC first when the text is not pure
// ASCII, then full lower-casing.
std::string foldedForComparison(std::string_view text);

// The words of a text: its runs of letters (and, with `digitsInWords`, of
// letters and digits); every other character separates.
std::vector<std::string_view> textWords(std::string_view text, bool digitsInWords);

// The app's ordering of names shown in lists: case-insensitive, digits
// compared as numbers ("file2" before "file10"), root locale; ties broken
// by the bytes so the order is total. <0, 0 or >0.
int compareForDisplay(std::string_view a, std::string_view b);

}  // namespace bm
