#pragma once

#include <optional>

#include "disk/StorageReport.h"

namespace bm {

class PathPolicy;

// The storage report of the volume that holds the home folder of `paths`.
// Nothing when the volume cannot be read.
std::optional<StorageReport> probeStorage(const PathPolicy& paths, bool homeAccessAvailable);

}  // namespace bm
