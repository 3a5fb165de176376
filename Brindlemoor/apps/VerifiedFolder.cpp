/*
 * Opens folders by descriptor without following links, and lists names or reads small files below
 * an open folder. A folder's status is taken before the open and again through the new descriptor,
 * and the open counts only when both show the same device and inode. The walk from "/" applies
 * this to one component after another, each resolved against the folder just opened and not
 * through a path string. Failures travel as a kind, with an errno for `failed`.
 */
#include "apps/VerifiedFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "platform/BoundedFile.h"
#include "platform/CloneAttributes.h"

namespace bm {
namespace {

// A slash would let one call pass through several folders, "." and ".." name the folder itself or
// its parent, and a NUL would cut the name short in the system call.
bool isSingleComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Opens `name` (a folder) below `parentFd`; a link anywhere gives ELOOP.
UniqueFd openFolder(int parentFd, const std::string& name, bool forReading) {
  return forReading ? openDirectoryForListing(parentFd, name) : openDirectoryForSearch(parentFd, name);
}

}  // namespace

ChildOpen ChildOpen::failedWith(int error) {
  ChildOpen answer;
  answer.kind = Kind::failed;
  answer.error = error;
  return answer;
}

ChildOpen ChildOpen::of(Kind kind) {
  ChildOpen answer;
  answer.kind = kind;
  return answer;
}

ChildOpen openVerifiedChildDirectory(int parentFd, const std::string& name, bool forReading) {
  if (!isSingleComponent(name)) return ChildOpen::failedWith(EINVAL);
  std::optional<FileStatus> first = statAt(parentFd, name);
  // Reads the errno that statAt left, so no other call may come between the two lines.
  if (!first) return errno == ENOENT ? ChildOpen::of(ChildOpen::Kind::notFound) : ChildOpen::failedWith(errno);
  return openDirectorySeenAs(parentFd, name, forReading, *first);
}

ChildOpen openDirectorySeenAs(int parentFd, const std::string& name, bool forReading, const FileStatus& first) {
  if (!isSingleComponent(name)) return ChildOpen::failedWith(EINVAL);
  if (first.isSymlink()) return ChildOpen::of(ChildOpen::Kind::isLink);
  if (!first.isDirectory()) return ChildOpen::of(ChildOpen::Kind::notDirectory);

  UniqueFd fd = openFolder(parentFd, name, forReading);
  if (!fd) {
    if (errno == ENOENT) return ChildOpen::of(ChildOpen::Kind::notFound);
    if (errno == ELOOP) return ChildOpen::of(ChildOpen::Kind::isLink);
    return ChildOpen::failedWith(errno);
  }
  std::optional<FileStatus> second = statFd(fd.get());
  // An inode number is unique only within its device, so both must agree. A status that cannot be
  // read through the descriptor also ends as ESTALE.
  if (!second || second->device != first.device || second->inode != first.inode) return ChildOpen::failedWith(ESTALE);

  ChildOpen answer = ChildOpen::of(ChildOpen::Kind::opened);
  answer.fd = std::move(fd);
  answer.status = *second;
  return answer;
}

ChildOpen openDirectoryByComponents(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return ChildOpen::failedWith(EINVAL);
  std::vector<std::string> pieces;
  // Empty pieces are skipped: "/srv//data/" gives "srv" and "data", and "/" gives none.
  for (size_t at = 0; at < path.size();) {
    const size_t slash = path.find('/', at);
    const size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) pieces.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  for (const std::string& piece : pieces)
    if (piece == "." || piece == "..") return ChildOpen::failedWith(EINVAL);

  // With no pieces "/" is itself the last folder and must be listable; otherwise O_PATH is enough
  // to serve as the base of the next open.
  const int rootFlags = pieces.empty() ? (O_RDONLY | O_DIRECTORY) : (O_PATH | O_DIRECTORY);
  UniqueFd current(::open("/", rootFlags | O_CLOEXEC));
  if (!current) return ChildOpen::failedWith(errno);
  std::optional<FileStatus> status = statFd(current.get());
  if (!status) return ChildOpen::failedWith(errno);

  for (size_t i = 0; i < pieces.size(); ++i) {
    ChildOpen next = openVerifiedChildDirectory(current.get(), pieces[i], i + 1 == pieces.size());
    // An errno of the child is already stored in next.error, so closing the parent here cannot
    // change it.
    current.reset();
    if (!next.opened()) return next;
    current = std::move(next.fd);
    status = next.status;
  }
  ChildOpen answer = ChildOpen::of(ChildOpen::Kind::opened);
  answer.fd = std::move(current);
  answer.status = *status;
  return answer;
}

std::optional<FileStatus> statNoFollow(int dirFd, const std::string& name) {
  return statAt(dirFd, name);
}

std::optional<std::string> readSmallRegularFile(int dirFd, const std::string& name, uint64_t maxBytes,
                                                const DatalessPredicate& dataless) {
  if (!isSingleComponent(name)) return std::nullopt;
  const std::optional<FileStatus> status = statAt(dirFd, name);
  // Asked before the read, so a file the predicate flags is not read at all.
  if (!status || dataless.isDataless(*status, name)) return std::nullopt;
  return readBoundedFileAt(dirFd, name, maxBytes).contents;
}

std::vector<std::string> listSortedNames(int fd, const std::string& path, const std::stop_token& stop) {
  std::vector<DirectoryEntry> entries =
      stop.stop_possible() ? readDirectoryListing(fd, path, stop) : listDirectoryEntries(fd, path);
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (DirectoryEntry& entry : entries) names.push_back(std::move(entry.name));
  sortNamesByCodePoint(names);
  return names;
}

}  // namespace bm
