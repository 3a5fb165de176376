#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/UniqueFd.h"

namespace bm {

struct FileTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  bool operator==(const FileTime&) const = default;
  auto operator<=>(const FileTime&) const = default;
  double asSeconds() const { return static_cast<double>(seconds) + static_cast<double>(nanoseconds) / 1e9; }
};

// What statx says of one entry, never following a final link. Devices are
// the full 64-bit dev_t (makedev of statx's major and minor).
struct FileStatus {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;  // type and permission bits, as st_mode
  uint64_t linkCount = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint64_t size = 0;
  uint64_t blocks = 0;  // 512-byte blocks allocated
  FileTime accessed;
  FileTime modified;
  FileTime changed;
  std::optional<FileTime> born;  // absent when the file system does not report it
  // The mount the entry belongs to (statx mount id); 0 when the kernel does not
  // say. A bind mount keeps the device of its source, so only this tells that
  // a walk would step into another mount.
  uint64_t mountId = 0;
  // The file system's immutable and append-only attributes (chattr +i, +a),
  // false where it does not report them.
  bool immutable = false;
  bool appendOnly = false;

  bool isDirectory() const;
  bool isRegular() const;
  bool isSymlink() const;
  uint64_t allocatedBytes() const { return blocks * 512; }
  bool operator==(const FileStatus&) const = default;
};

// Whether `entry` lies in another mount than `folder`, by the mount ids: a
// bind mount keeps its source's device, and a btrfs subvolume has a device
// of its own yet stays in its parent's mount, where a rename carries it.
// Where the kernel gives no mount id, another device counts as another mount.
inline bool isOtherMount(const FileStatus& entry, const FileStatus& folder) {
  if (entry.mountId != 0 && folder.mountId != 0) return entry.mountId != folder.mountId;
  return entry.device != folder.device;
}

// Whether `entry` lies on another device than `folder` or in another mount:
// what a walk that keeps to one device never enters (the space scan, whose
// shared extents are counted by device, sees a subvolume as unseen).
inline bool isOtherDevice(const FileStatus& entry, const FileStatus& folder) {
  return entry.device != folder.device || isOtherMount(entry, folder);
}

// Whether `entry`, in `folder`, is the root of a subvolume of the folder's
// file system (btrfs): a device of its own in the same mount.
inline bool isSubvolumeRoot(const FileStatus& entry, const FileStatus& folder) {
  return entry.device != folder.device && entry.mountId != 0 && entry.mountId == folder.mountId;
}

// Whether a rename can take `entry` out of `folder` into the folder
// `target`: one mount, and `entry` in `target`'s subvolume or a subvolume's
// root, which btrfs renames across the subvolumes of a mount (anything else
// crossing them fails with EXDEV).
inline bool renameReaches(const FileStatus& entry, const FileStatus& folder, const FileStatus& target) {
  if (isOtherMount(entry, folder) || isOtherMount(folder, target)) return false;
  return entry.device == target.device || isSubvolumeRoot(entry, folder);
}

// statx(dirfd, name, AT_SYMLINK_NOFOLLOW, basic stats + birth time). With an
// empty name, the status of `dirfd` itself (AT_EMPTY_PATH). On failure,
// nothing and errno is set.
std::optional<FileStatus> statAt(int dirfd, const std::string& name);
// Same for an absolute or relative path from the current folder (lstat).
std::optional<FileStatus> statPath(const std::string& path);
// The status of an open descriptor.
std::optional<FileStatus> statFd(int fd);
// Whether this process's account may take `name` (read as `status`) out of
// the open folder `folderFd`, as a move to the Trash does: true for the
// account's own items and for root; false for another account's item in a
// folder this account may not change, in another account's folder that
// only each item's owner may empty (sticky), for another account's folder
// this one may not write (moving a folder rewrites its ".."), or for an
// item marked immutable or append-only.
bool accountMayMoveAway(int folderFd, const std::string& name, const FileStatus& status);

// Opens `name` relative to `dirfd` (AT_FDCWD allowed) with openat2 and
// RESOLVE_NO_SYMLINKS, so a symbolic link anywhere in `name` fails with
// ELOOP (the caller's "link refused" case). `flags` must not hold O_NOFOLLOW;
// O_CLOEXEC is always added. Returns an invalid UniqueFd and sets errno on
// failure. Falls back to openat(O_NOFOLLOW) per component where the kernel
// has no openat2 (reporting ELOOP for a link as well).
UniqueFd openNoSymlinks(int dirfd, const std::string& name, int flags, mode_t mode = 0);

// Writes all of `text` to `fd`, again after EINTR and short writes; false
// with errno set when it cannot.
bool writeAll(int fd, std::string_view text);

// The fallback of openNoSymlinks where the kernel has no openat2: each
// component opened O_NOFOLLOW in turn, a link anywhere failing with ELOOP.
UniqueFd openNoSymlinksPerComponent(int dirfd, const std::string& name, int flags, mode_t mode = 0);

// A search-only descriptor of a directory (O_PATH | O_DIRECTORY), no links
// followed; needs no read right on the directory.
UniqueFd openDirectoryForSearch(int dirfd, const std::string& name);

// A readable descriptor of a directory (O_RDONLY | O_DIRECTORY), no links
// followed.
UniqueFd openDirectoryForListing(int dirfd, const std::string& name);

// Folders that openDirectoryFromRoot made on its way, so that work which then
// fails can take them away again.
class MadeFolders {
 public:
  // Records `name` made below the open folder `parentFd` (kept open here).
  void add(int parentFd, const std::string& name);
  bool empty() const { return folders_.empty(); }
  // Removes them, innermost first, each only while it is still empty.
  void removeAll();

 private:
  std::vector<std::pair<UniqueFd, std::string>> folders_;
};

// Whether `path` is already in the one form the path helpers give: absolute,
// no NUL byte, no empty, "." or ".." component, no trailing "/" (except "/").
// Lets the helpers take such a path as it is instead of rebuilding it.
bool isNormalAbsolutePath(std::string_view path);

// Opens the folder at the absolute `path` for search, one component at a
// time from "/", never through a link (ELOOP); "." and ".." are refused
// (EINVAL). With `made`, each missing folder is created with `mode` and
// recorded there; without it a missing folder fails (ENOENT). Returns an
// invalid UniqueFd with errno set on failure.
UniqueFd openDirectoryFromRoot(const std::string& path, MadeFolders* made = nullptr, mode_t mode = 0700);

// Whether the open folder `fd` is still the one that the normal absolute
// `path` names now, without links and in the same mount: a folder opened for
// an earlier item may have been renamed since (out of the home, into a
// secret folder), or had another file system mounted over it or over a
// folder above it. Told by the descriptor's own path and what that path
// reaches now where the kernel gives it, else by opening `path` afresh from
// "/" and comparing.
bool isStillAt(int fd, std::string_view path);
// The same for a folder whose own status (`held`, statFd of `fd`) the caller
// keeps: a descriptor's device, inode and mount never change.
bool isStillAt(int fd, std::string_view path, const FileStatus& held);

// Whether this process's mount table changed since this was made: one poll
// of /proc/self/mountinfo, which the kernel marks at every mount and
// unmount. Once it saw a change, or where it cannot tell, it says so from
// then on. One thread's; a run makes its own before it opens its folders.
class MountChanges {
 public:
  MountChanges();
  bool seen();

 private:
  UniqueFd table_;
  bool seen_ = false;
};

// isStillAt for the folders a run opened after `mounts` was made: while no
// mount came or went, a folder whose own path is unchanged is still what
// that path reaches.
bool isStillAt(int fd, std::string_view path, const FileStatus& held, MountChanges& mounts);

// `path` with the links of its longest existing leading part resolved and
// the rest kept. For folders a user may keep behind a link, resolved once
// before they are then opened without following links.
std::string resolveExistingLinks(const std::string& path);

// The platform's text for an errno value ("Permission denied").
std::string systemErrorText(int error);

}  // namespace bm
