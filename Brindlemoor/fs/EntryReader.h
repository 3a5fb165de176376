#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fs/DirectoryListing.h"
#include "platform/UniqueFd.h"

namespace bm {

// A run of entries of one folder, cut from the listing by the worker reading
// the folder and handed to an idle worker, so that a very large folder is
// read by several workers at once.
struct EntrySlice {
  std::shared_ptr<const UniqueFd> folder;                   // the folder the names are in, shared by its slices
  std::string names;                                        // each name followed by '\0'
  std::vector<std::pair<uint32_t, unsigned char>> entries;  // where each name starts, its type (DT_*)
};

// What a frame of a walk reads: the stream of its own folder, or a slice of
// a folder another worker reads.
class EntryReader {
 public:
  struct Entry {
    const char* name = nullptr;
    unsigned char type = 0;  // DT_*, as the file system reports it
  };

  EntryReader() = default;
  explicit EntryReader(DirectoryStream stream) : stream_(std::move(stream)) {}
  explicit EntryReader(EntrySlice slice) : slice_(std::move(slice)) {}

  bool valid() const { return stream_.valid() || slice_.folder; }
  bool isSlice() const { return slice_.folder != nullptr; }
  // The folder's descriptor, for entries read relative to it.
  int fd() const { return isSlice() ? slice_.folder->get() : stream_.fd(); }

  // The next entry other than "." and "..", or nothing at the end.
  std::optional<Entry> next();
  // The listing ended with a read error rather than at its end.
  bool failed() const { return failed_; }

  // Cuts the next `count` entries of a stream into a slice for another
  // worker; nothing at the end of the listing (or for a slice).
  std::optional<EntrySlice> cut(size_t count);

  // Closes the folder (its slices keep their own descriptor).
  void reset() {
    stream_.reset();
    slice_ = {};
  }

 private:
  DirectoryStream stream_;
  std::shared_ptr<const UniqueFd> shared_;  // made at the first cut
  EntrySlice slice_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace bm
