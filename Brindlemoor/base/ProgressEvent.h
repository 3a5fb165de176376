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
  finished,  // the phase is done
};

// What the job is doing while it reports progress; the screens say it in
// their own words.
enum class ProgressStep {
  walking,            // measuring what lies below `currentTarget`, or the catalogue target `targetID`
  checking,           // checking caches before they are cleaned
  measuringFreeable,  // measuring what emptying the Trash would free
  removing,           // cleaning
};

// One report of a long file-system job to whoever started it. It carries no
// text: `currentTarget` is only ever a path.
struct ProgressEvent {
  Phase phase = Phase::scanning;
  double fraction = 0;  // 0...1; NaN never equals anything
  std::optional<std::string> currentTarget;
  uint64_t bytesProcessed = 0;
  uint64_t itemsProcessed = 0;
  ProgressKind kind = ProgressKind::progress;
  ProgressStep step = ProgressStep::walking;
  // The catalogue target, or the leftover location, being measured.
  std::optional<std::string> targetID = std::nullopt;
  bool operator==(const ProgressEvent&) const = default;
};

}  // namespace bm
