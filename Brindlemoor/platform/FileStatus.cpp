/*
 * Reads file status through statx and opens folders without following links, then uses both to
 * tell whether an open folder is still the one its path names. Opening goes to openat2 where the
 * kernel has it and otherwise walks the path one component at a time. Folders created on the way
 * are recorded in MadeFolders so that a caller can take them back. MountChanges lets the path
 * check skip a second look while the mount table is unchanged. Functions that return a descriptor
 * leave the reason for a failure in errno.
 */
#include "platform/FileStatus.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/RealPath.h"

namespace bm {
namespace {

FileTime fromStatx(const statx_timestamp& t) {
  return FileTime{t.tv_sec, t.tv_nsec};
}

FileStatus fromStatx(const struct statx& sx) {
  FileStatus status;
  status.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  status.inode = sx.stx_ino;
  status.mode = sx.stx_mode;
  status.linkCount = sx.stx_nlink;
  status.uid = sx.stx_uid;
  status.gid = sx.stx_gid;
  status.size = sx.stx_size;
  status.blocks = sx.stx_blocks;
  status.accessed = fromStatx(sx.stx_atime);
  status.modified = fromStatx(sx.stx_mtime);
  status.changed = fromStatx(sx.stx_ctime);
  // The mask tells which of the requested fields were filled in; a file system without birth times
  // leaves this one unset.
  if (sx.stx_mask & STATX_BTIME) status.born = fromStatx(sx.stx_btime);
  // Without the field the id keeps its default, and sameObjectInSameMount reads 0 as not known.
  if (sx.stx_mask & STATX_MNT_ID) status.mountId = sx.stx_mnt_id;
  // A flag counts only when the file system says it supports it, so an unsupported one reads as
  // false.
  status.immutable = (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  status.appendOnly = (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_APPEND) != 0;
  return status;
}

std::optional<FileStatus> doStatx(int dirfd, const char* name, int flags) {
  struct statx sx;  // written whole by the kernel when it answers
  // A final link is described itself and not what it points to, for all the stat functions here.
  if (statx(dirfd, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
            STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &sx) != 0)
    return std::nullopt;
  return fromStatx(sx);
}

// Set at the first ENOSYS, so later calls skip the failing system call. Threads that race here
// store the same value.
std::atomic<bool> openat2Missing{false};

// Per-component walk for kernels without openat2: every component but the
// last is opened O_PATH|O_NOFOLLOW|O_DIRECTORY (a link there is ENOTDIR, which
// we report as ELOOP after checking it really is a link).
int openComponents(int dirfd, const std::string& name, int flags, mode_t mode) {
  // Owns the folder reached so far. The caller's dirfd is only borrowed through base and is never
  // closed here.
  UniqueFd current(-1);
  int base = dirfd;
  size_t at = 0;
  if (!name.empty() && name[0] == '/') {
    current.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) return -1;
    base = current.get();
    at = 1;
  }
  while (true) {
    size_t slash = name.find('/', at);
    std::string part = name.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    // Trailing slashes do not make another component: in "a/b//" the last one is "b".
    bool last = slash == std::string::npos || name.find_first_not_of('/', slash) == std::string::npos;
    if (part.empty() && !last) {
      at = slash + 1;
      continue;
    }
    // Nothing is left for "/" or an empty name, so the folder reached is opened itself as ".".
    const char* component = part.empty() ? "." : part.c_str();
    int f = last ? ((flags | O_NOFOLLOW | O_CLOEXEC)) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int fd = ::openat(base, component, f, mode);
    if (fd < 0) {
      // fstatat may overwrite errno, so the first error is kept and put back. A plain file in the
      // middle of the path stays ENOTDIR; only a real link becomes ELOOP.
      int saved = errno;
      struct stat st;
      if ((saved == ENOTDIR || saved == ELOOP) && fstatat(base, component, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode))
        saved = ELOOP;
      errno = saved;
      return -1;
    }
    if (last) {
      // O_PATH | O_NOFOLLOW opens a final link itself: refuse it as openat2 does.
      struct stat st;
      if ((flags & O_PATH) && fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno itself.
        errno = ELOOP;
        return -1;
      }
      return fd;
    }
    // The child is open by now, so its parent can be closed; base must move to the new descriptor
    // along with it.
    current.reset(fd);
    base = fd;
    at = slash + 1;
  }
}

}  // namespace

bool FileStatus::isDirectory() const {
  return S_ISDIR(mode);
}
bool FileStatus::isRegular() const {
  return S_ISREG(mode);
}
bool FileStatus::isSymlink() const {
  return S_ISLNK(mode);
}

std::optional<FileStatus> statAt(int dirfd, const std::string& name) {
  // An empty name means the object dirfd itself refers to.
  if (name.empty()) return doStatx(dirfd, "", AT_EMPTY_PATH);
  return doStatx(dirfd, name.c_str(), 0);
}

std::optional<FileStatus> statPath(const std::string& path) {
  return doStatx(AT_FDCWD, path.c_str(), 0);
}

std::optional<FileStatus> statFd(int fd) {
  return doStatx(fd, "", AT_EMPTY_PATH);
}

UniqueFd openNoSymlinks(int dirfd, const std::string& name, int flags, mode_t mode) {
  // With O_PATH and O_NOFOLLOW together openat2 would return a descriptor for a final link.
  // Without O_NOFOLLOW, RESOLVE_NO_SYMLINKS refuses that link with ELOOP.
  flags &= ~O_NOFOLLOW;
  flags |= O_CLOEXEC;
  if (!openat2Missing) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = syscall(SYS_openat2, dirfd, name.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // Only a missing system call leads to the walk. Any other error is the answer for this path.
    if (errno != ENOSYS) return UniqueFd();
    openat2Missing = true;
  }
  return UniqueFd(openComponents(dirfd, name, flags, mode));
}

// Takes the walk even where openat2 exists.
UniqueFd openNoSymlinksPerComponent(int dirfd, const std::string& name, int flags, mode_t mode) {
  return UniqueFd(openComponents(dirfd, name, (flags & ~O_NOFOLLOW) | O_CLOEXEC, mode));
}

UniqueFd openDirectoryForSearch(int dirfd, const std::string& name) {
  // O_PATH needs no read permission on the folder and is enough as a base for further *at calls,
  // but its entries cannot be listed through it.
  return openNoSymlinks(dirfd, name, O_PATH | O_DIRECTORY);
}

UniqueFd openDirectoryForListing(int dirfd, const std::string& name) {
  return openNoSymlinks(dirfd, name, O_RDONLY | O_DIRECTORY);
}

void MadeFolders::add(int parentFd, const std::string& name) {
  // Keeps its own duplicate of the parent, so the caller may close or replace its descriptor. If
  // duplicating fails, the entry holds no descriptor and removeAll passes over it.
  folders_.emplace_back(UniqueFd(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0)), name);
}

void MadeFolders::removeAll() {
  // Goes backwards because a folder can be removed only after the folders made inside it.
  // AT_REMOVEDIR takes only empty folders, so one that has been filled since stays.
  for (auto it = folders_.rbegin(); it != folders_.rend(); ++it)
    if (it->first) ::unlinkat(it->first.get(), it->second.c_str(), AT_REMOVEDIR);
  folders_.clear();
}

bool accountMayMoveAway(int folderFd, const std::string& name, const FileStatus& status) {
  const uid_t account = geteuid();
  if (account == 0 || status.uid == account) return true;
  if (status.immutable || status.appendOnly) return false;
  const std::optional<FileStatus> folder = statFd(folderFd);
  if (!folder) return false;
  // In a sticky folder such as /tmp only the owner of the item or of the folder may rename an
  // entry, and the item is known here to belong to another account.
  if ((folder->mode & S_ISVTX) && folder->uid != account) return false;
  // Renaming changes the folder's entries, which takes write and search permission. AT_EACCESS
  // checks the effective ids, matching geteuid above.
  if (faccessat(folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
  // Moving a folder to another parent rewrites its ".." entry, so the folder itself must be
  // writable too.
  return !status.isDirectory() || faccessat(folderFd, name.c_str(), W_OK, AT_EACCESS) == 0;
}

// True for "/" and "/a/b"; false for "a/b", "/a/", "/a//b", "/a/./b" and "/a/../b". The text alone
// is judged and the disk is not asked.
bool isNormalAbsolutePath(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  for (size_t at = 1; at <= path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view name = path.substr(at, slash - at);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) return false;
    at = slash + 1;
  }
  return true;
}

// Each step opens one name relative to the folder already held, so renaming a folder above cannot
// redirect the rest of the walk. Repeated slashes are skipped, while "." and ".." fail with
// EINVAL. Missing folders are created only when `made` is given; after a failure those already
// created stay recorded there for the caller to remove.
UniqueFd openDirectoryFromRoot(const std::string& path, MadeFolders* made, mode_t mode) {
  if (path.empty() || path[0] != '/') {
    errno = EINVAL;
    return UniqueFd();
  }
  UniqueFd current = openDirectoryForSearch(AT_FDCWD, "/");
  if (!current) return current;
  size_t at = 1;
  while (at < path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    const std::string name = path.substr(at, slash - at);
    at = slash + 1;
    if (name.empty()) continue;
    if (name == "." || name == "..") {
      errno = EINVAL;
      return UniqueFd();
    }
    UniqueFd next = openDirectoryForSearch(current.get(), name);
    if (!next && errno == ENOENT && made) {
      // EEXIST means someone else made the folder in the meantime: it is used but not recorded, so
      // removeAll leaves it alone.
      if (::mkdirat(current.get(), name.c_str(), mode) == 0)
        made->add(current.get(), name);
      else if (errno != EEXIST)
        return UniqueFd();
      next = openDirectoryForSearch(current.get(), name);
    }
    if (!next) {
      // Closing the held folder may change errno, so the cause is kept across it.
      const int error = errno;
      current.reset();
      errno = error;
      return UniqueFd();
    }
    current = std::move(next);
  }
  return current;
}

namespace {

// One object in one mount: a mount placed over a folder (a FUSE mount, a bind
// mount of the folder itself) leaves its device and inode as they were.
bool sameObjectInSameMount(const FileStatus& a, const FileStatus& b) {
  // An unknown mount id on either side drops that comparison. With equal device and inode, mounts
  // 40 and 52 differ, while 40 and 0 count as the same.
  return a.device == b.device && a.inode == b.inode && (a.mountId == 0 || b.mountId == 0 || a.mountId == b.mountId);
}

}  // namespace

namespace {
// Declared ahead because the public overloads below call it before its definition. A null `mounts`
// means the path is looked up each time.
bool isStillAt(int fd, std::string_view path, const FileStatus& held, MountChanges* mounts);
}  // namespace

bool isStillAt(int fd, std::string_view path) {
  const std::optional<FileStatus> held = statFd(fd);
  return held && isStillAt(fd, path, *held);
}

bool isStillAt(int fd, std::string_view path, const FileStatus& held) {
  return isStillAt(fd, path, held, nullptr);
}

bool isStillAt(int fd, std::string_view path, const FileStatus& held, MountChanges& mounts) {
  return isStillAt(fd, path, held, &mounts);
}

// Changes are counted from this open, so the object must be made before the folders it is used to
// check are opened.
MountChanges::MountChanges() : table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
  // Without the table a change is assumed, and each check takes the full lookup.
  seen_ = !table_;
}

bool MountChanges::seen() {
  // The kernel reports a change to a poll only once, so the answer is stored and stays true from
  // then on.
  if (seen_) return true;
  pollfd table{table_.get(), POLLPRI, 0};
  // The table is always readable; a change is marked as a priority event.
  const int polled = ::poll(&table, 1, 0);
  // A failed poll counts as a change, which costs only a lookup.
  seen_ = polled < 0 || (table.revents & (POLLPRI | POLLERR | POLLNVAL)) != 0;
  return seen_;
}

namespace {

bool isStillAt(int fd, std::string_view path, const FileStatus& held, MountChanges* mounts) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char current[PATH_MAX];
  const ssize_t length = ::readlink(link, current, sizeof current);
  // readlink adds no terminator, so the length bounds the text. A result that fills the buffer may
  // be cut short and is treated as not told.
  if (length > 0 && static_cast<size_t>(length) < sizeof current && std::string_view(current, length) == path) {
    // The descriptor's own path stays the same under a mount placed over the
    // folder or over a folder above it: what the path reaches now decides,
    // unless no mount came or went since the folder was opened.
    if (mounts && !mounts->seen()) return true;
    const std::optional<FileStatus> reached = statPath(std::string(path));
    return reached && sameObjectInSameMount(held, *reached);
  }
  // Not told, or told another path (renamed, or " (deleted)"): the path
  // as it is now decides.
  UniqueFd now = openNoSymlinks(AT_FDCWD, std::string(path), O_PATH | O_DIRECTORY);
  // A path that is gone, or now leads through a link, counts as moved, even if the link ends at
  // the same folder.
  if (!now) return false;
  const std::optional<FileStatus> named = statFd(now.get());
  return named && sameObjectInSameMount(held, *named);
}

}  // namespace

// Cuts names off the end until the remainder exists, then puts them back behind its real path.
// With /link pointing to /data and no "new" in it, "/link/new/file" is cut to "/link" and returns
// "/data/new/file". If no leading part resolves, the path comes back unchanged.
std::string resolveExistingLinks(const std::string& path) {
  std::string existing = path;
  std::string rest;
  while (true) {
    // When only the root exists, `rest` already starts with a slash, and adding it to "/" would
    // give two.
    if (std::optional<std::string> out = realPath(existing)) return *out == "/" && !rest.empty() ? rest : *out + rest;
    size_t slash = existing.rfind('/');
    if (slash == std::string::npos || existing.size() <= 1) return path;
    rest = existing.substr(slash) + rest;
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }
}

std::string systemErrorText(int error) {
  char buffer[256];
  // GNU strerror_r returns the text, which may not be in the buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// One write may take only part of the text: of 10 bytes it may accept 4, and the loop goes on with
// the other 6. After a false result some of the text may already be written, and errno holds the
// cause.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // No progress and no error would repeat forever, so it is turned into EIO.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace bm
