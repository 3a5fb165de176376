#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bm {

// A random (version 4) UUID: journal entries, work-center jobs.
struct Uuid {
  std::array<uint8_t, 16> bytes{};

  static Uuid random();
  // The 36-character hyphenated form, either case; nothing for anything else.
  static std::optional<Uuid> parse(std::string_view text);
  // Upper-case hexadecimal with hyphens, as journal.json and notification
  // identifiers write it.
  std::string uuidString() const;

  bool operator==(const Uuid&) const = default;
  auto operator<=>(const Uuid&) const = default;
};

}  // namespace bm

template <>
struct std::hash<bm::Uuid> {
  size_t operator()(const bm::Uuid& uuid) const noexcept {
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 8; ++i) a = (a << 8) | uuid.bytes[i];
    for (int i = 8; i < 16; ++i) b = (b << 8) | uuid.bytes[i];
    return std::hash<uint64_t>{}(a ^ (b * 0x9e3779b97f4a7c15ull));
  }
};
