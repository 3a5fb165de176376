#include "inventory/InventoryGrowthComparison.h"

#include "inventory/RawValues.h"

namespace bm {
namespace {

using Reason = InventoryGrowthUnknownReason;

constexpr RawValues<Reason, 9> kReasonNames{{"changedScope", "changedPathOrKind", "incompleteMeasurement",
                                             "missingMeasurement", "changedMeasurementBasis", "olderObservation",
                                             "missingBaseline", "changedAllocationSource", "unknownAllocationSource"}};

// The first reason the two observations cannot be compared, if any.
std::optional<Reason> incomparability(const InventoryObservation& current, const InventoryScope& currentScope,
                                      const InventoryObservation& baseline, const InventoryScope& baselineScope,
                                      InventoryGrowthMetric metric) {
  if (!(currentScope == baselineScope)) return Reason::changedScope;
  if (!currentScope.contains(current.path()) || !baselineScope.contains(baseline.path())) return Reason::changedScope;
  if (!(current.path() == baseline.path()) || current.kind() != baseline.kind()) return Reason::changedPathOrKind;
  if (current.observedAt() < baseline.observedAt()) return Reason::olderObservation;
  const InventorySizeObservation& now = current.size();
  const InventorySizeObservation& then = baseline.size();
  if (now.basis != then.basis) return Reason::changedMeasurementBasis;
  if (now.coverage != InventorySizeCoverage::complete || then.coverage != InventorySizeCoverage::complete)
    return Reason::incompleteMeasurement;
  if (metric == InventoryGrowthMetric::allocated) {
    if (now.allocationSource == InventoryAllocationSource::unknown ||
        then.allocationSource == InventoryAllocationSource::unknown)
      return Reason::unknownAllocationSource;
    if (now.allocationSource != then.allocationSource) return Reason::changedAllocationSource;
  }
  return std::nullopt;
}

std::optional<uint64_t> countOf(const InventorySizeObservation& size, InventoryGrowthMetric metric) {
  return metric == InventoryGrowthMetric::logical ? size.logicalBytes : size.allocatedBytes;
}

}  // namespace

const char* toString(InventoryGrowthUnknownReason reason) {
  return kReasonNames.of(reason);
}

std::optional<InventoryGrowthUnknownReason> parseInventoryGrowthUnknownReason(std::string_view text) {
  return kReasonNames.parse(text);
}

InventoryGrowth InventoryGrowthComparison::compare(const InventoryObservation& current,
                                                   const InventoryScope& currentScope,
                                                   const std::optional<InventoryObservation>& baseline,
                                                   const std::optional<InventoryScope>& baselineScope,
                                                   InventoryGrowthMetric metric) {
  if (!baseline || !baselineScope) return InventoryGrowth::unknown(Reason::missingBaseline);
  if (const std::optional<Reason> reason = incomparability(current, currentScope, *baseline, *baselineScope, metric))
    return InventoryGrowth::unknown(*reason);
  const std::optional<uint64_t> now = countOf(current.size(), metric);
  const std::optional<uint64_t> then = countOf(baseline->size(), metric);
  if (!now || !then) return InventoryGrowth::unknown(Reason::missingMeasurement);
  if (*now > *then) return InventoryGrowth::increased(*now - *then);
  if (*now < *then) return InventoryGrowth::decreased(*then - *now);
  return InventoryGrowth::unchanged();
}

}  // namespace bm
