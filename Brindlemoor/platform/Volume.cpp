/*
 * Answers which mount a path lies on, and that volume's name, size and free space. The kernel's
 * mount table is parsed into entries, and one of them is picked for a path by its mount point and,
 * where stat gives one, its device number. Mount point, file system and label lookups build on
 * that choice, while sizes come straight from statvfs. Nothing is cached: the path-based lookups
 * without a mount list read the table anew.
 */
#include "platform/Volume.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/HexDigits.h"
#include "platform/RealPath.h"

namespace bm {
namespace {

// udev escapes unsafe bytes of a label as "\xHH".
std::string unescapeHex(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // The bound keeps both digits inside the name. "My\x20Disk" gives 2 * 16 + 0 = 32, a space; a
    // sequence without two hex digits is copied as it stands.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      int high = hexValue(name[i + 2]), low = hexValue(name[i + 3]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 3;
        continue;
      }
    }
    out += name[i];
  }
  return out;
}

// Compares whole names: "/mnt/data2" is not within "/mnt/data", since the character after the
// prefix is no '/'. The root has its own case because its one character already is the slash.
bool isWithin(const std::string& path, const std::string& folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

}  // namespace

std::string unescapeOctal(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // A first digit of at most 3 keeps the value within a byte: \377 is 3 * 64 + 7 * 8 + 7 =
      // 255, and \040 is 32, a space.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<MountEntry> parseMountInfo(const std::string& text) {
  std::vector<MountEntry> mounts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, majorMinor, root, mountPoint, options, field;
    if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint >> options)) continue;
    // Skips the optional fields, whose number varies, up to the "-" before the type and source. On
    // a line without "-" the stream runs out, and the read of the type below drops the line.
    while (fields >> field && field != "-") {
    }
    MountEntry entry;
    // Compares whole options between commas. For "rw,noatime" it tests "rw" at 0, then "noatime"
    // from 3 to the clamped end at 10; `at` becomes 11 and the loop stops.
    for (size_t at = 0; at <= options.size();) {
      const size_t comma = std::min(options.find(',', at), options.size());
      if (options.compare(at, comma - at, "noatime") == 0) entry.noAccessTimes = true;
      at = comma + 1;
    }
    if (!(fields >> entry.fileSystemType >> entry.source)) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(majorMinor.c_str(), "%u:%u", &major, &minor) != 2) continue;
    entry.device = makedev(major, minor);
    // Unescaped only after the line was split, or a space within a mount point would cut the field
    // in two.
    entry.root = unescapeOctal(root);
    entry.mountPoint = unescapeOctal(mountPoint);
    entry.fileSystemType = unescapeOctal(entry.fileSystemType);
    entry.source = unescapeOctal(entry.source);
    mounts.push_back(std::move(entry));
  }
  return mounts;
}

// When the table cannot be read the text is empty, and so is the list.
std::vector<MountEntry> currentMounts() {
  std::ifstream file("/proc/self/mountinfo");
  std::stringstream text;
  text << file.rdbuf();
  return parseMountInfo(text.str());
}

// Prefers an entry whose device matches, then the longest mount point. With "/" on device A and
// "/mnt" on B, "/mnt/x" with device A picks "/", although "/mnt" is longer. Without a device,
// length alone decides.
std::optional<MountEntry> mountEntryFor(const std::vector<MountEntry>& mounts, const std::string& path,
                                        std::optional<uint64_t> device) {
  const MountEntry* best = nullptr;
  bool bestMatchesDevice = false;
  // Later lines are mounted over earlier ones at the same point.
  for (const MountEntry& entry : mounts) {
    if (!isWithin(path, entry.mountPoint)) continue;
    bool matchesDevice = device && entry.device == *device;
    // The >= lets a later line replace an earlier one with the same mount point; > would keep the
    // covered mount.
    if (!best || (matchesDevice && !bestMatchesDevice) ||
        (matchesDevice == bestMatchesDevice && entry.mountPoint.size() >= best->mountPoint.size())) {
      best = &entry;
      bestMatchesDevice = matchesDevice;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

// Returns the number from the mount table; `device` just guides the choice. Paths in two btrfs
// subvolumes can differ in st_dev and still give the same answer here.
std::optional<uint64_t> fileSystemOf(const std::vector<MountEntry>& mounts, const std::string& path,
                                     std::optional<uint64_t> device) {
  const std::optional<MountEntry> entry = mountEntryFor(mounts, path, device);
  if (!entry) return std::nullopt;
  return entry->device;
}

std::optional<uint64_t> fileSystemOf(const std::vector<MountEntry>& mounts, const std::string& path) {
  // Links are resolved first, since the mount is found by comparing path prefixes. A path that
  // cannot be resolved is used as written, and when stat fails too, the longest mount point
  // decides.
  const std::string real = realPath(path).value_or(path);
  struct stat st;
  std::optional<uint64_t> device;
  if (::stat(real.c_str(), &st) == 0) device = st.st_dev;
  return fileSystemOf(mounts, real, device);
}

// Both paths are looked up in one reading of the table. An unknown file system on either side
// gives false, even when both are unknown.
bool sameFileSystem(const std::string& a, const std::string& b) {
  const std::vector<MountEntry> mounts = currentMounts();
  const std::optional<uint64_t> first = fileSystemOf(mounts, a);
  return first && first == fileSystemOf(mounts, b);
}

std::optional<std::string> labelOfDevice(const std::string& sourceDevice, const std::string& byLabelFolder) {
  // Sources such as "tmpfs" are no device paths and have no label.
  if (sourceDevice.empty() || sourceDevice[0] != '/') return std::nullopt;
  std::string device = realPath(sourceDevice).value_or(sourceDevice);
  DIR* dir = ::opendir(byLabelFolder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> label;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Both sides are resolved, so a source that is itself a link still meets the label's link at
    // the same device node.
    if (realPath(byLabelFolder + "/" + name) == device) {
      label = unescapeHex(name);
      break;
    }
  }
  ::closedir(dir);
  return label;
}

std::string mountPointOf(const std::string& path) {
  std::string real = realPath(path).value_or(path);
  struct stat st;
  std::optional<uint64_t> device;
  if (::stat(real.c_str(), &st) == 0) device = st.st_dev;
  auto entry = mountEntryFor(currentMounts(), real, device);
  return entry ? entry->mountPoint : "/";
}

// Falls back to "Linux" when no mount is found or its device has no label or an empty one.
std::string volumeName(const std::string& path) {
  std::string real = realPath(path).value_or(path);
  struct stat st;
  std::optional<uint64_t> device;
  if (::stat(real.c_str(), &st) == 0) device = st.st_dev;
  if (auto entry = mountEntryFor(currentMounts(), real, device))
    if (auto label = labelOfDevice(entry->source); label && !label->empty()) return *label;
  return "Linux";
}

std::optional<VolumeFacts> volumeFacts(const std::string& path) {
  struct statvfs fs;
  struct stat st;
  if (::statvfs(path.c_str(), &fs) != 0 || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  VolumeFacts facts;
  // statvfs counts blocks in units of f_frsize. The cast comes before the multiplication so that
  // the product is computed in 64 bits.
  facts.capacity = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  facts.available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  facts.device = st.st_dev;
  facts.mountPoint = mountPointOf(path);
  facts.name = volumeName(path);
  return facts;
}

ReserveKind reserveKindOf(unsigned long fileSystemType) {
  // ext2, ext3 and ext4 share one magic number and one reserve for root.
  if (fileSystemType == EXT4_SUPER_MAGIC) return ReserveKind::forRoot;
  if (fileSystemType == BTRFS_SUPER_MAGIC) return ReserveKind::forMetadata;
  return ReserveKind::unnamed;
}

std::optional<VolumeSpace> volumeSpace(const std::string& path) {
  struct statvfs fs;
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  VolumeSpace space;
  space.capacity = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  space.available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
  // What is free but not available to ordinary users: 500 free and 450 available blocks of 4096
  // bytes give 50 * 4096 = 204800. The test keeps the unsigned subtraction from wrapping.
  if (fs.f_bfree > fs.f_bavail) space.reserved = static_cast<uint64_t>(fs.f_bfree - fs.f_bavail) * fs.f_frsize;
  struct statfs type;
  // The kind is an extra: when statfs fails, the sizes are still returned and the kind keeps its
  // default.
  if (::statfs(path.c_str(), &type) == 0) space.reserveKind = reserveKindOf(static_cast<unsigned long>(type.f_type));
  return space;
}

std::string rootVolumeName() {
  return volumeName("/");
}

}  // namespace bm
