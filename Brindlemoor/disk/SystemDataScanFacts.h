#pragma once

#include <cstdint>
#include <optional>

#include "disk/StorageReport.h"
#include "disk/SystemDataBreakdown.h"
#include "disk/SystemDataMeasurement.h"

namespace bm {

// What the System Data breakdown needs of the home scan.
struct SystemDataScanFacts {
  std::optional<StorageReport> storage;             // the last storage report
  std::optional<uint64_t> knownHomeFootprintBytes;  // measured or saved
  bool hasScanned = false;                          // a home scan ran since launch
  bool wasTruncated = false;                        // that scan stopped short
  bool operator==(const SystemDataScanFacts&) const = default;
};

namespace SystemData {
// The breakdown over the scan's facts and a measurement; nothing without a
// storage report or with a capacity of 0.
std::optional<SystemDataBreakdown> breakdownFor(const SystemDataScanFacts& scan,
                                                const std::optional<SystemDataMeasurement>& measurement);
}  // namespace SystemData

}  // namespace bm
