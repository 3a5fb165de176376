/*
 * Converts kinds to text and back through two tables matched by position. Saved measurements use
 * these texts as keys, so changing one makes older records with that key undecodable.
 */
#include "disk/SystemDataPart.h"

#include <array>

namespace bm {
namespace {

using Kind = SystemDataPart::Kind;

constexpr std::array<Kind, 10> kinds = {
    Kind::snapshots, Kind::operatingSystem, Kind::virtualMemory, Kind::startup,       Kind::developerTools,
    Kind::updates,   Kind::systemCaches,    Kind::sharedLibrary, Kind::otherAccounts, Kind::unexplained,
};

// Entry i belongs to kinds[i], and rawValue() indexes by the enum's own number: startup is 3 and
// yields "startup". Enum and both tables must keep one order.
constexpr std::array<std::string_view, 10> rawValues = {
    "snapshots", "operatingSystem", "virtualMemory", "startup",       "developerTools",
    "updates",   "systemCaches",    "sharedLibrary", "otherAccounts", "unexplained",
};

}  // namespace

std::string SystemDataPart::id() const {
  return std::string(rawValue(kind));
}

std::string_view rawValue(SystemDataPart::Kind kind) {
  return rawValues[static_cast<size_t>(kind)];
}

std::optional<SystemDataPart::Kind> parseSystemDataPartKind(std::string_view text) {
  for (size_t i = 0; i < kinds.size(); ++i)
    if (rawValues[i] == text) return kinds[i];
  return std::nullopt;
}

std::span<const SystemDataPart::Kind> allSystemDataPartKinds() {
  return kinds;
}

}  // namespace bm
