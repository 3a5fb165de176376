#pragma once

#include <dirent.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "fs/CoreFileSystem.h"
#include "platform/UniqueFd.h"

namespace bm {

// Directory operations of the home walkers, also used by the vault, the
// apps code, the companion and the reviews. None follows a symbolic link.

enum class DirectoryEntryKind { directory, regular, link, other };

struct DirectoryEntry {
  std::string name;
  DirectoryEntryKind kind = DirectoryEntryKind::other;
  bool operator==(const DirectoryEntry&) const = default;
};

// The folder holding `path`'s last component, opened from "/" for search
// only with no link allowed on the way, together with that component.
// Nothing for "/" itself or when any ancestor cannot be opened.
std::optional<OpenedParent> openDirectoryPath(const std::string& path);

// The child folder `name` of `dirfd`, opened for listing; never a link.
// Invalid (with errno set) when it cannot be opened.
UniqueFd openChildDirectory(int dirfd, const std::string& name);

// The entries of the open folder `dirfd` (without "." and ".."), with their
// kinds from the entry type alone: an unknown type is `other`. Reads through
// a duplicate, so the caller's descriptor stays open and in place. Throws
// CleanerError IoError ("Duplicating <path>: ...", "Reading <path>: ...");
// `stop` is asked once, after the whole folder was read, and a stop throws
// OperationCancelled.
std::vector<DirectoryEntry> readDirectoryListing(int dirfd, const std::string& path, const std::stop_token& stop);
// The same without a way to stop.
std::vector<DirectoryEntry> listDirectoryEntries(int dirfd, const std::string& path);
// The entries that may be folders (all but regular files and links), read
// like readDirectoryListing, as long as the folder holds at most `most`
// entries in all; nothing when it holds more, so a planner does not read a
// very large folder that its walk reads anyway.
std::optional<std::vector<DirectoryEntry>> readPossibleFolders(int dirfd, const std::string& path,
                                                               const std::stop_token& stop, size_t most);

// Owns an open directory stream and the descriptor it reads.
class DirectoryStream {
 public:
  DirectoryStream() = default;
  // Opens a stream on `fd`, which it then owns; on failure the descriptor is
  // closed, the stream is invalid and errno tells why.
  explicit DirectoryStream(UniqueFd fd) {
    dir_ = ::fdopendir(fd.get());
    if (dir_)
      fd.release();
    else {
      int saved = errno;
      fd.reset();
      errno = saved;
    }
  }
  ~DirectoryStream() { reset(); }
  DirectoryStream(DirectoryStream&& other) noexcept : dir_(other.dir_) { other.dir_ = nullptr; }
  DirectoryStream& operator=(DirectoryStream&& other) noexcept {
    if (this != &other) {
      reset();
      dir_ = other.dir_;
      other.dir_ = nullptr;
    }
    return *this;
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  bool valid() const { return dir_ != nullptr; }
  explicit operator bool() const { return valid(); }
  int fd() const { return ::dirfd(dir_); }
  // The next entry, or nullptr at the end (errno then tells an error apart).
  const dirent* read() {
    errno = 0;
    return ::readdir(dir_);
  }
  void reset() {
    if (dir_) ::closedir(dir_);
    dir_ = nullptr;
  }

 private:
  DIR* dir_ = nullptr;
};

// The kind of an entry from its type byte.
DirectoryEntryKind entryKindOfType(unsigned char type);

// The type byte of a read entry (DT_*). Tests can make every entry read as
// DT_UNKNOWN, as on file systems that report no types, to drive the paths
// that must then stat.
inline bool& directoryEntryTypesHiddenFlag() {
  static bool hidden = false;
  return hidden;
}
inline unsigned char directoryEntryType(const dirent* entry) {
  return directoryEntryTypesHiddenFlag() ? static_cast<unsigned char>(DT_UNKNOWN) : entry->d_type;
}
inline void setDirectoryEntryTypesHiddenForTesting(bool hidden) {
  directoryEntryTypesHiddenFlag() = hidden;
}

// "." and "..".
inline bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// `folder` + "/" + `name`, or "/" + `name` under "/".
std::string joinPath(const std::string& folder, const std::string& name);
// The same into a reused buffer (no allocation once it has grown).
void joinPathInto(std::string& out, const std::string& folder, const char* name);

}  // namespace bm
