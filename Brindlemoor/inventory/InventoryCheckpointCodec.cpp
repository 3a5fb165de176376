#include "inventory/InventoryCheckpointCodec.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "inventory/InventoryJson.h"
#include "inventory/InventoryModelError.h"

namespace bm {
namespace InventoryCheckpointCodec {
namespace {

namespace read = inventory_json;
using nlohmann::json;

// A page is four levels deep; anything much deeper is not a page, and is
// refused while parsing so a nested document costs nothing more.
constexpr int kMaximumDepth = 16;

json parseStrictly(std::string_view bytes) {
  std::vector<std::unordered_set<std::string>> keysOfOpenObjects;
  auto check = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (depth >= kMaximumDepth)
          throw InventoryJsonError(InventoryJsonError::Kind::tooDeep, "The document is nested too deeply");
        if (event == json::parse_event_t::object_start) keysOfOpenObjects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        keysOfOpenObjects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!keysOfOpenObjects.back().insert(parsed.get<std::string>()).second)
          throw InventoryJsonError(InventoryJsonError::Kind::duplicateKey,
                                   "The key \"" + parsed.get<std::string>() + "\" appears twice");
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(bytes.begin(), bytes.end(), check);
  } catch (const json::exception& error) {
    throw InventoryJsonError(InventoryJsonError::Kind::malformed, error.what());
  }
}

// nlohmann never escapes "/"; the format does. A 0x2F byte stands only
// inside strings in JSON text, and never inside a multi-byte character.
std::string escapeSlashes(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '/') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

WirePage wirePage(const InventoryCheckpointPage& page) {
  WirePage wire;
  wire.schema = schemaVersion;
  const InventoryScope& scope = page.scope();
  wire.scope = {scope.rootID(), scope.root().path(), scope.grantRevision(), scope.policyRevision()};
  wire.generation = page.generation();
  wire.observations.reserve(page.observations().size());
  for (const InventoryObservation& observation : page.observations())
    wire.observations.push_back({observation.path().path(), toString(observation.kind()), observation.observedAt(),
                                 observation.size(), observation.modificationDate(), observation.contentAvailability(),
                                 observation.observationEpoch(), observation.isPackage()});
  return wire;
}

InventoryScope scopeOf(const WireScope& wire) {
  ScanEntryID root(ScanEntryID::normalizedPath(wire.path));
  return InventoryScope(wire.rootID, std::move(root), wire.grantRevision, wire.policyRevision);
}

InventoryObservation observationOf(const WireObservation& wire) {
  const std::optional<ScanEntryKind> kind = parseScanEntryKind(wire.kind);
  if (!kind) throw InventoryModelError::invalidCheckpoint();
  ScanEntryID path(ScanEntryID::normalizedPath(wire.path));
  return InventoryObservation(std::move(path), *kind, wire.observedAt, wire.size, wire.modificationDate,
                              wire.availability, wire.epoch, std::nullopt, std::nullopt, wire.isPackage);
}

}  // namespace

void validate(const InventoryCheckpointPage& page) {
  if (page.observations().size() > maximumRecords) throw InventoryModelError::tooManyRecords();
  if (page.scope().root().path().size() > maximumPathBytes) throw InventoryModelError::tooManyBytes();
  std::unordered_set<std::string_view> seen;
  seen.reserve(page.observations().size());
  for (const InventoryObservation& observation : page.observations()) {
    const ScanEntryID& path = observation.path();
    if (path.path().size() > maximumPathBytes) throw InventoryModelError::tooManyBytes();
    if (!page.scope().contains(path)) throw InventoryModelError::outsideScope(path.path());
    if (!seen.insert(path.orderKey()).second) throw InventoryModelError::duplicatePath(path.path());
  }
}

std::string encode(const InventoryCheckpointPage& page) {
  validate(page);
  std::string text;
  try {
    text = json(wirePage(page)).dump();
  } catch (const json::exception& error) {
    throw InventoryJsonError(InventoryJsonError::Kind::unwritable, error.what());
  }
  std::string document = escapeSlashes(text);
  if (document.size() > maximumEncodedBytes) throw InventoryModelError::tooManyBytes();
  return document;
}

InventoryCheckpointPage decode(std::string_view bytes, const InventoryScope& expectedScope) {
  if (bytes.size() > maximumEncodedBytes) throw InventoryModelError::tooManyBytes();
  const json document = parseStrictly(bytes);
  const WireHeader header = document.get<WireHeader>();
  if (header.schema != schemaVersion) throw InventoryModelError::unsupportedSchema(header.schema);
  const WirePage wire = document.get<WirePage>();
  if (wire.observations.size() > maximumRecords) throw InventoryModelError::tooManyRecords();

  InventoryScope scope = scopeOf(wire.scope);
  if (!(scope == expectedScope)) throw InventoryModelError::incompatibleScope();
  std::vector<InventoryObservation> observations;
  observations.reserve(wire.observations.size());
  for (const WireObservation& observation : wire.observations) observations.push_back(observationOf(observation));
  InventoryCheckpointPage page(std::move(scope), wire.generation, std::move(observations));
  validate(page);
  return page;
}

void to_json(json& out, const WireScope& scope) {
  out = {{"grantRevision", scope.grantRevision},
         {"path", scope.path},
         {"policyRevision", scope.policyRevision},
         {"rootID", scope.rootID.uuidString()}};
}

void to_json(json& out, const WireObservation& observation) {
  out = {{"availability", toString(observation.availability)},
         {"epoch", observation.epoch.uuidString()},
         {"kind", observation.kind},
         {"observedAt", read::dateNumber(observation.observedAt)},
         {"path", observation.path},
         {"size", observation.size}};
  if (observation.isPackage) out["isPackage"] = *observation.isPackage;
  if (observation.modificationDate) out["modificationDate"] = read::dateNumber(*observation.modificationDate);
}

void to_json(json& out, const WirePage& page) {
  out = {{"generation", page.generation.uuidString()},
         {"observations", page.observations},
         {"schema", page.schema},
         {"scope", page.scope}};
}

void from_json(const json& in, WireHeader& header) {
  read::object(in, "The document");
  header.schema = read::signedInteger(read::required(in, "schema"), "schema");
}

void from_json(const json& in, WireScope& scope) {
  read::object(in, "\"scope\"");
  scope.grantRevision = read::string(read::required(in, "grantRevision"), "grantRevision");
  scope.path = read::string(read::required(in, "path"), "path");
  scope.policyRevision = read::string(read::required(in, "policyRevision"), "policyRevision");
  scope.rootID = read::uuid(read::required(in, "rootID"), "rootID");
}

void from_json(const json& in, WireObservation& observation) {
  read::object(in, "An observation");
  observation.availability =
      read::enumeration(read::required(in, "availability"), "availability", parseInventoryContentAvailability);
  observation.epoch = read::uuid(read::required(in, "epoch"), "epoch");
  observation.isPackage.reset();
  if (const json* isPackage = read::optional(in, "isPackage"))
    observation.isPackage = read::boolean(*isPackage, "isPackage");
  observation.kind = read::string(read::required(in, "kind"), "kind");
  observation.modificationDate.reset();
  if (const json* modified = read::optional(in, "modificationDate"))
    observation.modificationDate = read::date(*modified, "modificationDate");
  observation.observedAt = read::date(read::required(in, "observedAt"), "observedAt");
  observation.path = read::string(read::required(in, "path"), "path");
  observation.size = read::required(in, "size").get<InventorySizeObservation>();
}

void from_json(const json& in, WirePage& page) {
  page.schema = in.get<WireHeader>().schema;
  page.generation = read::uuid(read::required(in, "generation"), "generation");
  const json& observations = read::required(in, "observations");
  if (!observations.is_array())
    throw InventoryJsonError(InventoryJsonError::Kind::wrongType, "\"observations\" is not an array");
  page.observations.clear();
  page.observations.reserve(observations.size());
  for (const json& observation : observations) page.observations.push_back(observation.get<WireObservation>());
  page.scope = read::required(in, "scope").get<WireScope>();
}

}  // namespace InventoryCheckpointCodec
}  // namespace bm
