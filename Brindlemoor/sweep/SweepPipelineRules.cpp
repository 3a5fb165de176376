/*
 * Turns one set of readings into the phases of a run's quick, full and assistant stages. Each
 * stage is judged on its own from the same readings, and sweepStages adds the start time and
 * folder counts. Nothing is kept between calls, so equal readings give equal stages.
 */
#include "sweep/SweepPipelineRules.h"

namespace bm {
namespace {

using Phase = BMSweepStages::Phase;

Phase running(std::optional<double> fraction) {
  return Phase::running(sanitizedFraction(fraction));
}

Phase quickPhase(const SweepPipelineReadings& r) {
  if (!r.sweep) return Phase::waiting();
  switch (r.sweep->stage) {
    case SweepStage::idle:
      return Phase::waiting();
    case SweepStage::sweeping:
      return running(r.sweep->fraction);
    case SweepStage::results:
      // Results can be on show while some kind still measures; the stage is done once
      // stillMeasuring clears.
      return r.sweep->stillMeasuring ? running(r.sweep->fraction) : Phase::done();
    case SweepStage::reclaiming:
    case SweepStage::done:
      return Phase::done();
  }
  return Phase::waiting();
}

Phase fullPhase(const SweepPipelineReadings& r) {
  // A run stopped before its full scan began starts none: the stage takes
  // no part in it, as the assistant's review after a stop.
  if (!r.fullRequested) return r.stopped ? Phase::off() : Phase::waiting();
  if (r.isScanning) return running(r.scanFraction);
  // The Worth a look reviews belong to this stage too, but give no fraction to pass on.
  if (r.worthALookRunning) return Phase::running(std::nullopt);
  return Phase::done();
}

Phase assistantPhase(const SweepPipelineReadings& r) {
  using Mode = SweepPipelineReadings::ReviewMode;
  if (!r.assistantChosen) return Phase::off();
  if (!r.reviewMode) return Phase::needsSetup();
  if (*r.reviewMode == Mode::onRequest) return Phase::off();
  if (r.isAutomaticRunning) {
    // Guards the division: 3 of 12 folders gives 0.25, and a total of 0 runs without a fraction.
    if (r.automaticTotal > 0)
      return running(static_cast<double>(r.automaticDone) / static_cast<double>(r.automaticTotal));
    return Phase::running(std::nullopt);
  }
  // A finish time from before this run's start belongs to an earlier review and must not read as
  // done.
  if (r.startedAt && r.automaticFinishedAt && *r.automaticFinishedAt >= *r.startedAt) return Phase::done();
  return r.stopped ? Phase::off() : Phase::waiting();
}

}  // namespace

BMSweepStages sweepStages(const SweepPipelineReadings& readings) {
  BMSweepStages stages;
  stages.quick = quickPhase(readings);
  stages.full = fullPhase(readings);
  stages.ai = assistantPhase(readings);
  stages.startedAt = readings.startedAt;
  stages.aiFolders = {readings.automaticDone, readings.automaticTotal};
  return stages;
}

}  // namespace bm
