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

// How a listing takes its entries' types: as the file system reports them,
// or every one as unknown, as on a file system that reports none (the walks
// then stat each entry; tests drive those paths this way).
enum class EntryTypes { reported, hidden };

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
std::vector<DirectoryEntry> readDirectoryListing(int dirfd, const std::string& path, const std::stop_token& stop,
                                                 EntryTypes types = EntryTypes::reported);
// The same without a way to stop.
std::vector<DirectoryEntry> listDirectoryEntries(int dirfd, const std::string& path,
                                                 EntryTypes types = EntryTypes::reported);
// The entries that may be folders (all but regular files and links), read
// like readDirectoryListing, as long as the folder holds at most `most`
// entries in all; nothing when it holds more, so a planner does not read a
// very large folder that its walk reads anyway.
std::optional<std::vector<DirectoryEntry>> readPossibleFolders(int dirfd, const std::string& path,
                                                               const std::stop_token& stop, size_t most,
                                                               EntryTypes types = EntryTypes::reported);

// Owns an open folder descriptor and reads its entries in batches into a
// buffer. The buffers come from a small store of the thread that reads and
// go back to the store of the thread that closes, so a walk that opens and
// closes folders all the time (a deep one most of all) does not allocate
// and free a listing buffer each time, and does not make the allocator hand
// memory back to the system only to ask for it again at the next folder.
class DirectoryStream {
 public:
  DirectoryStream() = default;
  // Takes `fd`, a folder opened for reading; invalid (with errno set) when
  // `fd` is. The first read asks the kernel, so a descriptor that is not a
  // folder ends its listing with an error there.
  explicit DirectoryStream(UniqueFd fd);
  // Reads `fd` without taking it: the caller keeps it open (and its offset
  // moves), so a listing costs no duplicate descriptor.
  static DirectoryStream borrowing(int fd);
  ~DirectoryStream() { reset(); }
  DirectoryStream(DirectoryStream&& other) noexcept;
  DirectoryStream& operator=(DirectoryStream&& other) noexcept;
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int fd() const { return fd_; }
  // The next entry, or nullptr at the end (errno then tells an error apart).
  // The entry stays readable until the next read or the stream's end.
  const dirent* read();
  void reset();

 private:
  int fd_ = -1;
  bool owned_ = true;
  char* buffer_ = nullptr;
  size_t filled_ = 0;
  size_t position_ = 0;
};

// The kind of an entry from its type byte.
DirectoryEntryKind entryKindOfType(unsigned char type);

// The type byte (DT_*) a listing taking `types` gives an entry of type `reported`.
inline unsigned char entryTypeAs(EntryTypes types, unsigned char reported) {
  return types == EntryTypes::hidden ? static_cast<unsigned char>(DT_UNKNOWN) : reported;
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
