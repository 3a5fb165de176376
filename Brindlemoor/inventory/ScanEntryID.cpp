/*
 * Turns path text into a normalised absolute path, refusing unusable input, and keeps a composed
 * key beside it when the two differ. ASCII paths split at each slash; others must be valid UTF-8
 * and split only where a slash stands as its own character.
 */
#include "inventory/ScanEntryID.h"

#include <algorithm>
#include <cstring>

#include "inventory/PathText.h"
#include "inventory/SnapshotModelError.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

[[noreturn]] void refuse(std::string_view path) {
  throw SnapshotModelError::invalidPath(std::string(path));
}

bool isDotComponent(std::string_view component) {
  return component == "." || component == "..";
}

// The components between separators, joined again; `nextSeparator(from)`
// gives the position of the first separating "/" at or after `from`, or the
// size.
template <typename NextSeparator>
std::string joinComponents(std::string_view path, NextSeparator nextSeparator) {
  std::string out;
  out.reserve(path.size());
  for (size_t start = 0; start < path.size();) {
    const size_t end = nextSeparator(start);
    const std::string_view component = path.substr(start, end - start);
    // Steps over the separator; at the end of the text this passes the size and stops the loop.
    // "//a//b/" becomes "/a/b".
    start = end + 1;
    if (component.empty()) continue;
    if (isDotComponent(component)) refuse(path);
    out.push_back('/');
    out.append(component);
  }
  // Reached with nothing collected for input such as "/" or "//".
  if (out.empty()) refuse(path);
  return out;
}

std::string normalizedAscii(std::string_view path) {
  // npos exceeds any size, so min turns "not found" into the end of the text.
  return joinComponents(path, [&](size_t from) { return std::min(path.find('/', from), path.size()); });
}

std::string normalizedNonAscii(std::string_view path) {
  if (!isValidUtf8(path)) refuse(path);
  // The caller checked only the byte; a combining mark after it would make the first slash part of
  // another character.
  if (!isSeparatorAt(path, 0)) refuse(path);
  return joinComponents(path, [&](size_t from) {
    size_t at = path.find('/', from);
    while (at != std::string_view::npos && !isSeparatorAt(path, at)) at = path.find('/', at + 1);
    return std::min(at, path.size());
  });
}

}  // namespace

std::string ScanEntryID::normalizedPath(std::string_view path) {
  // The empty test must precede path[0].
  if (path.empty() || path[0] != '/' || std::memchr(path.data(), 0, path.size())) refuse(path);
  unsigned char high = 0;  // a plain OR over the bytes, which the compiler vectorises
  for (unsigned char c : path) high |= c;
  return high < 0x80 ? normalizedAscii(path) : normalizedNonAscii(path);
}

ScanEntryID::ScanEntryID(std::string_view path) : path_(normalizedPath(path)) {
  if (!containsNonASCII(path_)) return;
  std::string canonical = canonicalForm(path_);
  // An empty canonical_ tells orderKey() to use path_, saving a second copy.
  if (canonical != path_) canonical_ = std::move(canonical);
}

}  // namespace bm
