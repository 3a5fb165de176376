#pragma once

#include <cstdint>
#include <optional>

#include "platform/Date.h"
#include "sweep/BMSweepStages.h"
#include "sweep/SweepStage.h"

namespace bm {

// What the stages of a sweep run are read from: the pipeline's own flags
// and what the Sweep, the home scan, Worth a look and the assistant review
// report at the moment of reading.
struct SweepPipelineReadings {
  struct Sweep {
    SweepStage stage = SweepStage::idle;
    double fraction = 0;
    bool stillMeasuring = false;  // some kind started and has not finished
  };
  enum class ReviewMode { automatic, onRequest };

  // The pipeline.
  std::optional<Date> startedAt;
  bool fullRequested = false;
  bool stopped = false;
  // The Sweep model, when it exists.
  std::optional<Sweep> sweep;
  // The home scan and the Worth a look reviews.
  bool isScanning = false;
  std::optional<double> scanFraction;
  bool worthALookRunning = false;
  // The assistant.
  bool assistantChosen = false;
  std::optional<ReviewMode> reviewMode;  // none: never chosen
  bool isAutomaticRunning = false;
  int64_t automaticTotal = 0;
  int64_t automaticDone = 0;
  std::optional<Date> automaticFinishedAt;
};

BMSweepStages sweepStages(const SweepPipelineReadings& readings);

}  // namespace bm
