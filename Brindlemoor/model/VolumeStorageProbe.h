#pragma once

#include <optional>

#include "disk/StorageReport.h"

namespace bm {

// The storage report of the volume holding the home folder, from the
// platform's volume facts: capacity, free and important-use free space, and
// the purgeable space between them. It stands in for the disk-facts probe,
// which adds the snapshot list and the explained buckets. Nothing when the
// volume cannot be read.
std::optional<StorageReport> volumeStorageReport(bool homeAccessAvailable, bool measureDeveloper);

}  // namespace bm
