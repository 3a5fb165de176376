#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Uuid.h"
#include "inventory/InventoryObservation.h"
#include "inventory/InventoryScope.h"
#include "platform/Date.h"

namespace bm {

// One page of an inventory: at most 512 observations of one scope and
// generation. Built unchecked; the codec checks it both ways.
class InventoryCheckpointPage {
 public:
  InventoryCheckpointPage(InventoryScope scope, Uuid generation, std::vector<InventoryObservation> observations)
      : scope_(std::move(scope)), generation_(generation), observations_(std::move(observations)) {}

  const InventoryScope& scope() const { return scope_; }
  const Uuid& generation() const { return generation_; }
  const std::vector<InventoryObservation>& observations() const { return observations_; }

 private:
  InventoryScope scope_;
  Uuid generation_;
  std::vector<InventoryObservation> observations_;
};

// The checkpoint document: compact JSON, keys sorted, every "/" escaped,
// dates as seconds since 2001, UUIDs in upper case, at most 1 MiB.
namespace InventoryCheckpointCodec {

inline constexpr int64_t schemaVersion = 1;
inline constexpr size_t maximumRecords = 512;
inline constexpr size_t maximumEncodedBytes = 1048576;
inline constexpr size_t maximumPathBytes = 4096;

// The records between a page and its JSON text, field by field.
struct WireHeader {
  int64_t schema = 0;
};
struct WireScope {
  Uuid rootID;
  std::string path;
  std::string grantRevision;
  std::string policyRevision;
};
struct WireObservation {
  std::string path;
  std::string kind;
  Date observedAt;
  InventorySizeObservation size;
  std::optional<Date> modificationDate;
  InventoryContentAvailability availability = InventoryContentAvailability::unknown;
  Uuid epoch;
  std::optional<bool> isPackage;
};
struct WirePage {
  int64_t schema = 0;
  WireScope scope;
  Uuid generation;
  std::vector<WireObservation> observations;
};

// Throws InventoryModelError: tooManyRecords (over 512 observations),
// tooManyBytes (a path over 4,096 bytes), then per observation in page
// order outsideScope or duplicatePath with its path.
void validate(const InventoryCheckpointPage& page);

// The document's bytes. Throws what validate throws, InventoryJsonError
// when the writer refuses, and tooManyBytes for a document over 1 MiB.
std::string encode(const InventoryCheckpointPage& page);

// The page of a document that belongs to `expectedScope`. Throws
// InventoryModelError (tooManyBytes before parsing, unsupportedSchema,
// tooManyRecords, invalidScope, incompatibleScope, invalidCheckpoint for a
// kind that is none of the four, invalidMetadata, outsideScope,
// duplicatePath), SnapshotModelError::invalidPath for a path as found, and
// InventoryJsonError for anything the JSON reader refuses (including nesting
// deeper than any page and a key named twice in one object).
InventoryCheckpointPage decode(std::string_view bytes, const InventoryScope& expectedScope);

void to_json(nlohmann::json& json, const WireScope& scope);
void to_json(nlohmann::json& json, const WireObservation& observation);
void to_json(nlohmann::json& json, const WirePage& page);
void from_json(const nlohmann::json& json, WireHeader& header);
void from_json(const nlohmann::json& json, WireScope& scope);
void from_json(const nlohmann::json& json, WireObservation& observation);
void from_json(const nlohmann::json& json, WirePage& page);

}  // namespace InventoryCheckpointCodec

}  // namespace bm
