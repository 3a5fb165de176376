/*
 * Turns journal entries into the text of journal.json and back, and sums up the state of an
 * entry's items. Encoding passes one JournalWriter down from journal to entry to item, and that
 * writer's bracket stack decides where commas go. Decoding parses the whole text into a JSON tree,
 * then checks it field by field; the first bad one throws through fail, so no partial list gets
 * out. Former labels are brought to their current form on the way in, so the next encoding stores
 * them that way.
 */
#include "vault/JournalEntry.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "base/SaturatingAdd.h"
#include "platform/Base64.h"
#include "platform/BoundedJson.h"
#include "platform/Unicode.h"
#include "vault/JournalLabels.h"

namespace bm {
namespace {

using nlohmann::json;

// Indexed by the enum's value, so the order must match JournalEntry::Kind. These words are also
// what the file stores: changing one makes entries already written fail as an unknown kind.
constexpr const char* kindNames[] = {"sweep", "findings", "caches", "uninstall", "leftovers"};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("journal.json: " + what);
}

// A key that is present with null passes here and is refused by the caller's type check. The
// reference points into the parsed tree and is valid only as long as that tree.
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

// Nothing is converted: nlohmann parses -1 as signed and 5.0 as floating point, so both are
// refused, as is an integer too large for 64 bits.
uint64_t unsignedValue(const json& value, const char* key) {
  if (!value.is_number_unsigned()) fail(std::string("\"") + key + "\" is not an unsigned integer");
  return value.get<uint64_t>();
}

// Absent and null both give no map, which stays distinct from an empty one: encodeEntry leaves the
// field out for the first and writes {} for the second.
std::optional<std::map<std::string, uint64_t>> optionalByteMap(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_object()) fail(std::string("\"") + key + "\" is not an object");
  std::map<std::string, uint64_t> map;
  for (auto& [name, value] : found->items()) map[name] = unsignedValue(value, key);
  return map;
}

// A path's exact bytes: those of "<key>Bytes" when it holds base64, else the
// readable text.
std::string decodedPath(const json& object, const char* key) {
  std::string text = requiredString(object, key);
  auto bytes = object.find(std::string(key) + "Bytes");
  if (bytes == object.end() || !bytes->is_string()) return text;
  std::optional<std::string> exact = base64Decode(bytes->get_ref<const std::string&>());
  // Base64 that does not decode, or decodes to nothing, does not fail the journal; the readable
  // text is used instead.
  return exact && !exact->empty() ? std::move(*exact) : text;
}

TrashedItem decodeItem(const json& object) {
  if (!object.is_object()) fail("an item is not an object");
  TrashedItem item;
  item.originalPath = decodedPath(object, "originalPath");
  item.trashPath = decodedPath(object, "trashPath");
  item.bytes = unsignedValue(required(object, "bytes"), "bytes");
  item.identityToken = requiredString(object, "identityToken");
  item.group = currentJournalLabel(requiredString(object, "group"));
  const json& restored = required(object, "restored");
  if (!restored.is_boolean()) fail("\"restored\" is not a boolean");
  item.restored = restored.get<bool>();
  // From here on the fields may be absent or null, since encodeItem omits them when unset. A value
  // of the wrong type still throws.
  auto emptied = object.find("emptied");
  if (emptied != object.end() && !emptied->is_null()) {
    if (!emptied->is_boolean()) fail("\"emptied\" is not a boolean");
    item.emptied = emptied->get<bool>();
  }
  auto target = object.find("targetID");
  if (target != object.end() && !target->is_null()) {
    if (!target->is_string()) fail("\"targetID\" is not a string");
    item.targetID = target->get<std::string>();
  }
  auto stranded = object.find("strandedAt");
  // Presence decides, not content: an empty text still marks the item as stranded, at an unknown
  // place.
  if (stranded != object.end() && !stranded->is_null()) item.strandedAt = decodedPath(object, "strandedAt");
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
  entry.title = currentJournalLabel(requiredString(object, "title"));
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

// journal.json is written by hand: it is rewritten after every moved item,
// and a generic JSON tree of thousands of items costs more than the write.
class JournalWriter {
 public:
  std::string text;

  // Works in runs: bytes that need no change are only stepped over, and flush copies them in one
  // append once something must be escaped. For a/b it flushes "a", adds the escaped slash and
  // starts a new run at "b". Lengths are 32-bit because U8_NEXT takes such indexes.
  void string(std::string_view value) {
    text += '"';
    const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
    const auto length = static_cast<int32_t>(value.size());
    int32_t run = 0;  // start of the bytes that go out unchanged
    int32_t at = 0;
    auto flush = [&](int32_t end) { text.append(value.substr(run, end - run)); };
    while (at < length) {
      const uint8_t byte = bytes[at];
      if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\' && byte != '/') {
        ++at;
        continue;
      }
      if (byte >= 0x80) {
        const int32_t start = at;
        UChar32 c;
        // Moves at past the sequence it read and makes c negative when that is malformed, so start
        // is needed to flush only the bytes before it.
        U8_NEXT(bytes, at, length, c);
        if (c >= 0) continue;  // valid UTF-8 stays in the run
        flush(start);
        text += "\\ufffd";  // not UTF-8; a path keeps its bytes beside (pathField)
        run = at;
        continue;
      }
      flush(at);
      if (byte == '"') {
        text += "\\\"";
      } else if (byte == '\\') {
        text += "\\\\";
      } else if (byte == '/') {
        text += "\\/";
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
        text += escaped;
      }
      run = ++at;
    }
    flush(length);
    text += '"';
  }
  // Objects and arrays nest; each knows whether it has a member yet.
  void open(char bracket) {
    text += bracket;
    // True until the first next() at this depth, which is how the first member goes without a
    // comma. close drops the flag, and the enclosing bracket's own flag counts again.
    empty_.push_back(true);
  }
  void close(char bracket) {
    text += bracket;
    empty_.pop_back();
  }
  // Starts the next member of the innermost object ("name":) or array.
  void next(const char* name = nullptr) {
    // Needs an open bracket, since back() on an empty vector is undefined.
    if (!empty_.back()) text += ',';
    empty_.back() = false;
    if (!name) return;
    text += '"';
    // Goes out unescaped, so it must be a plain key known in the code; keys that come from data go
    // through string(), as in byteMapField.
    text += name;
    text += "\":";
  }
  void stringField(const char* name, std::string_view value) {
    next(name);
    string(value);
  }
  // A path readable as text, and its exact bytes in base64 beside it
  // ("<name>Bytes") when the text cannot hold them: bytes that are not UTF-8
  // are written as U+FFFD, and a U+FFFD of its own would read the same.
  void pathField(const char* name, std::string_view path) {
    stringField(name, path);
    if (isValidUtf8(path) && path.find("\xEF\xBF\xBD") == std::string_view::npos) return;
    stringField((std::string(name) + "Bytes").c_str(), base64Encode(path));
  }
  void numberField(const char* name, uint64_t value) {
    next(name);
    text += std::to_string(value);
  }
  void byteMapField(const char* name, const std::map<std::string, uint64_t>& map) {
    next(name);
    open('{');
    for (const auto& [key, value] : map) {
      // Called without a name to place only the comma; the key follows through string() because it
      // may hold characters that need escaping.
      next();
      string(key);
      text += ':';
      text += std::to_string(value);
    }
    close('}');
  }

 private:
  std::vector<bool> empty_;
};

void encodeItem(JournalWriter& out, const TrashedItem& item) {
  out.open('{');
  out.pathField("originalPath", item.originalPath);
  out.pathField("trashPath", item.trashPath);
  out.numberField("bytes", item.bytes);
  out.stringField("identityToken", item.identityToken);
  out.stringField("group", item.group);
  out.next("restored");
  out.text += item.restored ? "true" : "false";
  // Left out when false, which decodeItem restores from the missing field.
  if (item.emptied) {
    out.next("emptied");
    out.text += "true";
  }
  if (item.targetID) out.stringField("targetID", *item.targetID);
  if (item.strandedAt) out.pathField("strandedAt", *item.strandedAt);
  out.close('}');
}

void encodeEntry(JournalWriter& out, const JournalEntry& entry) {
  out.open('{');
  out.stringField("id", entry.id.uuidString());
  out.stringField("date", entry.date.iso8601());
  out.stringField("title", entry.title);
  out.stringField("kind", toString(entry.kind));
  out.next("items");
  out.open('[');
  for (const TrashedItem& item : entry.items) {
    out.next();
    encodeItem(out, item);
  }
  out.close(']');
  if (entry.targetBytes) out.byteMapField("targetBytes", *entry.targetBytes);
  if (entry.targetRemainingBytes) out.byteMapField("targetRemainingBytes", *entry.targetRemainingBytes);
  out.close('}');
}

}  // namespace

const char* toString(JournalEntry::Kind kind) {
  return kindNames[static_cast<int>(kind)];
}

std::optional<JournalEntry::Kind> parseJournalEntryKind(std::string_view text) {
  // The bound is the length of kindNames and must grow with it, or a new kind could be written but
  // not read back.
  for (int i = 0; i < 5; ++i)
    if (text == kindNames[i]) return static_cast<JournalEntry::Kind>(i);
  return std::nullopt;
}

uint64_t JournalEntry::remainingBytes() const {
  uint64_t sum = 0;
  // Sizes read from a journal may be any 64-bit value, so a plain sum could wrap round to a small
  // number.
  for (const TrashedItem& item : items)
    if (item.inTrash()) sum = saturatingAdd(sum, item.bytes);
  return sum;
}

int64_t JournalEntry::remainingCount() const {
  return std::count_if(items.begin(), items.end(), [](const TrashedItem& item) { return item.inTrash(); });
}

int64_t JournalEntry::emptiedCount() const {
  return std::count_if(items.begin(), items.end(), [](const TrashedItem& item) { return item.emptied; });
}

int64_t JournalEntry::strandedCount() const {
  return std::count_if(items.begin(), items.end(), [](const TrashedItem& item) { return item.strandedAt.has_value(); });
}

// Puts each item in exactly one bucket, the first test that matches. One that is both emptied and
// stranded counts as emptied here, while strandedCount() counts it too. Whatever reaches the last
// bucket is restored, so total() equals the number of items.
JournalEntry::Counts JournalEntry::counts() const {
  Counts counts;
  for (const TrashedItem& item : items)
    (item.inTrash()    ? counts.inTrash
     : item.emptied    ? counts.emptied
     : item.strandedAt ? counts.stranded
                       : counts.back) += 1;
  return counts;
}

// Searches the result itself instead of using a set, which would sort: items in groups b, a, b
// give b, a.
std::vector<std::string> JournalEntry::groups() const {
  std::vector<std::string> seen;
  for (const TrashedItem& item : items)
    if (std::find(seen.begin(), seen.end(), item.group) == seen.end()) seen.push_back(item.group);
  return seen;
}

uint64_t JournalEntry::remainingBytesInGroup(const std::string& group) const {
  uint64_t sum = 0;
  for (const TrashedItem& item : items)
    if (item.inTrash() && item.group == group) sum = saturatingAdd(sum, item.bytes);
  return sum;
}

std::string encodeJournal(const std::vector<JournalEntry>& entries) {
  JournalWriter out;
  // Room for every item at once: a journal of many thousand items is never
  // copied over as it grows.
  size_t items = 0;
  for (const JournalEntry& entry : entries) items += entry.items.size();
  // Estimates, not limits: longer paths just make the string grow. Two entries with ten items in
  // all reserve 512 + 3200 + 64 = 3776 bytes.
  out.text.reserve(256 * entries.size() + 320 * items + 64);
  out.open('[');
  for (const JournalEntry& entry : entries) {
    // Skipped before next(), so a dropped entry leaves no stray comma; a journal of only such
    // entries becomes [].
    if (entry.items.empty()) continue;  // never written
    out.next();
    encodeEntry(out, entry);
  }
  out.close(']');
  // A member of a local object is not moved implicitly on return; without the move the whole text
  // would be copied.
  return std::move(out.text);
}

std::vector<JournalEntry> decodeJournal(std::string_view text) {
  std::string why;
  std::optional<json> parsed = parseBoundedJson(text, &why);
  if (!parsed) fail("not JSON (" + why + ")");
  const json& document = *parsed;
  if (!document.is_array()) fail("not an array of entries");
  std::vector<JournalEntry> entries;
  entries.reserve(document.size());
  for (const json& entry : document) entries.push_back(decodeEntry(entry));
  return entries;
}

}  // namespace bm
