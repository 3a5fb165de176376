#include "disk/GrowthReading.h"

#include "platform/Volume.h"

namespace bm {

std::optional<GrowthReading> readVolume(const std::string& path, Date date) {
  const std::optional<VolumeFacts> facts = volumeFacts(path);
  if (!facts || facts->capacity == 0) return std::nullopt;
  // Nothing here is purged on demand: what is available for important use is what is free.
  return GrowthReading{GrowthSample(date, facts->available, facts->available, facts->capacity), facts->name};
}

}  // namespace bm
