#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bm {

// One part of the System Data breakdown, as shown to the user.
struct SystemDataPart {
  enum class Kind {
    purgeable,
    developerTools,
    updates,
    systemCaches,
    sharedLibrary,
    otherAccounts,
    unexplained,
  };

  Kind kind = Kind::unexplained;
  std::string label;
  std::string explanation;
  std::optional<uint64_t> bytes;  // absent when the part cannot be sized
  std::optional<std::string> note;
  bool countsTowardNamed = false;

  // Its identity in lists: its kind's raw value.
  std::string id() const;

  bool operator==(const SystemDataPart&) const = default;
};

// The raw value of a kind: its case name ("updates", "systemCaches", ...).
std::string_view rawValue(SystemDataPart::Kind kind);
// The kind whose raw value equals `text` exactly (case matters, nothing is
// trimmed), or nothing.
std::optional<SystemDataPart::Kind> parseSystemDataPartKind(std::string_view text);
// The 7 kinds in declaration order; one constant list.
std::span<const SystemDataPart::Kind> allSystemDataPartKinds();

}  // namespace bm

// A kind hashes as its raw value.
template <>
struct std::hash<bm::SystemDataPart::Kind> {
  size_t operator()(bm::SystemDataPart::Kind kind) const noexcept {
    return std::hash<std::string_view>{}(bm::rawValue(kind));
  }
};
