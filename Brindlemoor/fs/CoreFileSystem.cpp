/*
 * Opens paths component by component from directory descriptors, lists directory names and matches
 * paths against exclusion patterns. openParent yields the parent's descriptor and the last name,
 * statEntry reads that name's status, and openVerifiedDirectory opens it and checks that it is
 * still the directory the status described. Both listings go through eachName, but only
 * readDirectoryNames sorts. Failures are thrown as CleanerError built from errno, which has to be
 * read before another call can change it.
 */
#include "fs/CoreFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/Cancellation.h"
#include "fs/DirectoryListing.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

// Sorts by bytes, which for UTF-8 is code point order. Names beyond ASCII are compared by their
// precomposed form, so both spellings of an accented letter land together: "e" plus a combining
// acute sorts as C3 A9, after "z" (7A), not next to "e". The original spelling breaks ties and is
// what goes back into `names`, because the file can be opened only by its own bytes.
void sortNames(std::vector<std::string>& names, bool anyNonAscii) {
  if (!anyNonAscii) {
    std::sort(names.begin(), names.end());
    return;
  }
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    std::string key = containsNonASCII(name) ? precomposed(name) : name;
    keyed.emplace_back(std::move(key), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 0; i < keyed.size(); ++i) names[i] = std::move(keyed[i].second);
}

// Calls `take(name, length)` for each entry but "." and "..", refusing a
// name that is not valid UTF-8; whether any name was not ASCII.
template <typename Take>
bool eachName(int fd, const std::string& path, const std::stop_token& stop, Take take) {
  // The caller's descriptor may have been listed before; start from the first
  // entry. Callers use it only as a base for *at calls, so its offset is free.
  if (::lseek(fd, 0, SEEK_SET) < 0) throw CoreFileSystem::posixErrorMessage("Reading directory", path, errno);
  DirectoryStream stream = DirectoryStream::borrowing(fd);
  bool anyNonAscii = false;
  while (true) {
    throwIfStopped(stop);
    const dirent* entry = stream.read();
    if (!entry) {
      // A null entry means the end or a failure, and errno alone tells which, so nothing may run
      // between the read and this test.
      if (errno != 0) throw CoreFileSystem::posixErrorMessage("Reading directory", path, errno);
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    size_t length = std::char_traits<char>::length(name);
    bool ascii = true;
    for (size_t i = 0; i < length; ++i)
      if (static_cast<unsigned char>(name[i]) >= 0x80) {
        ascii = false;
        break;
      }
    if (!ascii) {
      // One such name fails the whole listing instead of being left out of it.
      if (!isValidUtf8(std::string_view(name, length)))
        throw CleanerError::safetyViolation("Directory contains a filename that is not valid UTF-8: " + path);
      anyNonAscii = true;
    }
    take(name, length);
  }
  return anyNonAscii;
}

std::vector<std::string> listNames(int fd, const std::string& path, const std::stop_token& stop) {
  std::vector<std::string> names;
  const bool anyNonAscii =
      eachName(fd, path, stop, [&](const char* name, size_t length) { names.emplace_back(name, length); });
  sortNames(names, anyNonAscii);
  return names;
}

bool globMatch(const char* name, const char* pattern) {
  return ::fnmatch(pattern, name, FNM_PERIOD) == 0;
}

}  // namespace

CleanerError CoreFileSystem::posixErrorMessage(const std::string& operation, const std::string& path, int error) {
  return CleanerError::fromErrno(operation, path, error);
}

// For "/home/a/b" this opens "/", "home" and "a" in turn and returns the descriptor of "a" with
// the name "b". The last component is not opened, so it may be missing or of another kind; the
// caller finds out with statEntry. A missing ancestor gives nullopt, while other failures throw.
std::optional<OpenedParent> CoreFileSystem::openParent(const std::string& path) {
  std::string normalised = normalizeAbsolutePath(path);
  if (normalised == "/") throw CleanerError::safetyViolation("The filesystem root cannot be operated on");
  UniqueFd current = openSearchNoFollow(AT_FDCWD, "/");
  if (!current) throw posixErrorMessage("Opening", "/", errno);
  size_t at = 1;
  while (true) {
    size_t slash = normalised.find('/', at);
    if (slash == std::string::npos) return OpenedParent{std::move(current), normalised.substr(at)};
    UniqueFd next = openSearchNoFollow(current.get(), normalised.substr(at, slash - at));
    if (!next) {
      // Saved first, because closing the descriptor in reset() may overwrite errno.
      int error = errno;
      current.reset();
      if (error == ENOENT) return std::nullopt;
      throw posixErrorMessage("Opening ancestor of", normalised, error);
    }
    current = std::move(next);
    at = slash + 1;
  }
}

std::optional<FileStatus> CoreFileSystem::statEntry(int parentFd, const std::string& name, const std::string& path) {
  // Read in place: asked of every entry a walk meets.
  std::optional<FileStatus> status = statAt(parentFd, name);
  // An empty result means only that the entry does not exist; a permission or I/O error throws.
  if (status || errno == ENOENT) return status;
  throw posixErrorMessage("Reading metadata for", path, errno);
}

UniqueFd CoreFileSystem::openDirectory(const std::string& path) {
  std::optional<OpenedParent> parent = openParent(path);
  if (!parent) throw posixErrorMessage("Opening directory", path, ENOENT);
  std::optional<FileStatus> status = statEntry(parent->fd.get(), parent->name, path);
  // A missing directory is reported like a missing ancestor.
  if (!status) throw posixErrorMessage("Opening directory", path, ENOENT);
  if (!status->isDirectory()) throw CleanerError::safetyViolation("Expected a non-symlink directory: " + path);
  return openVerifiedDirectory(parent->fd.get(), parent->name, path, *status);
}

void CoreFileSystem::refuseSymlink(const std::string& path) {
  std::optional<OpenedParent> parent = openParent(path);
  if (!parent) return;
  std::optional<FileStatus> status = statEntry(parent->fd.get(), parent->name, path);
  if (status && status->isSymlink()) throw CleanerError::safetyViolation("Symlinks are not allowed: " + path);
}

// Packs the names into one buffer and records where each begins: "a" and "bcd" give the bytes a,
// NUL, b, c, d, NUL and the starts 0 and 2. Earlier contents are dropped first; if the listing
// throws, `names` is left partly filled.
void CoreFileSystem::readDirectoryNamesUnsorted(int fd, const std::string& path, const std::stop_token& stop,
                                                PackedNames& names) {
  names.bytes.clear();
  names.starts.clear();
  eachName(fd, path, stop, [&](const char* name, size_t length) {
    names.starts.push_back(static_cast<uint32_t>(names.bytes.size()));
    names.bytes.append(name, length + 1);  // with its NUL
  });
}

std::vector<std::string> CoreFileSystem::readDirectoryNames(int fd, const std::string& path,
                                                            const std::stop_token& stop) {
  return listNames(fd, path, stop);
}

// A pattern starting with "/" excludes that path and what lies below it, ignoring case. Another
// pattern excludes when it occurs anywhere in the path, or matches as a glob either one component
// or the whole path relative to `root`.
bool CoreFileSystem::matchesExclusion(const std::string& path, const std::string& root,
                                      const std::vector<std::string>& patterns) {
  if (patterns.empty()) return false;
  std::string loweredPath;
  for (const std::string& pattern : patterns) {
    // An empty pattern would be found in every path and so exclude everything.
    if (pattern.empty()) continue;
    if (pattern[0] == '/') {
      if (loweredPath.empty()) loweredPath = lowercased(path);
      if (pathIsWithin(loweredPath, lowercased(pattern))) return true;
      continue;
    }
    // Plain, case-sensitive text search: "log" also excludes "/home/a/blog".
    if (path.find(pattern) != std::string::npos) return true;
    size_t at = 0;
    while (at < path.size()) {
      size_t slash = path.find('/', at);
      if (slash == std::string::npos) slash = path.size();
      // The length test skips the empty component before the leading slash.
      if (slash > at && globMatch(path.substr(at, slash - at).c_str(), pattern.c_str())) return true;
      at = slash + 1;
    }
    std::string relative;
    if (path == root) {
      size_t slash = path.rfind('/');
      relative = slash == std::string::npos ? path : path.substr(slash + 1);
    } else if (path.size() > root.size() + 1) {
      // With root "/home/a", the path "/home/a/x/y" becomes "x/y". Only lengths are compared, so
      // `path` has to lie below `root`.
      relative = path.substr(root.size() + 1);
    }
    if (globMatch(relative.c_str(), pattern.c_str())) return true;
  }
  return false;
}

// For use in a catch block: it returns only when the error is an ordinary failure and no stop was
// requested. A stop requested meanwhile takes precedence over the failure.
void CoreFileSystem::throwIfCancelled(const std::exception& caught, const std::stop_token& stop) {
  if (isCancellation(caught)) throw dynamic_cast<const CleanerError&>(caught);
  throwIfStopped(stop);
}

UniqueFd openSearchNoFollow(int parentFd, const std::string& name) {
  return openDirectoryForSearch(parentFd, name);
}

UniqueFd openDirectoryAt(int parentFd, const std::string& name, bool searchOnly) {
  return searchOnly ? openDirectoryForSearch(parentFd, name) : openDirectoryForListing(parentFd, name);
}

int unlinkEntryAt(int parentFd, const std::string& name, bool isDirectory) {
  // AT_REMOVEDIR removes only an empty directory, so its contents have to go first. The caller
  // reads errno when this returns -1.
  return ::unlinkat(parentFd, name.c_str(), isDirectory ? AT_REMOVEDIR : 0);
}

bool globMatches(const std::string& name, const std::string& pattern) {
  return globMatch(name.c_str(), pattern.c_str());
}

void sortNamesByCodePoint(std::vector<std::string>& names) {
  bool anyNonAscii = false;
  for (const std::string& name : names) anyNonAscii = anyNonAscii || containsNonASCII(name);
  sortNames(names, anyNonAscii);
}

UniqueFd openVerifiedDirectory(int parentFd, const std::string& name, const std::string& path,
                               const FileStatus& expected) {
  UniqueFd fd = openDirectoryForListing(parentFd, name);
  if (!fd) throw CoreFileSystem::posixErrorMessage("Opening directory", path, errno);
  std::optional<FileStatus> opened = statFd(fd.get());
  // The name may have come to stand for something else between the status read and the open.
  // Device and inode together identify the directory, and later work goes through this descriptor,
  // not the name.
  if (!opened || opened->device != expected.device || opened->inode != expected.inode)
    throw CleanerError::safetyViolation("Directory changed during traversal: " + path);
  return fd;
}

}  // namespace bm
