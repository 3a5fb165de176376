/*
 * Turns property list bytes into the program's own values through libplist, in two forms. One path
 * builds JSON through convert and reports failure by throwing; the other builds a
 * PropertyListValue tree through typed and reports failure as nullopt. JSON has no date, data or
 * UID kinds, so convert flattens them to strings and numbers, while typed keeps the kind of each
 * node but copies content only for strings, arrays and dictionaries. In both, libplist's tree is
 * owned by the parsing function and freed once the result has been built from it.
 */
#include "platform/PropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/Base64.h"
#include "platform/BoundedFile.h"
#include "platform/Date.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

namespace bm {
namespace {

using json = nlohmann::json;

// Must stay below 4 GiB: both parsers narrow the byte count to uint32_t after checking it against
// this limit.
constexpr size_t kLargestList = 64 * 1024 * 1024;

// Freeing a root frees its whole tree, so only roots get an owner; nodes reached through a
// dictionary or array are borrowed.
struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistOwner = std::unique_ptr<void, PlistFree>;

// libplist allocates the keys, strings and data it hands out with malloc, so they need free rather
// than delete.
struct MallocFree {
  void operator()(char* text) const { std::free(text); }
};
using MallocText = std::unique_ptr<char, MallocFree>;

json convert(plist_t node, int depth) {
  // Bounds the recursion so that a deeply nested list can't exhaust the stack. The root is depth
  // 0, so a node at depth 256 is still converted and one at 257 throws.
  if (depth > 256) throw std::runtime_error("the property list nests too deeply");
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      json object = json::object();
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      while (iter) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &value);
        MallocText key(rawKey);
        // A null value marks the end of the dictionary. The iterator pointer itself doesn't
        // change, so this break is what ends the loop.
        if (!value) break;
        // Assigning by key means that a repeated key would keep its last value.
        object[key ? key.get() : ""] = convert(value, depth + 1);
      }
      std::free(iter);
      return object;
    }
    case PLIST_ARRAY: {
      json array = json::array();
      uint32_t count = plist_array_get_size(node);
      for (uint32_t i = 0; i < count; ++i) array.push_back(convert(plist_array_get_item(node, i), depth + 1));
      return array;
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value != 0;
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // Binary lists keep signed 64-bit integers; a negative one arrives as
      // its two's complement.
      return static_cast<int64_t>(value);
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      // JSON has no way to write NaN or infinity, so they become null.
      return std::isfinite(value) ? json(value) : json(nullptr);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* raw = nullptr;
      if (plist_get_node_type(node) == PLIST_KEY)
        plist_get_key_val(node, &raw);
      else
        plist_get_string_val(node, &raw);
      MallocText text(raw);
      return std::string(text ? text.get() : "");
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      MallocText bytes(raw);
      // The length is passed along because data may hold zero bytes. The result is a plain JSON
      // string, which a reader can't tell from a text node.
      return base64Encode(std::string_view(bytes ? bytes.get() : "", bytes ? length : 0));
    }
    case PLIST_DATE: {
      int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      // Property list dates count from the start of 2001, so the offset moves them to the 1970
      // epoch; 500000 microseconds add 0.5 s.
      return Date::fromSeconds(kSecondsFrom1970To2001 + seconds + microseconds / 1e6).iso8601();
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return value;
    }
    default:
      return nullptr;
  }
}

// Walks the tree as convert does, with the same depth limit, but entries keep the order in which
// libplist yields them.
PropertyListValue typed(plist_t node, int depth) {
  if (depth > 256) throw std::runtime_error("the property list nests too deeply");
  using Type = PropertyListValue::Type;
  PropertyListValue value;
  switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
      value.type = Type::dictionary;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      while (iter) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &item);
        MallocText key(rawKey);
        if (!item) break;
        value.entries.push_back({key ? key.get() : "", typed(item, depth + 1)});
      }
      std::free(iter);
      break;
    }
    case PLIST_ARRAY: {
      value.type = Type::array;
      uint32_t count = plist_array_get_size(node);
      for (uint32_t i = 0; i < count; ++i) value.items.push_back(typed(plist_array_get_item(node, i), depth + 1));
      break;
    }
    case PLIST_STRING: {
      value.type = Type::string;
      char* raw = nullptr;
      plist_get_string_val(node, &raw);
      MallocText text(raw);
      value.text = text ? text.get() : "";
      break;
    }
    // From here on only the kind is recorded; the number, date or bytes are not copied.
    case PLIST_BOOLEAN:
      value.type = Type::boolean;
      break;
    case PLIST_UINT:
      value.type = Type::integer;
      break;
    case PLIST_REAL:
      value.type = Type::real;
      break;
    case PLIST_DATE:
      value.type = Type::date;
      break;
    case PLIST_DATA:
      value.type = Type::data;
      break;
    case PLIST_UID:
      value.type = Type::uid;
      break;
    default:
      break;
  }
  return value;
}

}  // namespace

// A linear search that returns the first match, or null when this isn't a dictionary. The pointer
// leads into entries, so it lasts only as long as they are unchanged.
const PropertyListValue* PropertyListValue::find(std::string_view key) const {
  if (type != Type::dictionary) return nullptr;
  for (const Entry& entry : entries)
    if (entry.key == key) return &entry.value;
  return nullptr;
}

// Null covers both a missing key and a value of another kind; an empty string still gives a
// pointer.
const std::string* PropertyListValue::stringAt(std::string_view key) const {
  const PropertyListValue* value = find(key);
  return value && value->type == Type::string ? &value->text : nullptr;
}

std::optional<PropertyListValue> parsePropertyListValue(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kLargestList) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  PlistOwner owner(root);
  try {
    return typed(root, 0);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

json parsePropertyList(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kLargestList) throw std::runtime_error("not a property list");
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) throw std::runtime_error("not a property list");
  PlistOwner owner(root);
  return convert(root, 0);
}

json readPropertyList(const std::string& path) {
  // Never returns normally; the json return type only lets callers write "return fail(...)".
  auto fail = [&](const std::string& why) -> json { throw std::runtime_error("Reading " + path + ": " + why); };
  BoundedFile read = readBoundedFile(path, kLargestList);
  if (read.unreadable) return fail(read.problem);
  // No contents without a read problem is reported as a missing file.
  if (!read.contents) return fail(systemErrorText(ENOENT));
  try {
    return parsePropertyList(*read.contents);
  } catch (const std::runtime_error& error) {
    // Adds the path to the parser's message, as in "Reading a.plist: not a property list".
    return fail(error.what());
  }
}

}  // namespace bm
