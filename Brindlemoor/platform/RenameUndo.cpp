/*
 * Sends a renamed item back without replacing anything and, when that fails, works out the path
 * where it now lies.
 */
#include "platform/RenameUndo.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/FileStatus.h"

namespace bm {

int renameNoReplace(int fromDir, const char* fromName, int toDir, const char* toName) {
  return ::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE);
}

std::string currentPathOf(int fd) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t length = ::readlink(link, path, sizeof path);
  // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
  // cut.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path || path[0] != '/') return {};
  const std::string_view named(path, static_cast<size_t>(length));
  // The kernel appends this to the path of a removed object, which no longer has one.
  if (named.ends_with(" (deleted)")) return {};
  return std::string(named);
}

RenameUndo undoRename(int dir, const std::string& name, std::string_view dirPath, int backDir,
                      const std::string& backName, ExclusiveRename rename) {
  if (rename(dir, name.c_str(), backDir, backName.c_str()) == 0) return {};
  // errno is taken before the lookups below can change it; EIO stands in for 0, which would mean
  // the item is back.
  RenameUndo stays{errno ? errno : EIO, {}};
  std::string folder = isStillAt(dir, dirPath) ? std::string(dirPath) : currentPathOf(dir);
  if (!folder.empty()) stays.liesAt = folder == "/" ? "/" + name : folder + "/" + name;
  return stays;
}

}  // namespace bm
