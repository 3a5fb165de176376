/*
 * Turns a checkpoint page into JSON text and back, holding both directions to the same limits.
 * encode validates the page, copies it into the wire records, dumps those, escapes the slashes and
 * measures the finished text. decode measures the bytes first, builds a JSON tree through
 * StrictDocument, checks the schema number, fills the wire records and rebuilds the typed page,
 * which then goes through the same validate. The to_json and from_json overloads tie the records
 * to their JSON keys; nlohmann finds them by argument-dependent lookup, so they must stay in the
 * records' namespace.
 */
#include "inventory/InventoryCheckpointCodec.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "inventory/InventoryJson.h"
#include "inventory/InventoryModelError.h"

namespace bm {
namespace InventoryCheckpointCodec {
namespace {

namespace read = inventory_json;
using nlohmann::json;

// Builds the document while parsing, refusing what nlohmann would let by: a
// key named twice in one object (nlohmann keeps the last, so two readers
// could disagree), and nesting deeper than any page (a page is four levels
// deep), so a nested document fails as soon as it goes too deep.
class StrictDocument : public nlohmann::json_sax<json> {
 public:
  // Runs the parser with a fresh document as its event handler. A callback that returns false
  // stops the parser, and the reason it left in refusal_ is thrown from here, once the parser has
  // returned.
  static json parse(std::string_view bytes) {
    StrictDocument document;
    bool parsed = false;
    try {
      parsed = json::sax_parse(bytes.begin(), bytes.end(), &document);
    } catch (const json::exception& error) {
      throw InventoryJsonError(InventoryJsonError::Kind::malformed, error.what());
    }
    // Tested before the plain result because the refusal carries the precise kind: in the other
    // order a duplicate key would be reported as malformed JSON.
    if (document.refusal_) throw *document.refusal_;
    if (!parsed) throw InventoryJsonError(InventoryJsonError::Kind::malformed, "The document is not JSON");
    return std::move(document.root_);
  }

  bool null() override { return place(json(nullptr)); }
  bool boolean(bool value) override { return place(json(value)); }
  bool number_integer(number_integer_t value) override { return place(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return place(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return place(json(value)); }
  bool string(string_t& value) override { return place(json(std::move(value))); }
  bool binary(binary_t&) override { return refuse(InventoryJsonError::Kind::malformed, "Binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // A key's value is stored before the next key arrives, so the lookup sees the earlier keys of
  // this same object. In {"a":1,"a":2} the second "a" finds the first and ends the parse; the same
  // name in an inner object is no clash.
  bool key(string_t& name) override {
    if (open_.back()->contains(name))
      return refuse(InventoryJsonError::Kind::duplicateKey, "The key \"" + name + "\" appears twice");
    // One string serves nested objects too: put uses the key as soon as its value starts, before
    // an inner object can overwrite it.
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    return refuse(InventoryJsonError::Kind::malformed, error.what());
  }

 private:
  // Counts open arrays and objects together: the sixteenth may still open and hold plain values, a
  // seventeenth is refused.
  static constexpr size_t kMaximumDepth = 16;

  bool refuse(InventoryJsonError::Kind kind, const std::string& message) {
    refusal_.emplace(kind, message);
    return false;
  }

  // Puts a value where the parser stands; returns where it landed.
  json* put(json&& value) {
    // With nothing open this is the top-level value. It may be a bare number or string here;
    // from_json is what insists on an object.
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    return &(container[key_] = std::move(value));
  }

  bool place(json&& value) {
    put(std::move(value));
    return true;
  }

  bool open(json&& container) {
    if (open_.size() >= kMaximumDepth)
      return refuse(InventoryJsonError::Kind::tooDeep, "The document is nested too deeply");
    // The container is put in its parent while still empty and filled in place through the
    // returned pointer, so closing it needs no copy.
    open_.push_back(put(std::move(container)));
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json root_;
  // Pointers into root_, outermost first. They stay valid because just the innermost container
  // grows: an outer array gets its next element after the inner one has closed, so it cannot
  // reallocate under an open child.
  std::vector<json*> open_;
  std::string key_;
  std::optional<InventoryJsonError> refusal_;
};

// nlohmann never escapes "/"; the format does. A 0x2F byte stands only
// inside strings in JSON text, and never inside a multi-byte character.
std::string escapeSlashes(const std::string& text) {
  const size_t slashes = static_cast<size_t>(std::count(text.begin(), text.end(), '/'));
  std::string escaped;
  escaped.reserve(text.size() + slashes);
  // For "a/b" the first pass appends "a" and the escaped slash and moves to 2; the second finds no
  // slash, so min gives 3, "b" is appended and from becomes 4, past the end.
  for (size_t from = 0; from < text.size();) {
    const size_t slash = std::min(text.find('/', from), text.size());
    escaped.append(text, from, slash - from);
    if (slash < text.size()) escaped.append("\\/");
    from = slash + 1;
  }
  return escaped;
}

// The wire record has no field for an observation's volume or object identity, so neither survives
// a round trip; observationOf passes empty optionals in their place.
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
  return InventoryScope(wire.rootID, ScanEntryID(wire.path), wire.grantRevision, wire.policyRevision);
}

// The kind travels as text, so an unknown name is reported as invalidCheckpoint here and not as a
// JSON error during reading.
InventoryObservation observationOf(const WireObservation& wire) {
  const std::optional<ScanEntryKind> kind = parseScanEntryKind(wire.kind);
  if (!kind) throw InventoryModelError::invalidCheckpoint();
  return InventoryObservation(ScanEntryID(wire.path), *kind, wire.observedAt, wire.size, wire.modificationDate,
                              wire.availability, wire.epoch, std::nullopt, std::nullopt, wire.isPackage);
}

}  // namespace

void validate(const InventoryCheckpointPage& page) {
  if (page.observations().size() > maximumRecords) throw InventoryModelError::tooManyRecords();
  if (page.scope().root().path().size() > maximumPathBytes) throw InventoryModelError::tooManyBytes();
  // Keyed by orderKey instead of the path text, so two spellings that share an order key count as
  // the same path. The set holds views, not copies.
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
  // dump throws on strings that are not valid UTF-8; the catch turns that into the codec's own
  // error type.
  try {
    text = json(wirePage(page)).dump();
  } catch (const json::exception& error) {
    throw InventoryJsonError(InventoryJsonError::Kind::unwritable, error.what());
  }
  std::string document = escapeSlashes(text);
  // Measured after escaping, since each slash adds a byte: text that fits before that step can be
  // too long after it.
  if (document.size() > maximumEncodedBytes) throw InventoryModelError::tooManyBytes();
  return document;
}

InventoryCheckpointPage decode(std::string_view bytes, const InventoryScope& expectedScope) {
  if (bytes.size() > maximumEncodedBytes) throw InventoryModelError::tooManyBytes();
  const json document = StrictDocument::parse(bytes);
  // The schema is read alone first, so a document of another version is reported as
  // unsupportedSchema even when its other fields would not fit WirePage.
  const WireHeader header = document.get<WireHeader>();
  if (header.schema != schemaVersion) throw InventoryModelError::unsupportedSchema(header.schema);
  const WirePage wire = document.get<WirePage>();
  if (wire.observations.size() > maximumRecords) throw InventoryModelError::tooManyRecords();

  InventoryScope scope = scopeOf(wire.scope);
  // Compared before the observations are converted, so a page of another scope fails as
  // incompatibleScope and not on one of its paths.
  if (!(scope == expectedScope)) throw InventoryModelError::incompatibleScope();
  std::vector<InventoryObservation> observations;
  observations.reserve(wire.observations.size());
  for (const WireObservation& observation : wire.observations) observations.push_back(observationOf(observation));
  InventoryCheckpointPage page(std::move(scope), wire.generation, std::move(observations));
  // Parsing proves just the shape of the document. Path lengths, membership of the scope and
  // repeated paths are checked here, on the typed page.
  validate(page);
  return page;
}

// nlohmann reads a list of pairs that each start with a string as an object. Its default object
// type sorts by key, so the order written here does not affect the output.
void to_json(json& out, const WireScope& scope) {
  out = {{"grantRevision", scope.grantRevision},
         {"path", scope.path},
         {"policyRevision", scope.policyRevision},
         {"rootID", scope.rootID.uuidString()}};
}

void to_json(json& out, const WireObservation& observation) {
  out = {{"availability", observation.availability},
         {"epoch", observation.epoch.uuidString()},
         {"kind", observation.kind},
         {"observedAt", read::dateNumber(observation.observedAt)},
         {"path", observation.path},
         {"size", observation.size}};
  // Absent optionals leave their key out instead of writing null; from_json treats these two keys
  // as optional to match.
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
  observation.availability = read::required(in, "availability").get<InventoryContentAvailability>();
  observation.epoch = read::uuid(read::required(in, "epoch"), "epoch");
  // Reset first, so a missing key leaves the field empty even when the record held a value before.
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

// Reading the header first also proves that the input is an object, which the key lookups below
// rely on.
void from_json(const json& in, WirePage& page) {
  page.schema = in.get<WireHeader>().schema;
  page.generation = read::uuid(read::required(in, "generation"), "generation");
  const json& observations = read::required(in, "observations");
  // Checked by hand because looping over a JSON object would visit its values as if they were
  // array elements.
  if (!observations.is_array())
    throw InventoryJsonError(InventoryJsonError::Kind::wrongType, "\"observations\" is not an array");
  page.observations.clear();
  page.observations.reserve(observations.size());
  for (const json& observation : observations) page.observations.push_back(observation.get<WireObservation>());
  page.scope = read::required(in, "scope").get<WireScope>();
}

}  // namespace InventoryCheckpointCodec
}  // namespace bm
