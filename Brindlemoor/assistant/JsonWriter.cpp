/*
 * Appends numbers and quoted strings to out_, the buffer shared with the methods in the header.
 * number calls value() first to place any comma; text adds none, so its callers key and string do
 * that beforehand.
 */
#include "assistant/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "assistant/AssistantText.h"

namespace bm {

JsonWriter& JsonWriter::number(double value) {
  this->value();
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, error == std::errc() ? end : buffer);
  return *this;
}

void JsonWriter::text(std::string_view value) {
  out_ += '"';
  // Stays empty for valid input, which is then read in place without a copy.
  const std::string valid = isValidUtf8(value) ? std::string() : utf8WithReplacement(value);
  const std::string_view source = valid.empty() ? value : std::string_view(valid);
  for (char c : source) {
    switch (c) {
      case '"':
        out_ += "\\\"";
        break;
      case '\\':
        out_ += "\\\\";
        break;
      case '\b':
        out_ += "\\b";
        break;
      case '\f':
        out_ += "\\f";
        break;
      case '\n':
        out_ += "\\n";
        break;
      case '\r':
        out_ += "\\r";
        break;
      case '\t':
        out_ += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out_ += escaped;
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
}

}  // namespace bm
