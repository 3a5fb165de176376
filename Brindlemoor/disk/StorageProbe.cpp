#include "disk/StorageProbe.h"

#include <functional>

#include "disk/LocalSnapshots.h"
#include "disk/TmutilRunner.h"
#include "fs/PathPolicy.h"
#include "platform/Volume.h"

namespace bm {

std::optional<std::string> readLocalSnapshotList(SnapshotCommandRunner& runner) {
  LocalSnapshotListing listing = LocalSnapshots::list(runner);
  if (listing.kind != LocalSnapshotListing::Kind::listed) return std::nullopt;
  std::string names;
  for (const LocalSnapshot& snapshot : listing.snapshots) names.append(snapshot.name).append("\n");
  return names;
}

std::optional<std::string> readLocalSnapshotList() {
  TmutilRunner runner;
  return readLocalSnapshotList(runner);
}

std::optional<StorageReport> probeStorage(const PathPolicy& paths, bool homeAccessAvailable, bool measureDeveloper) {
  return probeStorageAt(paths, homeAccessAvailable, measureDeveloper, [] { return readLocalSnapshotList(); });
}

std::optional<StorageReport> probeStorageAt(const PathPolicy& paths, bool homeAccessAvailable, bool measureDeveloper,
                                            const SnapshotListReader& readSnapshots) {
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
  if (readSnapshots) input.snapshotsStdout = readSnapshots();
  std::function<uint64_t()> measure;
  if (measureDeveloper) measure = [&paths] { return measureDeveloperFolder(paths); };
  return buildStorageReport(input, measure);
}

}  // namespace bm
