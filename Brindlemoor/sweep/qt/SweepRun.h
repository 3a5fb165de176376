/*
 * Holds the stage, times and last record of the Sweep as Qt properties, each with its own change
 * signal. Values are written through the setters, which also take care of the signal, so a field
 * assigned directly would leave its listeners with the old value. The setters are independent and
 * check no order, which leaves valid stage changes to the caller.
 */
#pragma once

#include <QObject>
#include <optional>

#include "platform/Date.h"
#include "sweep/SweepRecord.h"
#include "sweep/SweepStage.h"

namespace bm {

// Where the Sweep stands: its stage, when the run began and ended, and the
// record of the last sweep. Part of SweepModel, which drives it and relays its
// signals.
class SweepRun : public QObject {
  Q_OBJECT
  Q_PROPERTY(bm::SweepStage stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(std::optional<bm::Date> startedAt READ startedAt NOTIFY startedAtChanged)
  Q_PROPERTY(std::optional<bm::Date> sweptAt READ sweptAt NOTIFY sweptAtChanged)
  Q_PROPERTY(std::optional<double> lastDuration READ lastDuration NOTIFY lastDurationChanged)
  Q_PROPERTY(std::optional<bm::SweepRecord> lastRecord READ lastRecord NOTIFY lastRecordChanged)

 public:
  explicit SweepRun(QObject* parent = nullptr) : QObject(parent) {}

  SweepStage stage() const { return stage_; }
  std::optional<Date> startedAt() const { return startedAt_; }
  std::optional<Date> sweptAt() const { return sweptAt_; }
  std::optional<double> lastDuration() const { return lastDuration_; }
  // Returns a reference to the live field: copy the record to edit it or to keep it past the next
  // setLastRecord.
  const std::optional<SweepRecord>& lastRecord() const { return lastRecord_; }

  void setStage(SweepStage stage);
  void setStartedAt(std::optional<Date> at);
  void setSweptAt(std::optional<Date> at);
  void setLastDuration(std::optional<double> seconds);
  void setLastRecord(const std::optional<SweepRecord>& record);

 signals:
  void stageChanged();
  void startedAtChanged();
  void sweptAtChanged();
  void lastDurationChanged();
  void lastRecordChanged();

 private:
  SweepStage stage_ = SweepStage::idle;
  // Empty until the first set; passing nullopt to the setter empties it again.
  std::optional<Date> startedAt_;
  std::optional<Date> sweptAt_;
  std::optional<double> lastDuration_;
  std::optional<SweepRecord> lastRecord_;
};

}  // namespace bm
