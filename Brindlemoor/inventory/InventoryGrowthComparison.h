#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "inventory/InventoryObservation.h"
#include "inventory/InventoryScope.h"

namespace bm {

enum class InventoryGrowthMetric { logical, allocated };

enum class InventoryGrowthUnknownReason {
  changedScope,
  changedPathOrKind,
  incompleteMeasurement,
  missingMeasurement,
  changedMeasurementBasis,
  olderObservation,
  missingBaseline,
  changedAllocationSource,
  unknownAllocationSource,
};

const char* toString(InventoryGrowthUnknownReason reason);
std::optional<InventoryGrowthUnknownReason> parseInventoryGrowthUnknownReason(std::string_view text);

// How one entry's size moved: by a number of bytes (never 0), not at all, or
// unknown for the first reason found.
class InventoryGrowth {
 public:
  enum class Kind { increased, decreased, unknown, unchanged };

  static InventoryGrowth increased(uint64_t bytes) { return {Kind::increased, bytes, {}}; }
  static InventoryGrowth decreased(uint64_t bytes) { return {Kind::decreased, bytes, {}}; }
  static InventoryGrowth unknown(InventoryGrowthUnknownReason reason) { return {Kind::unknown, 0, reason}; }
  static InventoryGrowth unchanged() { return {Kind::unchanged, 0, {}}; }

  Kind kind() const { return kind_; }
  // The difference of increased and decreased; 0 otherwise.
  uint64_t bytes() const { return bytes_; }
  // The reason of unknown; nothing otherwise.
  std::optional<InventoryGrowthUnknownReason> reason() const { return reason_; }

  bool operator==(const InventoryGrowth&) const = default;

 private:
  InventoryGrowth(Kind kind, uint64_t bytes, std::optional<InventoryGrowthUnknownReason> reason)
      : kind_(kind), bytes_(bytes), reason_(reason) {}
  Kind kind_;
  uint64_t bytes_;
  std::optional<InventoryGrowthUnknownReason> reason_;
};

namespace InventoryGrowthComparison {

// The growth from `baseline` to `current`, stated only when both are
// comparable; otherwise unknown with the first reason in a fixed order.
// Never fails.
InventoryGrowth compare(const InventoryObservation& current, const InventoryScope& currentScope,
                        const std::optional<InventoryObservation>& baseline,
                        const std::optional<InventoryScope>& baselineScope, InventoryGrowthMetric metric);

}  // namespace InventoryGrowthComparison

}  // namespace bm
