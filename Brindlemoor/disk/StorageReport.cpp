/*
 * Copies a probe's figures into a report, and replaces capacity and free space in an existing one
 * while its reserve and snapshot facts stay as they were.
 */
#include "disk/StorageReport.h"

namespace bm {

StorageReport buildStorageReport(const StorageProbeInput& input) {
  StorageReport report;
  report.totalCapacity = input.totalCapacity;
  report.available = input.available;
  report.reservedBytes = input.reservedBytes;
  report.reserveKind = input.reserveKind;
  report.snapshots = input.snapshots;
  return report;
}

StorageReport withVolumeSpace(StorageReport report, uint64_t capacity, uint64_t available) {
  report.totalCapacity = capacity;
  report.available = available;
  return report;
}

}  // namespace bm
