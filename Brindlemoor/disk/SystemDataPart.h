#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace bm {

// One part of the System Data breakdown: what it is and its figures; the
// screens word it (disk/SystemDataTexts holds its source texts).
struct SystemDataPart {
  enum class Kind {
    snapshots,
    operatingSystem,  // the distribution's own files: /usr and /etc
    virtualMemory,    // swap files
    startup,          // /boot
    developerTools,
    updates,
    systemCaches,
    sharedLibrary,
    otherAccounts,
    unexplained,
  };

  // Why a part carries a note.
  enum class Note {
    none,
    othersUnmeasurable,       // other accounts: their files cannot be measured
    limitedBuild,             // unexplained: the build cannot look outside the home folder
    homeScanStopped,          // unexplained: the home scan stopped at its time limit
    systemFoldersUnfinished,  // unexplained: a system folder was not measured in full
    snapshotSizesUnknown,     // snapshots: snapper tells their space only with quota groups
    rootOnly,                 // snapshots: Timeshift's, which only root can read
  };

  Kind kind = Kind::unexplained;
  std::optional<uint64_t> bytes;  // absent when the part cannot be sized
  // The system itself: the distribution's name from os-release; empty when
  // it has none.
  std::string systemName;
  int64_t count = 0;  // other accounts, snapshots: how many
  Note note = Note::none;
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
// The 10 kinds in declaration order; one constant list.
std::span<const SystemDataPart::Kind> allSystemDataPartKinds();

}  // namespace bm

// A kind hashes as its raw value.
template <>
struct std::hash<bm::SystemDataPart::Kind> {
  size_t operator()(bm::SystemDataPart::Kind kind) const noexcept {
    return std::hash<std::string_view>{}(bm::rawValue(kind));
  }
};
