#include "disk/StorageProbe.h"

#include "fs/PathPolicy.h"
#include "platform/Volume.h"

namespace bm {

std::optional<StorageReport> probeStorage(const PathPolicy& paths, bool homeAccessAvailable) {
  const std::string& home = paths.home();
  std::optional<VolumeSpace> space = volumeSpace(home);
  if (!space) return std::nullopt;
  StorageProbeInput input;
  input.volumePath = home;
  input.totalCapacity = space->capacity;
  input.rawFree = space->available;
  // No purgeable space here: free for important use is plain free space.
  input.importantUsage = space->available;
  input.reservedBytes = space->reserved;
  input.homeAccessAvailable = homeAccessAvailable;
  return buildStorageReport(input);
}

}  // namespace bm
