#include "disk/SystemDataScanFacts.h"

namespace bm::SystemData {

std::optional<SystemDataBreakdown> breakdownFor(const SystemDataScanFacts& scan,
                                                const std::optional<SystemDataMeasurement>& measurement) {
  if (!scan.storage || scan.storage->totalCapacity == 0) return std::nullopt;
  SystemDataInput input;
  input.report = *scan.storage;
  input.homeBytes = scan.knownHomeFootprintBytes;
  // A saved measurement from before this launch counts as whole.
  input.homeComplete = !scan.hasScanned || !scan.wasTruncated;
  input.measurement = measurement;
  return makeBreakdown(input);
}

}  // namespace bm::SystemData
