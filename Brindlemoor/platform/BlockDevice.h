#pragma once

#include <cstdint>
#include <optional>

namespace bm {

// What the kernel says of the disk under a file system: whether its queue is
// marked rotational (/sys/dev/block/MAJOR:MINOR, or the whole disk's queue
// for a partition). Nothing for a device without a block queue (tmpfs,
// overlay, network file systems). Virtual disks often report 1 whatever
// they sit on, so a caller measures before it trusts a yes.
std::optional<bool> blockDeviceReportsRotational(uint64_t device);

// Where on the disk the byte at `offset` of the open file lies (FIEMAP),
// for reading files in the order a spinning disk passes them. Nothing when
// the file system does not say (a hole, inline data, no FIEMAP).
std::optional<uint64_t> physicalOffsetOf(int fd, uint64_t offset);

}  // namespace bm
