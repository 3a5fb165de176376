#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace bm {

// The raw values of an enumeration without payloads: its case names, in
// declaration order. Parsing takes exactly one of them (case-sensitive).
template <typename Enum, size_t N>
struct RawValues {
  std::array<const char*, N> names;

  const char* of(Enum value) const { return names[static_cast<size_t>(value)]; }
  std::optional<Enum> parse(std::string_view text) const {
    for (size_t i = 0; i < N; ++i)
      if (text == names[i]) return static_cast<Enum>(i);
    return std::nullopt;
  }
};

}  // namespace bm
