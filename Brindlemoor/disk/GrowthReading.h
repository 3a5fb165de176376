#pragma once

#include <optional>
#include <string>

#include "disk/GrowthRecords.h"
#include "platform/Date.h"

namespace bm {

// One look at the volume that holds a folder: the reading and the volume's
// name (its label, else the system's name).
struct GrowthReading {
  GrowthSample sample;
  std::optional<std::string> name;
  bool operator==(const GrowthReading&) const = default;
};

// Nothing when the volume cannot be examined or reports no capacity. Blocks
// on the file system: call it off the main thread.
std::optional<GrowthReading> readVolume(const std::string& path, Date date);

}  // namespace bm
