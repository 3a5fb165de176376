#include "vault/JournalEntry.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "cleanup/CleanupModel.h"

namespace bm {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kindNames[] = {"sweep", "findings", "caches", "uninstall", "leftovers"};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("journal.json: " + what);
}

const json& required(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end()) fail(std::string("missing \"") + key + "\"");
  return *found;
}

std::string requiredString(const json& object, const char* key) {
  const json& value = required(object, key);
  if (!value.is_string()) fail(std::string("\"") + key + "\" is not a string");
  return value.get<std::string>();
}

uint64_t unsignedValue(const json& value, const char* key) {
  if (!value.is_number_unsigned()) fail(std::string("\"") + key + "\" is not an unsigned integer");
  return value.get<uint64_t>();
}

std::optional<std::map<std::string, uint64_t>> optionalByteMap(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_object()) fail(std::string("\"") + key + "\" is not an object");
  std::map<std::string, uint64_t> map;
  for (auto& [name, value] : found->items()) map[name] = unsignedValue(value, key);
  return map;
}

TrashedItem decodeItem(const json& object) {
  if (!object.is_object()) fail("an item is not an object");
  TrashedItem item;
  item.originalPath = requiredString(object, "originalPath");
  item.trashPath = requiredString(object, "trashPath");
  item.bytes = unsignedValue(required(object, "bytes"), "bytes");
  item.identityToken = requiredString(object, "identityToken");
  item.group = requiredString(object, "group");
  const json& restored = required(object, "restored");
  if (!restored.is_boolean()) fail("\"restored\" is not a boolean");
  item.restored = restored.get<bool>();
  auto target = object.find("targetID");
  if (target != object.end() && !target->is_null()) {
    if (!target->is_string()) fail("\"targetID\" is not a string");
    item.targetID = target->get<std::string>();
  }
  return item;
}

JournalEntry decodeEntry(const json& object) {
  if (!object.is_object()) fail("an entry is not an object");
  JournalEntry entry;
  const std::string id = requiredString(object, "id");
  std::optional<Uuid> uuid = Uuid::parse(id);
  if (!uuid) fail("malformed id " + id);
  entry.id = *uuid;
  const std::string date = requiredString(object, "date");
  std::optional<Date> parsed = Date::parseIso8601(date);
  if (!parsed) fail("malformed date " + date);
  entry.date = *parsed;
  entry.title = requiredString(object, "title");
  const std::string kind = requiredString(object, "kind");
  std::optional<JournalEntry::Kind> parsedKind = parseJournalEntryKind(kind);
  if (!parsedKind) fail("unknown kind " + kind);
  entry.kind = *parsedKind;
  const json& items = required(object, "items");
  if (!items.is_array()) fail("\"items\" is not an array");
  for (const json& item : items) entry.items.push_back(decodeItem(item));
  entry.targetBytes = optionalByteMap(object, "targetBytes");
  entry.targetRemainingBytes = optionalByteMap(object, "targetRemainingBytes");
  return entry;
}

ordered_json encodeEntry(const JournalEntry& entry) {
  ordered_json object;
  object["id"] = entry.id.uuidString();
  object["date"] = entry.date.iso8601();
  object["title"] = entry.title;
  object["kind"] = toString(entry.kind);
  ordered_json items = ordered_json::array();
  for (const TrashedItem& item : entry.items) {
    ordered_json o;
    o["originalPath"] = item.originalPath;
    o["trashPath"] = item.trashPath;
    o["bytes"] = item.bytes;
    o["identityToken"] = item.identityToken;
    o["group"] = item.group;
    o["restored"] = item.restored;
    if (item.targetID) o["targetID"] = *item.targetID;
    items.push_back(std::move(o));
  }
  object["items"] = std::move(items);
  if (entry.targetBytes) object["targetBytes"] = *entry.targetBytes;
  if (entry.targetRemainingBytes) object["targetRemainingBytes"] = *entry.targetRemainingBytes;
  return object;
}

}  // namespace

const char* toString(JournalEntry::Kind kind) {
  return kindNames[static_cast<int>(kind)];
}

std::optional<JournalEntry::Kind> parseJournalEntryKind(std::string_view text) {
  for (int i = 0; i < 5; ++i)
    if (text == kindNames[i]) return static_cast<JournalEntry::Kind>(i);
  return std::nullopt;
}

uint64_t JournalEntry::remainingBytes() const {
  uint64_t sum = 0;
  for (const TrashedItem& item : items)
    if (!item.restored) sum = saturatingAdd(sum, item.bytes);
  return sum;
}

int64_t JournalEntry::remainingCount() const {
  int64_t count = 0;
  for (const TrashedItem& item : items)
    if (!item.restored) ++count;
  return count;
}

std::vector<std::string> JournalEntry::groups() const {
  std::vector<std::string> seen;
  for (const TrashedItem& item : items)
    if (std::find(seen.begin(), seen.end(), item.group) == seen.end()) seen.push_back(item.group);
  return seen;
}

uint64_t JournalEntry::remainingBytesInGroup(const std::string& group) const {
  uint64_t sum = 0;
  for (const TrashedItem& item : items)
    if (!item.restored && item.group == group) sum = saturatingAdd(sum, item.bytes);
  return sum;
}

std::string encodeJournal(const std::vector<JournalEntry>& entries) {
  ordered_json array = ordered_json::array();
  for (const JournalEntry& entry : entries) array.push_back(encodeEntry(entry));
  // A path that is not UTF-8 cannot stand in JSON: its bad bytes become
  // U+FFFD, so Put Back finds nothing there and leaves that item in the Trash
  // instead of the whole journal failing to save.
  const std::string plain = array.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  // "/" never stands outside a string in JSON, so escaping every one is safe.
  std::string escaped;
  escaped.reserve(plain.size() + plain.size() / 8);
  for (char c : plain) {
    if (c == '/') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::vector<JournalEntry> decodeJournal(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& error) {
    fail(std::string("not JSON (") + error.what() + ")");
  }
  if (!document.is_array()) fail("not an array of entries");
  std::vector<JournalEntry> entries;
  entries.reserve(document.size());
  for (const json& entry : document) entries.push_back(decodeEntry(entry));
  return entries;
}

}  // namespace bm
