#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileStatus.h"
#include "platform/Volume.h"

namespace bm {

// A physical range of the disk that the file system flags as shared with
// another file (or another part of the same one).
struct SharedExtent {
  uint64_t physical = 0;
  uint64_t length = 0;
  bool operator==(const SharedExtent&) const = default;
};

// What the file system says of one regular file's shared storage.
struct CloneInfo {
  uint64_t privateBytes = 0;              // bytes only this file owns
  std::optional<uint64_t> cloneId;        // never reported on Linux
  std::optional<uint64_t> cloneRefCount;  // never reported on Linux
  std::vector<SharedExtent> sharedExtents = {};
  bool operator==(const CloneInfo&) const = default;
};

// Reads clone information relative to a directory descriptor, never
// following links. The live reader asks only file systems that can share
// extents (btrfs, bcachefs, XFS made with reflink; by statfs f_type and
// XFS's geometry, cached per device) with
// FIEMAP: extents flagged shared are shared, every other allocated byte
// (st_blocks, which also holds XFS copy-on-write blocks FIEMAP does not map)
// private. Elsewhere it answers nothing without an extra call. The walks and
// checks that read clone information are handed a reader (the live one when
// none is given); tests hand their own.
class CloneAttributeReader {
 public:
  virtual ~CloneAttributeReader() = default;
  // Nothing when the file has no clone information. Throws
  // std::system_error when the file system call fails.
  virtual std::optional<CloneInfo> read(int dirfd, const std::string& name, const FileStatus& status) = 0;
  // Whether `read` may find shared extents in this file, in the folder open
  // as `dirfd`: false only where its file system cannot share them. Cheap:
  // the answer is kept per device.
  virtual bool mayShare(int dirfd, const FileStatus& status);

  // The machine's: one for the process, as it paces the reads of each
  // device for every walk at once.
  static CloneAttributeReader& live();
};

// Whether the file system holding `path` is btrfs with more than the one
// subvolume a walk below its mount sees: another subvolume or snapshot of it
// is mounted, or the part mounted at `path` is not the top level. Its files
// may then share extents with files no walk of `path` meets. False for other
// file systems.
bool btrfsMayHoldUnseenReferences(const std::vector<MountEntry>& mounts, const std::string& path);

// Whether a folder met on another device during a walk is the root of a
// btrfs subvolume or snapshot (inode 256 on btrfs), whose files may share
// extents with the ones being walked.
bool isBtrfsSubvolumeRoot(int fd, const FileStatus& status);

// Whether a file is a dataless placeholder of a cloud provider, handed to
// the walks and checks that skip or refuse them. The default answers never,
// as on a Linux disk; tests pass a function to drive the dataless paths.
class DatalessPredicate {
 public:
  using Function = bool (*)(const FileStatus&, const std::string& path);
  DatalessPredicate() = default;
  explicit DatalessPredicate(Function function) : function_(function) {}

  bool isDataless(const FileStatus& status, const std::string& path) const {
    return function_ && function_(status, path);
  }
  // Whether it may ever answer yes: else a walk need not join a file's path
  // to ask.
  bool mayAnswerYes() const { return function_ != nullptr; }

 private:
  Function function_ = nullptr;
};

}  // namespace bm
