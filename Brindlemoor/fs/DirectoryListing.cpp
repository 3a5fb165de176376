#include "fs/DirectoryListing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "platform/FileStatus.h"

namespace bm {
namespace {

// The entries of the folder; with `foldersOnly`, only those that may be
// folders (regular files and links are left out). Nothing once more than
// `most` entries were read.
std::optional<std::vector<DirectoryEntry>> readEntries(int dirfd, const std::string& path, const std::stop_token& stop,
                                                       bool foldersOnly = false, size_t most = SIZE_MAX) {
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
    if (++read > most) return std::nullopt;
    const DirectoryEntryKind kind = entryKindOfType(directoryEntryType(entry));
    if (foldersOnly && (kind == DirectoryEntryKind::regular || kind == DirectoryEntryKind::link)) continue;
    entries.push_back(DirectoryEntry{entry->d_name, kind});
  }
  if (errno != 0) throw CleanerError::ioError("Reading " + path + ": " + systemErrorText(errno));
  throwIfStopped(stop);
  return entries;
}

}  // namespace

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

UniqueFd openChildDirectory(int dirfd, const std::string& name) {
  return openNoSymlinks(dirfd, name, O_RDONLY | O_DIRECTORY);
}

std::vector<DirectoryEntry> readDirectoryListing(int dirfd, const std::string& path, const std::stop_token& stop) {
  return *readEntries(dirfd, path, stop);
}

std::optional<std::vector<DirectoryEntry>> readPossibleFolders(int dirfd, const std::string& path,
                                                               const std::stop_token& stop, size_t most) {
  return readEntries(dirfd, path, stop, true, most);
}

std::vector<DirectoryEntry> listDirectoryEntries(int dirfd, const std::string& path) {
  return *readEntries(dirfd, path, {});
}

std::string joinPath(const std::string& folder, const std::string& name) {
  std::string out;
  joinPathInto(out, folder, name.c_str());
  return out;
}

void joinPathInto(std::string& out, const std::string& folder, const char* name) {
  out.clear();
  if (folder != "/") out.append(folder);
  out.push_back('/');
  out.append(name);
}

}  // namespace bm
