/*
 * Setters for the state of the Sweep. Each hands its field, the new value and the matching change
 * signal to assignNotifying and emits nothing itself, so a new field should follow the same
 * pattern.
 */
#include "sweep/qt/SweepRun.h"

#include "platform/qt/NotifyOnChange.h"

namespace bm {

void SweepRun::setStage(SweepStage stage) {
  assignNotifying(this, stage_, stage, &SweepRun::stageChanged);
}

void SweepRun::setStartedAt(std::optional<Date> at) {
  assignNotifying(this, startedAt_, at, &SweepRun::startedAtChanged);
}

void SweepRun::setSweptAt(std::optional<Date> at) {
  assignNotifying(this, sweptAt_, at, &SweepRun::sweptAtChanged);
}

void SweepRun::setLastDuration(std::optional<double> seconds) {
  assignNotifying(this, lastDuration_, seconds, &SweepRun::lastDurationChanged);
}

void SweepRun::setLastRecord(const std::optional<SweepRecord>& record) {
  assignNotifying(this, lastRecord_, record, &SweepRun::lastRecordChanged);
}

}  // namespace bm
