/*
 * Holds the start time and the request and stop flags of one run, and works out the stages from
 * them on demand. Each setter signals only a real change, and begin() resets the flags through
 * those setters. currentPhase() stores nothing, so a view has to ask again after a change.
 */
#include "sweep/qt/SweepPipeline.h"

#include "sweep/qt/SweepModel.h"

namespace bm {

SweepPipeline::SweepPipeline(QObject* parent) : SweepPipeline([] { return Date::now(); }, parent) {}

SweepPipeline::SweepPipeline(Clock now, QObject* parent) : QObject(parent), now_(std::move(now)) {}

void SweepPipeline::setFullRequested(bool value) {
  if (fullRequested_ == value) return;
  fullRequested_ = value;
  emit fullRequestedChanged();
}

void SweepPipeline::setAiRequested(bool value) {
  if (aiRequested_ == value) return;
  aiRequested_ = value;
  emit aiRequestedChanged();
}

void SweepPipeline::setStopped(bool value) {
  if (stopped_ == value) return;
  stopped_ = value;
  emit stoppedChanged();
}

void SweepPipeline::begin() {
  const Date now = now_();
  if (startedAt_ != now) {
    startedAt_ = now;
    emit startedAtChanged();
  }
  setFullRequested(false);
  setAiRequested(false);
  setStopped(false);
}

BMSweepStages SweepPipeline::currentPhase(const SweepModel* sweep, SweepPipelineReadings others) const {
  others.startedAt = startedAt_;
  others.fullRequested = fullRequested_;
  others.stopped = stopped_;
  // Whatever Sweep reading the caller filled in is dropped first, so a null sweep leaves none.
  others.sweep.reset();
  if (sweep)
    others.sweep =
        SweepPipelineReadings::Sweep{sweep->stage(), sweep->fraction(), !sweep->stillMeasuringKinds().empty()};
  return sweepStages(others);
}

}  // namespace bm
