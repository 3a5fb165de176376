#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bm {

// Property lists (XML or binary) as JSON: dictionaries become objects,
// arrays arrays, strings, numbers and Booleans themselves, dates ISO 8601
// text in UTC ("2024-05-01T10:00:00Z"), data base64 text.

// Throws std::runtime_error ("not a property list") when `bytes` is neither.
nlohmann::json parsePropertyList(std::string_view bytes);

// Throws std::runtime_error ("Reading <path>: <reason>").
nlohmann::json readPropertyList(const std::string& path);

// A property list with the type of every value kept, for readers that must
// tell a text from a date or data (which the JSON form turns into text).
struct PropertyListValue {
  enum class Type { dictionary, array, string, integer, real, boolean, date, data, uid, other };
  struct Entry;

  Type type = Type::other;
  std::string text;                      // a string's text
  std::vector<Entry> entries;            // a dictionary's, in the list's order
  std::vector<PropertyListValue> items;  // an array's

  // The value under `key` when this is a dictionary that holds it.
  const PropertyListValue* find(std::string_view key) const;
  // That value's text when it is a string.
  const std::string* stringAt(std::string_view key) const;
};

struct PropertyListValue::Entry {
  std::string key;
  PropertyListValue value;
};

// Nothing when `bytes` is neither form or nests deeper than 256 levels.
std::optional<PropertyListValue> parsePropertyListValue(std::string_view bytes);

}  // namespace bm
