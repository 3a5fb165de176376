/*
 * Takes an exclusive lock on a named file and opens a folder private to this user. takeWriterLock
 * opens the name relative to a folder descriptor, checks what it really opened, and only then
 * locks it; anything at the name that is not a plain file is removed and the open tried again.
 * openPrivateFolder yields a descriptor of the kind takeWriterLock wants, after the same ownership
 * and mode checks. Both report failure through a text for the user and leave no descriptor open.
 */
#include "platform/WriterLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileStatus.h"

namespace bm {

WriterLock takeWriterLock(int folder, const std::string& name, const std::string& shown) {
  WriterLock lock;
  auto refuse = [&](const std::string& why) {
    lock.fd.reset();
    lock.state = WriterLock::State::refused;
    lock.problem = shown + " " + why;
    // The lambda holds lock by reference, so a plain return would ask for a copy instead of a
    // move.
    return std::move(lock);
  };
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_NOFOLLOW makes a link at the name fail here instead of leading to its target. O_CLOEXEC
    // keeps a program started later from inheriting the descriptor, and the lock with it.
    lock.fd.reset(::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    // Saved at once, because the fstatat further down overwrites errno and the refusals there need
    // the reason the open failed.
    const int openError = lock.fd ? 0 : errno;
    struct stat status {};
    // Asked of the descriptor, not the name, so the answer holds for the opened file even if the
    // name is replaced meanwhile.
    if (lock.fd && ::fstat(lock.fd.get(), &status) == 0 && S_ISREG(status.st_mode)) {
      if (status.st_uid != ::geteuid())
        return refuse("belongs to another user (uid " + std::to_string(status.st_uid) + ")");
      // The mode given to openat counts only for a new file. An older one at 0644 has 0644 & 077 =
      // 044 and is narrowed to 0600.
      if ((status.st_mode & 077) != 0 && ::fchmod(lock.fd.get(), 0600) != 0)
        return refuse("cannot be made private: " + systemErrorText(errno));
      if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) == 0) {
        lock.state = WriterLock::State::held;
        return lock;
      }
      if (errno == EWOULDBLOCK) {
        lock.fd.reset();
        lock.state = WriterLock::State::busy;
        lock.problem = shown + " is held by another process";
        return lock;
      }
      return refuse("cannot be locked: " + systemErrorText(errno));
    }
    // A FIFO can be opened and still end up here, so there may be a descriptor to close.
    lock.fd.reset();
    // Not a plain file: a link, a folder, a socket or a FIFO makes way.
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return refuse("cannot be read: " + systemErrorText(errno));
      // Nothing there, and the folder would not take a new file.
      if (openError == EROFS) return refuse("cannot be made: its folder is read-only (" + systemErrorText(EROFS) + ")");
      if (openError == EACCES || openError == EPERM)
        return refuse("cannot be made: its folder is read-only for this user (" + systemErrorText(openError) + ")");
      if (openError != 0 && openError != ENOENT && openError != EEXIST)
        return refuse("cannot be made: " + systemErrorText(openError));
      // The name was there for one call and not for the other, so the next attempt may create it.
      continue;  // gone meanwhile
    }
    if (S_ISREG(status.st_mode)) {
      // A plain file we may not open: another user's.
      if (status.st_uid != ::geteuid())
        return refuse("belongs to another user (uid " + std::to_string(status.st_uid) + ")");
      if (openError == EROFS)
        return refuse("cannot be opened for writing: its folder is read-only (" + systemErrorText(EROFS) + ")");
      return refuse("cannot be opened: " + systemErrorText(openError));
    }
    // AT_REMOVEDIR takes only an empty folder, so one with contents ends in a refusal and loses
    // nothing. ENOENT means someone else removed it first, which serves as well.
    if (::unlinkat(folder, name.c_str(), S_ISDIR(status.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
      return refuse("is not a plain file and cannot be replaced: " + systemErrorText(errno));
  }
  return refuse("keeps changing");
}

UniqueFd openPrivateFolder(const std::string& path, std::string& problem) {
  if (path.empty() || path[0] != '/') {
    problem = "\"" + path + "\" is not an absolute path";
    return {};
  }
  UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) {
    problem = path + " cannot be opened: " + systemErrorText(errno);
    return {};
  }
  struct stat status {};
  if (::fstat(folder.get(), &status) != 0) {
    problem = path + " cannot be read: " + systemErrorText(errno);
    return {};
  }
  if (status.st_uid != ::geteuid()) {
    problem = path + " belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    return {};
  }
  // Drops group and other bits and keeps the rest: 02755 becomes 02700.
  if ((status.st_mode & 077) != 0 && ::fchmod(folder.get(), status.st_mode & 07700) != 0) {
    problem = path + " is open to other users and cannot be made private: " + systemErrorText(errno);
    return {};
  }
  return folder;
}

}  // namespace bm
