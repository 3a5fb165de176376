#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/FileStatus.h"

namespace bm {

// A file time as whole seconds and nanoseconds since 1970, ordered by
// seconds, then nanoseconds.
using FileTimestamp = FileTime;

// The largest whole second not after the date and the nanoseconds of the
// rest (-1.5 s is -2 s and 500,000,000 ns). A date that is not finite or
// lies beyond the 64-bit range of seconds gives the nearest end of it.
FileTimestamp fileTimestampFromDate(Date date);
Date dateFromFileTimestamp(const FileTimestamp& stamp);

// The latest of the stamps; nothing for none.
std::optional<FileTimestamp> latestFileTimestamp(const std::vector<FileTimestamp>& stamps);

// The later of a status's modification and status-change times.
FileTimestamp lastChangeOf(const FileStatus& status);

// The identity of one object, taken when it is planned and compared again
// right before it moves. Equal only when every number is equal; a birth time
// the file system does not report is absent and equals only an absent one.
struct LaneFileIdentity {
  uint64_t dev = 0;
  uint64_t ino = 0;
  FileTimestamp ctime;
  std::optional<FileTimestamp> birthtime;
  uint64_t size = 0;

  static LaneFileIdentity of(const FileStatus& status);
  bool operator==(const LaneFileIdentity&) const = default;
};

}  // namespace bm
