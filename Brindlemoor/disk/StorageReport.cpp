#include "disk/StorageReport.h"

namespace bm {

StorageReport buildStorageReport(const StorageProbeInput& input) {
  StorageReport report;
  report.totalCapacity = input.totalCapacity;
  report.rawFree = input.rawFree;
  report.importantAvailable = input.rawFree;
  report.reservedBytes = input.reservedBytes;
  report.snapshots = input.snapshots;
  return report;
}

StorageReport withVolumeSpace(StorageReport report, uint64_t capacity, uint64_t free, uint64_t available) {
  report.totalCapacity = capacity;
  report.rawFree = free;
  report.importantAvailable = available;
  return report;
}

}  // namespace bm
