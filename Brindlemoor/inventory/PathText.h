#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Unicode.h"

namespace bm {

// The string rules of the inventory and snapshot models: strings are
// compared, ordered and hashed by their canonical composed form (NFC), so
// canonically equivalent strings are equal; order is by the UTF-8 bytes of
// that form, which is the order of Unicode scalar values. ASCII text is its
// own canonical form and takes a fast path.

// isValidUtf8 comes from platform/Unicode.h.

// The NFC form; text that is not valid UTF-8 is returned unchanged.
std::string canonicalForm(std::string_view text);

// <0, 0 or >0 in path order.
int comparePathOrder(std::string_view a, std::string_view b);
bool canonicallyEqual(std::string_view a, std::string_view b);
size_t canonicalHash(std::string_view text);

// Whether the "/" at byte `at` is a character of its own, and so a path
// separator: not when a Prepend character comes before it or an Extend,
// ZWJ or SpacingMark character after it (extended grapheme clusters).
bool isSeparatorAt(std::string_view text, size_t at);

// Whether `path` begins with `ancestor` followed by a separator "/". Both
// are expected in canonical form.
bool liesBelow(std::string_view path, std::string_view ancestor);

}  // namespace bm
