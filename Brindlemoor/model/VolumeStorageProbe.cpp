/*
 * Turns the platform's facts about the volume of the home path into a storage report, or nothing
 * when there are none.
 */
#include "model/VolumeStorageProbe.h"

#include "platform/Home.h"
#include "platform/Volume.h"

namespace bm {

std::optional<StorageReport> volumeStorageReport(bool, bool) {
  std::optional<VolumeFacts> facts = volumeFacts(userHomePath());
  if (!facts) return std::nullopt;
  StorageReport report;
  report.totalCapacity = facts->capacity;
  report.rawFree = facts->available;
  report.importantAvailable = facts->importantAvailable;
  // An important figure below the plain one counts as 0, since the unsigned subtraction would
  // wrap.
  report.purgeable = facts->importantAvailable >= facts->available ? facts->importantAvailable - facts->available : 0;
  report.snapshotAvailability = SnapshotAvailability::unavailableSandbox;
  return report;
}

}  // namespace bm
