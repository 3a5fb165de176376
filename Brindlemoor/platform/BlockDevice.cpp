/*
 * Answers two questions about storage through Linux interfaces: whether a device reports itself as
 * rotational, read from sysfs, and where a file's byte lies physically, asked of the file system
 * by ioctl. Both return nothing when there is no usable answer.
 */
#include "platform/BlockDevice.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

namespace bm {
namespace {

std::optional<bool> rotationalFlagAt(const std::string& queueFolder) {
  std::ifstream in(queueFolder + "/rotational");
  int flag = -1;
  // A missing file, unreadable text or a value other than 0 and 1 leaves the answer unknown rather
  // than false.
  if (!(in >> flag) || (flag != 0 && flag != 1)) return std::nullopt;
  return flag == 1;
}

}  // namespace

std::optional<bool> blockDeviceReportsRotational(uint64_t device) {
  const std::string folder =
      "/sys/dev/block/" + std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
  if (std::optional<bool> own = rotationalFlagAt(folder + "/queue")) return own;
  // A partition has no queue of its own: its disk's folder is the one above.
  return rotationalFlagAt(folder + "/../queue");
}

std::optional<uint64_t> physicalOffsetOf(int fd, uint64_t offset) {
  // The fiemap header ends in an open array, so the buffer adds room for the one extent requested.
  alignas(fiemap) unsigned char buffer[sizeof(fiemap) + sizeof(fiemap_extent)];
  std::memset(buffer, 0, sizeof buffer);
  auto* map = reinterpret_cast<fiemap*>(buffer);
  map->fm_start = offset;
  map->fm_length = 1;
  map->fm_extent_count = 1;
  // An offset inside a hole succeeds with no mapped extents, which also yields nothing.
  if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return std::nullopt;
  const fiemap_extent& extent = map->fm_extents[0];
  // With these flags the physical address is not known or cannot be used as a plain block
  // position.
  if (extent.fe_flags & (FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_NOT_ALIGNED))
    return std::nullopt;
  if (offset < extent.fe_logical) return extent.fe_physical;
  // Offset 5000 in an extent at logical 4096 and physical 1048576 gives 1048576 + 904 = 1049480.
  return extent.fe_physical + (offset - extent.fe_logical);
}

}  // namespace bm
