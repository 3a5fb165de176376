/*
 * Reads the entries of an open folder in batches with getdents64, and opens folders without
 * following links on the way. readEntries duplicates the caller's descriptor, drives a
 * DirectoryStream over it and copies out names and kinds; the public listing functions differ only
 * in what they pass to it. A stream takes its buffer at its first read from a store kept per
 * thread, and reset gives it back. The end and an error both come back as nullptr, so errno must
 * be looked at before another call can change it.
 */
#include "fs/DirectoryListing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "platform/FileStatus.h"

namespace bm {
namespace {

// The entries of the folder; with `foldersOnly`, only those that may be
// folders (regular files and links are left out). Nothing once more than
// `most` entries were read.
std::optional<std::vector<DirectoryEntry>> readEntries(int dirfd, const std::string& path, const std::stop_token& stop,
                                                       EntryTypes types, bool foldersOnly = false,
                                                       size_t most = SIZE_MAX) {
  UniqueFd duplicate(::fcntl(dirfd, F_DUPFD_CLOEXEC, 0));
  if (!duplicate) throw CleanerError::ioError("Duplicating " + path + ": " + systemErrorText(errno));
  // A duplicate shares its offset with the caller's descriptor: start over.
  ::lseek(duplicate.get(), 0, SEEK_SET);
  DirectoryStream stream(std::move(duplicate));
  if (!stream) throw CleanerError::ioError("Reading " + path + ": " + systemErrorText(errno));

  std::vector<DirectoryEntry> entries;
  size_t read = 0;
  while (true) {
    const dirent* entry = stream.read();
    if (!entry) break;
    if (isDotOrDotDot(entry->d_name)) continue;
    // Counted before the filter below, so files and links use up the limit too: with a `most` of
    // 2, a third entry of any kind ends the read with nothing, and `stop` is not asked.
    if (++read > most) return std::nullopt;
    const DirectoryEntryKind kind = entryKindOfType(entryTypeAs(types, entry->d_type));
    if (foldersOnly && (kind == DirectoryEntryKind::regular || kind == DirectoryEntryKind::link)) continue;
    // The name is copied here because the next read may refill the buffer it lies in.
    entries.push_back(DirectoryEntry{entry->d_name, kind});
  }
  if (errno != 0) throw CleanerError::ioError("Reading " + path + ": " + systemErrorText(errno));
  throwIfStopped(stop);
  return entries;
}

// The kernel writes entries in the layout of glibc's dirent on this platform.
static_assert(offsetof(dirent, d_ino) == 0 && offsetof(dirent, d_off) == 8 && offsetof(dirent, d_reclen) == 16 &&
              offsetof(dirent, d_type) == 18 && offsetof(dirent, d_name) == 19);

// Listing buffers a thread has closed and may use again. Enough are kept for
// a walk holding one open folder per level of a deep tree.
constexpr size_t kListingBuffer = 32768;
// At 32768 bytes each, a thread keeps at most 4 MiB of idle buffers.
constexpr size_t kKeptListingBuffers = 128;

struct ListingBuffers {
  std::vector<char*> kept;
  ~ListingBuffers();
};
thread_local ListingBuffers listingBuffers;
// Set once the thread's store is gone (a stream closed by a thread's last
// destructors): buffers are then simply freed.
thread_local bool listingBuffersGone = false;

ListingBuffers::~ListingBuffers() {
  for (char* buffer : kept) delete[] buffer;
  kept.clear();
  listingBuffersGone = true;
}

// The flag is tested first, since `listingBuffers` must not be touched once it is destroyed; a
// plain bool stays readable until the thread ends.
char* takeListingBuffer() {
  if (listingBuffersGone || listingBuffers.kept.empty()) return new char[kListingBuffer];
  char* buffer = listingBuffers.kept.back();
  listingBuffers.kept.pop_back();
  return buffer;
}

void giveListingBuffer(char* buffer) {
  if (listingBuffersGone || listingBuffers.kept.size() >= kKeptListingBuffers) {
    delete[] buffer;
    return;
  }
  listingBuffers.kept.push_back(buffer);
}

}  // namespace

DirectoryStream::DirectoryStream(UniqueFd fd) : fd_(fd.release()) {
  if (fd_ < 0) errno = EBADF;
}

// Does not rewind: the listing goes on from wherever the offset of `fd` stands.
DirectoryStream DirectoryStream::borrowing(int fd) {
  DirectoryStream stream;
  stream.fd_ = fd;
  stream.owned_ = false;
  if (fd < 0) errno = EBADF;
  return stream;
}

// Leaves `other` as a default stream, so its destructor neither closes the descriptor nor gives
// the buffer back a second time.
DirectoryStream::DirectoryStream(DirectoryStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, true)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      filled_(std::exchange(other.filled_, 0)),
      position_(std::exchange(other.position_, 0)) {}

DirectoryStream& DirectoryStream::operator=(DirectoryStream&& other) noexcept {
  if (this != &other) {
    // Lets go of this stream's own folder and buffer first; the assignments below would otherwise
    // lose them.
    reset();
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, true);
    buffer_ = std::exchange(other.buffer_, nullptr);
    filled_ = std::exchange(other.filled_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

const dirent* DirectoryStream::read() {
  errno = 0;
  if (fd_ < 0) {
    errno = EBADF;
    return nullptr;
  }
  if (position_ >= filled_) {
    if (!buffer_) buffer_ = takeListingBuffer();
    ssize_t got;
    do {
      got = ::getdents64(fd_, buffer_, kListingBuffer);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      // An interrupted call retried above may have left EINTR in errno, which a caller would take
      // for a read error at the plain end.
      if (got == 0) errno = 0;
      filled_ = position_ = 0;
      return nullptr;
    }
    filled_ = static_cast<size_t>(got);
    position_ = 0;
  }
  const auto* entry = reinterpret_cast<const dirent*>(buffer_ + position_);
  // Records vary in length, so the next one starts d_reclen bytes on; once that reaches `filled_`,
  // the next read refills the buffer.
  position_ += entry->d_reclen;
  return entry;
}

// Returns to the default state, so a second call does nothing more. A borrowed descriptor is
// forgotten, not closed.
void DirectoryStream::reset() {
  if (buffer_) giveListingBuffer(std::exchange(buffer_, nullptr));
  if (fd_ >= 0 && owned_) ::close(fd_);
  fd_ = -1;
  owned_ = true;
  filled_ = position_ = 0;
}

DirectoryEntryKind entryKindOfType(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return DirectoryEntryKind::directory;
    case DT_REG:
      return DirectoryEntryKind::regular;
    case DT_LNK:
      return DirectoryEntryKind::link;
    default:
      return DirectoryEntryKind::other;
  }
}

// Trailing slashes are ignored: for "/a/b/" the name is "b" and the parent "//a", which Linux
// resolves like "/a". A path without a slash is taken as lying directly under "/".
std::optional<OpenedParent> openDirectoryPath(const std::string& path) {
  const size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return std::nullopt;  // "/" or empty
  const size_t slash = path.find_last_of('/', end);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name(path, nameStart, end + 1 - nameStart);
  // Everything before the last component, always read from "/".
  std::string parent(1, '/');
  if (slash != std::string::npos) parent.append(path, 0, slash);
  // One openat2 with RESOLVE_NO_SYMLINKS: a link on any ancestor fails it.
  UniqueFd fd = openDirectoryForSearch(AT_FDCWD, parent);
  if (!fd) return std::nullopt;
  return OpenedParent{std::move(fd), std::move(name)};
}

// O_RDONLY because a search-only descriptor cannot be listed; O_DIRECTORY makes the open fail for
// anything but a folder.
UniqueFd openChildDirectory(int dirfd, const std::string& name) {
  return openNoSymlinks(dirfd, name, O_RDONLY | O_DIRECTORY);
}

std::vector<DirectoryEntry> readDirectoryListing(int dirfd, const std::string& path, const std::stop_token& stop,
                                                 EntryTypes types) {
  // The result always holds a list here: the default limit is SIZE_MAX, which the count cannot
  // exceed.
  return *readEntries(dirfd, path, stop, types);
}

std::optional<std::vector<DirectoryEntry>> readPossibleFolders(int dirfd, const std::string& path,
                                                               const std::stop_token& stop, size_t most,
                                                               EntryTypes types) {
  // With hidden types every entry counts as `other`, so files and links stay in the result as
  // well.
  return readEntries(dirfd, path, stop, types, true, most);
}

std::vector<DirectoryEntry> listDirectoryEntries(int dirfd, const std::string& path, EntryTypes types) {
  return *readEntries(dirfd, path, {}, types);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  std::string out;
  joinPathInto(out, folder, name.c_str());
  return out;
}

// `out` is cleared first, so neither `folder` nor `name` may lie in it.
void joinPathInto(std::string& out, const std::string& folder, const char* name) {
  out.clear();
  if (folder != "/") out.append(folder);
  out.push_back('/');
  out.append(name);
}

}  // namespace bm
