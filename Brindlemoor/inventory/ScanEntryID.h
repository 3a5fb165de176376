#pragma once

#include <compare>
#include <functional>
#include <string>
#include <string_view>

namespace bm {

// The identity of a snapshot or inventory entry: an absolute path in
// normalised form. Equality, hash and order use the path's canonical form,
// computed once here, so they are byte compares.
class ScanEntryID {
 public:
  // Throws SnapshotModelError::invalidPath when the path breaks the rules of
  // normalizedPath.
  explicit ScanEntryID(std::string_view path);

  // "/" followed by the path's non-empty components joined with "/".
  // Refuses (SnapshotModelError::invalidPath with the text as supplied) a
  // text that does not begin with the character "/", holds a NUL byte, is
  // not valid UTF-8, has no component, or has a "." or ".." component. A "/"
  // that forms one character with a neighbour (a combining mark after it,
  // say) is not a separator.
  static std::string normalizedPath(std::string_view path);

  const std::string& path() const { return path_; }
  // The canonical (NFC) form the comparisons use.
  std::string_view orderKey() const { return canonical_.empty() ? std::string_view(path_) : canonical_; }

  bool operator==(const ScanEntryID& other) const { return orderKey() == other.orderKey(); }
  std::strong_ordering operator<=>(const ScanEntryID& other) const { return orderKey() <=> other.orderKey(); }

 private:
  std::string path_;
  std::string canonical_;  // empty when the path is its own canonical form
};

}  // namespace bm

template <>
struct std::hash<bm::ScanEntryID> {
  size_t operator()(const bm::ScanEntryID& id) const noexcept { return std::hash<std::string_view>{}(id.orderKey()); }
};
