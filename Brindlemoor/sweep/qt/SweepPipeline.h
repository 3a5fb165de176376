#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "platform/Date.h"
#include "sweep/BMSweepStages.h"
#include "sweep/SweepPipelineRules.h"

namespace bm {

class SweepModel;

// One press of Sweep runs three stages: the quick look (the Sweep itself),
// the full scan of the home folder with the Worth a look reviews, and the
// assistant's review of big folders. The main window owns one pipeline,
// sets its flags as the run moves on, and asks for the stages whenever a
// view draws them. Main thread only.
class SweepPipeline : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::optional<bm::Date> startedAt READ startedAt NOTIFY startedAtChanged)
  Q_PROPERTY(bool fullRequested READ fullRequested WRITE setFullRequested NOTIFY fullRequestedChanged)
  Q_PROPERTY(bool aiRequested READ aiRequested WRITE setAiRequested NOTIFY aiRequestedChanged)
  Q_PROPERTY(bool stopped READ stopped WRITE setStopped NOTIFY stoppedChanged)

 public:
  using Clock = std::function<Date()>;

  explicit SweepPipeline(QObject* parent = nullptr);
  explicit SweepPipeline(Clock now, QObject* parent = nullptr);

  std::optional<Date> startedAt() const { return startedAt_; }
  bool fullRequested() const { return fullRequested_; }
  bool aiRequested() const { return aiRequested_; }
  bool stopped() const { return stopped_; }

  void setFullRequested(bool value);
  void setAiRequested(bool value);
  void setStopped(bool value);

  // A new run: now, with nothing requested or stopped yet.
  void begin();

  // The stages from the Sweep (none while it does not exist yet) and what
  // the home scan, Worth a look and the assistant report in `others`; the
  // pipeline's own fields and the Sweep's readings are filled in here.
  BMSweepStages currentPhase(const SweepModel* sweep, SweepPipelineReadings others) const;

 signals:
  void startedAtChanged();
  void fullRequestedChanged();
  void aiRequestedChanged();
  void stoppedChanged();

 private:
  Clock now_;
  std::optional<Date> startedAt_;
  bool fullRequested_ = false;
  bool aiRequested_ = false;
  bool stopped_ = false;
};

}  // namespace bm
