#include "disk/StorageProbe.h"

#include "platform/Home.h"
#include "platform/Volume.h"

namespace bm {

std::optional<std::string> readLocalSnapshotList() {
  return std::nullopt;
}

std::optional<StorageReport> probeStorage(bool homeAccessAvailable, bool measureDeveloper) {
  return probeStorageAt(userHomePath(), homeAccessAvailable, measureDeveloper, readLocalSnapshotList);
}

std::optional<StorageReport> probeStorageAt(const std::string& volumePath, bool homeAccessAvailable,
                                            bool measureDeveloper, const SnapshotListReader& readSnapshots) {
  std::optional<VolumeSpace> space = volumeSpace(volumePath);
  if (!space) return std::nullopt;
  StorageProbeInput input;
  input.volumePath = volumePath;
  input.totalCapacity = space->capacity;
  input.rawFree = space->available;
  // No purgeable space here: free for important use is plain free space.
  input.importantUsage = space->available;
  input.reservedBytes = space->reserved;
  input.homeAccessAvailable = homeAccessAvailable;
  if (readSnapshots) input.snapshotsStdout = readSnapshots();
  return buildStorageReport(input, measureDeveloper);
}

}  // namespace bm
