#include "inventory/InventoryObservation.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "inventory/HashMix.h"
#include "inventory/InventoryJson.h"
#include "inventory/InventoryModelError.h"
#include "inventory/InventoryScope.h"
#include "inventory/PathText.h"
#include "inventory/RawValues.h"

namespace bm {
namespace {

constexpr RawValues<InventoryContentAvailability, 3> kAvailabilityNames{{"local", "dataless", "unknown"}};
constexpr RawValues<InventorySizeCoverage, 3> kCoverageNames{{"complete", "partial", "unknown"}};
constexpr RawValues<InventorySizeBasis, 2> kBasisNames{{"entry", "subtree"}};
constexpr RawValues<InventoryAllocationSource, 4> kSourceNames{
    {"posixBlocks", "fileAllocatedSize", "totalFileAllocatedSize", "unknown"}};

bool isFinite(Date date) {
  return std::isfinite(date.secondsSince1970);
}

// Only a file measured as itself or a directory measured as its subtree may
// carry a byte count.
bool countsFitKind(ScanEntryKind kind, const InventorySizeObservation& size) {
  if (!size.logicalBytes && !size.allocatedBytes) return true;
  return (kind == ScanEntryKind::regularFile && size.basis == InventorySizeBasis::entry) ||
         (kind == ScanEntryKind::directory && size.basis == InventorySizeBasis::subtree);
}

}  // namespace

const char* toString(InventoryContentAvailability availability) {
  return kAvailabilityNames.of(availability);
}

const char* toString(InventorySizeCoverage coverage) {
  return kCoverageNames.of(coverage);
}

const char* toString(InventorySizeBasis basis) {
  return kBasisNames.of(basis);
}

const char* toString(InventoryAllocationSource source) {
  return kSourceNames.of(source);
}

std::optional<InventoryContentAvailability> parseInventoryContentAvailability(std::string_view text) {
  return kAvailabilityNames.parse(text);
}

std::optional<InventorySizeCoverage> parseInventorySizeCoverage(std::string_view text) {
  return kCoverageNames.parse(text);
}

std::optional<InventorySizeBasis> parseInventorySizeBasis(std::string_view text) {
  return kBasisNames.parse(text);
}

std::optional<InventoryAllocationSource> parseInventoryAllocationSource(std::string_view text) {
  return kSourceNames.parse(text);
}

void to_json(nlohmann::json& json, InventoryContentAvailability availability) {
  json = toString(availability);
}

void to_json(nlohmann::json& json, InventorySizeCoverage coverage) {
  json = toString(coverage);
}

void to_json(nlohmann::json& json, InventorySizeBasis basis) {
  json = toString(basis);
}

void to_json(nlohmann::json& json, InventoryAllocationSource source) {
  json = toString(source);
}

void from_json(const nlohmann::json& json, InventoryContentAvailability& availability) {
  availability = inventory_json::enumeration(json, "availability", parseInventoryContentAvailability);
}

void from_json(const nlohmann::json& json, InventorySizeCoverage& coverage) {
  coverage = inventory_json::enumeration(json, "coverage", parseInventorySizeCoverage);
}

void from_json(const nlohmann::json& json, InventorySizeBasis& basis) {
  basis = inventory_json::enumeration(json, "basis", parseInventorySizeBasis);
}

void from_json(const nlohmann::json& json, InventoryAllocationSource& source) {
  source = inventory_json::enumeration(json, "allocationSource", parseInventoryAllocationSource);
}

void to_json(nlohmann::json& json, const InventorySizeObservation& size) {
  json = {{"allocationSource", size.allocationSource}, {"basis", size.basis}, {"coverage", size.coverage}};
  if (size.allocatedBytes) json["allocatedBytes"] = *size.allocatedBytes;
  if (size.logicalBytes) json["logicalBytes"] = *size.logicalBytes;
}

void from_json(const nlohmann::json& json, InventorySizeObservation& size) {
  namespace read = inventory_json;
  read::object(json, "\"size\"");
  InventorySizeObservation made;
  if (const nlohmann::json* logical = read::optional(json, "logicalBytes"))
    made.logicalBytes = read::unsignedInteger(*logical, "logicalBytes");
  if (const nlohmann::json* allocated = read::optional(json, "allocatedBytes"))
    made.allocatedBytes = read::unsignedInteger(*allocated, "allocatedBytes");
  made.coverage = read::required(json, "coverage").get<InventorySizeCoverage>();
  made.basis = read::required(json, "basis").get<InventorySizeBasis>();
  made.allocationSource = read::required(json, "allocationSource").get<InventoryAllocationSource>();
  size = made;
}

InventoryObservation::InventoryObservation(ScanEntryID path, ScanEntryKind kind, Date observedAt,
                                           InventorySizeObservation size, std::optional<Date> modificationDate,
                                           InventoryContentAvailability contentAvailability, Uuid observationEpoch,
                                           std::optional<ScanObjectIdentity> objectIdentity,
                                           std::optional<std::string> volumeID, std::optional<bool> isPackage)
    : path_(std::move(path)),
      kind_(kind),
      observedAt_(observedAt),
      size_(size),
      modificationDate_(modificationDate),
      contentAvailability_(contentAvailability),
      observationEpoch_(observationEpoch),
      objectIdentity_(objectIdentity),
      volumeID_(std::move(volumeID)),
      isPackage_(isPackage) {
  const bool valid = path_.path().size() <= kInventoryMaximumPathBytes && isFinite(observedAt_) &&
                     (!modificationDate_ || isFinite(*modificationDate_)) &&
                     (!volumeID_ || isValidInventoryRevision(*volumeID_)) && countsFitKind(kind_, size_);
  if (!valid) throw InventoryModelError::invalidMetadata(path_.path());
}

bool InventoryObservation::operator==(const InventoryObservation& other) const {
  const bool volumesEqual = volumeID_.has_value() == other.volumeID_.has_value() &&
                            (!volumeID_ || canonicallyEqual(*volumeID_, *other.volumeID_));
  return path_ == other.path_ && kind_ == other.kind_ && observedAt_ == other.observedAt_ && size_ == other.size_ &&
         modificationDate_ == other.modificationDate_ && contentAvailability_ == other.contentAvailability_ &&
         observationEpoch_ == other.observationEpoch_ && objectIdentity_ == other.objectIdentity_ && volumesEqual &&
         isPackage_ == other.isPackage_;
}

}  // namespace bm

size_t std::hash<bm::InventorySizeObservation>::operator()(const bm::InventorySizeObservation& size) const noexcept {
  size_t seed = 0;
  for (const std::optional<uint64_t>& count : {size.logicalBytes, size.allocatedBytes}) {
    bm::hashing::mix(seed, count.has_value());
    if (count) bm::hashing::mixValue(seed, *count);
  }
  bm::hashing::mix(seed, static_cast<size_t>(size.coverage));
  bm::hashing::mix(seed, static_cast<size_t>(size.basis));
  bm::hashing::mix(seed, static_cast<size_t>(size.allocationSource));
  return seed;
}

size_t std::hash<bm::InventoryObservation>::operator()(const bm::InventoryObservation& observation) const noexcept {
  size_t seed = 0;
  bm::hashing::mixValue(seed, observation.path());
  bm::hashing::mix(seed, static_cast<size_t>(observation.kind()));
  bm::hashing::mixValue(seed, observation.observedAt().secondsSince1970);
  bm::hashing::mixValue(seed, observation.size());
  bm::hashing::mix(seed, observation.modificationDate().has_value());
  if (observation.modificationDate()) bm::hashing::mixValue(seed, observation.modificationDate()->secondsSince1970);
  bm::hashing::mix(seed, static_cast<size_t>(observation.contentAvailability()));
  bm::hashing::mixValue(seed, observation.observationEpoch());
  bm::hashing::mix(seed, observation.objectIdentity().has_value());
  if (observation.objectIdentity()) bm::hashing::mixValue(seed, *observation.objectIdentity());
  bm::hashing::mix(seed, observation.volumeID().has_value());
  if (observation.volumeID()) bm::hashing::mix(seed, bm::canonicalHash(*observation.volumeID()));
  bm::hashing::mix(seed, observation.isPackage().has_value() ? 1 + *observation.isPackage() : 0);
  return seed;
}
