#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bm {

// Limits far above any real file of ours, so a hostile or damaged one is
// refused instead of read whole.
inline constexpr uint64_t kStateFileSizeLimit = 64ull << 20;   // journal.json, preferences.json, ...
inline constexpr uint64_t kConfigFileSizeLimit = 64ull << 10;  // user-dirs.dirs, .trashinfo, .desktop, ...

// A file read with readBoundedFile.
struct BoundedFile {
  std::optional<std::string> contents;  // nothing: missing or unreadable
  bool unreadable = false;              // something is there, but it cannot be read within the limits
  std::string problem;                  // why, when unreadable
};

// Reads a whole file that anyone may have put there: opened without
// blocking (a FIFO never holds it up) and without following a final link,
// it must be a regular file of at most `sizeLimit` bytes (checked before and
// while reading). Missing (or a missing folder on the way): no contents and
// not unreadable. Never throws for what it finds on disk.
BoundedFile readBoundedFile(const std::string& path, uint64_t sizeLimit);
// The same for `name` relative to the open folder `dirfd`.
BoundedFile readBoundedFileAt(int dirfd, const std::string& name, uint64_t sizeLimit);

}  // namespace bm
