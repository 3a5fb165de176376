#pragma once

namespace bm {

// Where the one-button Sweep is: nothing yet, measuring, showing its tiles,
// moving the ticked ones, and the after-reclaim moment.
enum class SweepStage { idle, sweeping, results, reclaiming, done };

}  // namespace bm
