#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

// Capacity facts of the volume that holds a path (statvfs).
struct VolumeFacts {
  uint64_t capacity = 0;   // f_blocks * f_frsize
  uint64_t available = 0;  // f_bavail * f_frsize
  uint64_t device = 0;
  std::string mountPoint;
  std::string name;  // volumeName(path)
  bool operator==(const VolumeFacts&) const = default;
};

// Nothing when the path cannot be examined (errno says why).
std::optional<VolumeFacts> volumeFacts(const std::string& path);

// What the blocks a file system keeps back from the user (free, yet not
// available) are for: on ext2/3/4 root's reserve, which root may still
// write; on btrfs the free room of its metadata chunks, which no one's
// files can use; elsewhere nothing this app can name.
enum class ReserveKind { unnamed, forRoot, forMetadata };
// The kind for a statfs f_type.
ReserveKind reserveKindOf(unsigned long fileSystemType);

// The statvfs figures alone, without reading the mount table.
struct VolumeSpace {
  uint64_t capacity = 0;                           // f_blocks * f_frsize
  uint64_t available = 0;                          // f_bavail * f_frsize
  uint64_t reserved = 0;                           // (f_bfree - f_bavail) * f_frsize: kept back from the user
  ReserveKind reserveKind = ReserveKind::unnamed;  // what `reserved` is for
  bool operator==(const VolumeSpace&) const = default;
};
std::optional<VolumeSpace> volumeSpace(const std::string& path);

// The label of the mount that holds `path` (/proc/self/mountinfo, then
// /dev/disk/by-label); "Linux" when it has none.
std::string volumeName(const std::string& path);

// The root file system's label, else "Linux".
std::string rootVolumeName();

// The mount point holding `path` (longest mountinfo prefix); "/" when unknown.
std::string mountPointOf(const std::string& path);

// A field of a /proc table (mountinfo, swaps) as the kernel escapes it:
// space, tab, newline and backslash as three octal digits ("\040" → " ").
std::string unescapeOctal(std::string_view field);

// One line of /proc/self/mountinfo, its fields unescaped ("\040" → " ").
struct MountEntry {
  uint64_t device = 0;  // makedev(major, minor)
  std::string root;     // the part of the file system mounted here
  std::string mountPoint;
  std::string fileSystemType;
  std::string source;          // e.g. "/dev/sda2"
  bool noAccessTimes = false;  // mounted "noatime": access times are never updated
  bool operator==(const MountEntry&) const = default;
};

std::vector<MountEntry> parseMountInfo(const std::string& text);
std::vector<MountEntry> currentMounts();

// The entry whose mount point is the longest prefix of `path` (an absolute,
// canonical path), preferring entries of `device` when given.
std::optional<MountEntry> mountEntryFor(const std::vector<MountEntry>& mounts, const std::string& path,
                                        std::optional<uint64_t> device = std::nullopt);

// The file system that holds `path` (absolute, canonical), by `mounts` and
// the path's own device number (stat's, when known): the device number of its
// mount, which every subvolume of a btrfs and every bind mount of one file
// system share (stat's is the btrfs subvolume's own), and which no two file
// systems share (two tmpfs have one source and type). Nothing when no mount
// holds the path.
std::optional<uint64_t> fileSystemOf(const std::vector<MountEntry>& mounts, const std::string& path,
                                     std::optional<uint64_t> device);
// The same for a path as it lies on this machine (resolved and stat'ed).
std::optional<uint64_t> fileSystemOf(const std::vector<MountEntry>& mounts, const std::string& path);
// Whether `a` and `b` lie on one file system, by the current mount table.
bool sameFileSystem(const std::string& a, const std::string& b);

// The label of `sourceDevice` from the links in `byLabelFolder` (udev's
// "\x20" escapes undone); nothing when no link points at it.
std::optional<std::string> labelOfDevice(const std::string& sourceDevice,
                                         const std::string& byLabelFolder = "/dev/disk/by-label");

}  // namespace bm
