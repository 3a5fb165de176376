#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bm {

// Writes compact JSON: keys in the order the caller gives them (the facts
// give them ascending), "/" unescaped, every text that is not UTF-8 written
// with U+FFFD in place of its stray bytes. Written directly, without a
// document in between: the facts of thousands of findings go into one
// prompt, and the cache file is written from the main thread.
class JsonWriter {
 public:
  std::string take() { return std::move(out_); }

  JsonWriter& beginObject() {
    value();
    out_ += '{';
    first_ = true;
    return *this;
  }
  JsonWriter& endObject() {
    out_ += '}';
    first_ = false;
    return *this;
  }
  JsonWriter& beginArray() {
    value();
    out_ += '[';
    first_ = true;
    return *this;
  }
  JsonWriter& endArray() {
    out_ += ']';
    first_ = false;
    return *this;
  }
  JsonWriter& key(std::string_view name) {
    value();
    text(name);
    out_ += ':';
    afterKey_ = true;
    return *this;
  }
  JsonWriter& string(std::string_view value) {
    this->value();
    text(value);
    return *this;
  }
  JsonWriter& boolean(bool value) {
    this->value();
    out_ += value ? "true" : "false";
    return *this;
  }
  JsonWriter& number(int64_t value) {
    this->value();
    out_ += std::to_string(value);
    return *this;
  }
  JsonWriter& number(uint64_t value) {
    this->value();
    out_ += std::to_string(value);
    return *this;
  }
  // The shortest text that reads back as the same double.
  JsonWriter& number(double value);
  JsonWriter& strings(const std::vector<std::string>& values) {
    beginArray();
    for (const std::string& value : values) string(value);
    return endArray();
  }

  template <typename T>
  JsonWriter& optional(std::string_view name, const std::optional<T>& value) {
    if (!value) return *this;
    key(name);
    if constexpr (std::is_same_v<T, std::string>) {
      return string(*value);
    } else if constexpr (std::is_same_v<T, bool>) {
      return boolean(*value);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
      return strings(*value);
    } else {
      return number(*value);
    }
  }

 private:
  // A comma before every value but the first of its object or array.
  void value() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (!first_) out_ += ',';
    first_ = false;
  }

  void text(std::string_view value);

  std::string out_;
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace bm
