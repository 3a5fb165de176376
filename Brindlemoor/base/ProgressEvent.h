#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bm {

enum class Phase { scanning, cleaning, scanningLeftovers, cleaningLeftovers };

// What an event reports.
enum class ProgressKind {
  progress,  // how far the job is (`itemsProcessed` so far, where it is)
  bigItem,   // a big item met on the way: `currentTarget` of `bytesProcessed`
};

// One report of a long file-system job to whoever started it.
struct ProgressEvent {
  Phase phase = Phase::scanning;
  double fraction = 0;  // 0...1; NaN never equals anything
  std::optional<std::string> currentTarget;
  std::string message;
  uint64_t bytesProcessed = 0;
  uint64_t itemsProcessed = 0;
  ProgressKind kind = ProgressKind::progress;
  bool operator==(const ProgressEvent&) const = default;
};

}  // namespace bm
