/*
 * Hands out a folder's entries one by one, from the folder's own stream or from a slice cut out of
 * it; cut takes its entries through next, so an entry goes to the reader or to one slice, not
 * both.
 */
#include "fs/EntryReader.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace bm {

std::optional<EntryReader::Entry> EntryReader::next() {
  if (isSlice()) {
    if (position_ >= slice_.entries.size()) return std::nullopt;
    const auto& [offset, type] = slice_.entries[position_++];
    return Entry{slice_.names.data() + offset, type};
  }
  if (!stream_.valid() || failed_) return std::nullopt;
  while (const dirent* entry = stream_.read()) {
    if (isDotOrDotDot(entry->d_name)) continue;
    return Entry{entry->d_name, entry->d_type};
  }
  // Reached only when read returned nullptr, so errno still tells how it ended.
  failed_ = errno != 0;
  return std::nullopt;
}

std::optional<EntrySlice> EntryReader::cut(size_t count) {
  if (isSlice() || !stream_.valid() || failed_) return std::nullopt;
  if (!shared_) {
    auto duplicate = std::make_shared<UniqueFd>(::fcntl(stream_.fd(), F_DUPFD_CLOEXEC, 0));
    if (!*duplicate) return std::nullopt;  // out of descriptors: this worker reads on alone
    shared_ = std::move(duplicate);
  }
  EntrySlice slice;
  slice.folder = shared_;
  slice.entries.reserve(count);
  slice.names.reserve(count * 24);
  while (slice.entries.size() < count) {
    std::optional<Entry> entry = next();
    if (!entry) break;
    slice.entries.emplace_back(static_cast<uint32_t>(slice.names.size()), entry->type);
    // The NUL is copied too, because next hands names out as C strings.
    slice.names.append(entry->name, std::strlen(entry->name) + 1);
  }
  if (slice.entries.empty()) return std::nullopt;
  return slice;
}

}  // namespace bm
