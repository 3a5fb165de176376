#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Uuid.h"
#include "inventory/ScanEntry.h"
#include "inventory/ScanEntryID.h"
#include "platform/Date.h"

namespace bm {

enum class InventoryContentAvailability { local, dataless, unknown };
enum class InventorySizeCoverage { complete, partial, unknown };
enum class InventorySizeBasis { entry, subtree };
enum class InventoryAllocationSource { posixBlocks, fileAllocatedSize, totalFileAllocatedSize, unknown };

const char* toString(InventoryContentAvailability availability);
const char* toString(InventorySizeCoverage coverage);
const char* toString(InventorySizeBasis basis);
const char* toString(InventoryAllocationSource source);
// Exactly one of the raw values (case-sensitive), else nothing.
std::optional<InventoryContentAvailability> parseInventoryContentAvailability(std::string_view text);
std::optional<InventorySizeCoverage> parseInventorySizeCoverage(std::string_view text);
std::optional<InventorySizeBasis> parseInventorySizeBasis(std::string_view text);
std::optional<InventoryAllocationSource> parseInventoryAllocationSource(std::string_view text);

// JSON form of the four enumerations: the raw value string. Reading any other
// string, or a value that is not a string, throws InventoryJsonError.
void to_json(nlohmann::json& json, InventoryContentAvailability availability);
void to_json(nlohmann::json& json, InventorySizeCoverage coverage);
void to_json(nlohmann::json& json, InventorySizeBasis basis);
void to_json(nlohmann::json& json, InventoryAllocationSource source);
void from_json(const nlohmann::json& json, InventoryContentAvailability& availability);
void from_json(const nlohmann::json& json, InventorySizeCoverage& coverage);
void from_json(const nlohmann::json& json, InventorySizeBasis& basis);
void from_json(const nlohmann::json& json, InventoryAllocationSource& source);

// A size and how it was measured; an absent count differs from 0.
struct InventorySizeObservation {
  std::optional<uint64_t> logicalBytes;
  std::optional<uint64_t> allocatedBytes;
  InventorySizeCoverage coverage = InventorySizeCoverage::unknown;
  InventorySizeBasis basis = InventorySizeBasis::entry;
  InventoryAllocationSource allocationSource = InventoryAllocationSource::unknown;
  bool operator==(const InventorySizeObservation&) const = default;
};

// JSON form: absent counts are left out; on reading a missing or null count
// is absent, the three enumerations are required raw values, other keys are
// ignored. Reading throws InventoryJsonError.
void to_json(nlohmann::json& json, const InventorySizeObservation& size);
void from_json(const nlohmann::json& json, InventorySizeObservation& size);

// One observation of one entry. Valid by construction.
class InventoryObservation {
 public:
  // Throws InventoryModelError::invalidMetadata with the path when the path
  // is over 4,096 bytes, a date is not finite, the volume identifier is
  // empty, over 512 bytes or holds a NUL byte, or the size carries a count
  // while the entry is neither a file measured as itself nor a directory
  // measured as its subtree.
  InventoryObservation(ScanEntryID path, ScanEntryKind kind, Date observedAt, InventorySizeObservation size,
                       std::optional<Date> modificationDate, InventoryContentAvailability contentAvailability,
                       Uuid observationEpoch, std::optional<ScanObjectIdentity> objectIdentity,
                       std::optional<std::string> volumeID, std::optional<bool> isPackage);

  const ScanEntryID& path() const { return path_; }
  ScanEntryKind kind() const { return kind_; }
  Date observedAt() const { return observedAt_; }
  const InventorySizeObservation& size() const { return size_; }
  const std::optional<Date>& modificationDate() const { return modificationDate_; }
  InventoryContentAvailability contentAvailability() const { return contentAvailability_; }
  const Uuid& observationEpoch() const { return observationEpoch_; }
  const std::optional<ScanObjectIdentity>& objectIdentity() const { return objectIdentity_; }
  const std::optional<std::string>& volumeID() const { return volumeID_; }
  std::optional<bool> isPackage() const { return isPackage_; }

  bool operator==(const InventoryObservation& other) const;

 private:
  ScanEntryID path_;
  ScanEntryKind kind_;
  Date observedAt_;
  InventorySizeObservation size_;
  std::optional<Date> modificationDate_;
  InventoryContentAvailability contentAvailability_;
  Uuid observationEpoch_;
  std::optional<ScanObjectIdentity> objectIdentity_;
  std::optional<std::string> volumeID_;
  std::optional<bool> isPackage_;
};

}  // namespace bm

template <>
struct std::hash<bm::InventorySizeObservation> {
  size_t operator()(const bm::InventorySizeObservation& size) const noexcept;
};
template <>
struct std::hash<bm::InventoryObservation> {
  size_t operator()(const bm::InventoryObservation& observation) const noexcept;
};
