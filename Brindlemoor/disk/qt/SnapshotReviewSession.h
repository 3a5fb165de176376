#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "disk/LocalSnapshots.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"

namespace bm {

class WorkCenter;

// The snapshot deletion run of the snapshots review: the ticks, the
// acknowledgement, the stage, the progress of a running deletion and the
// outcome of the last one. Main thread; every setter notifies only on a
// change. A run goes on when the sheet closes.
class SnapshotReviewSession : public QObject {
  Q_OBJECT

 public:
  enum class Stage { browsing, confirming, deleting, done };

  struct Progress {
    int64_t total = 0;
    Date startedAt;
    std::optional<std::string> current;
    std::map<std::string, bool> finished;  // number → the tool reported success

    // Seconds left from the pace so far; none before the first or after the
    // last snapshot finished.
    std::optional<double> estimatedRemaining(Date now) const;
    bool operator==(const Progress&) const = default;
  };

  // A deletion runs on `workers`.
  SnapshotReviewSession(WorkCenter& workCenter, const BMJob::Runner& workers, QObject* parent = nullptr);
  ~SnapshotReviewSession() override;

  const std::set<std::string>& selection() const { return selection_; }
  bool acknowledged() const { return acknowledged_; }
  Stage stage() const { return stage_; }
  const std::optional<SnapshotDeletionOutcome>& outcome() const { return outcome_; }
  const std::optional<Progress>& progress() const { return progress_; }
  const std::optional<Uuid>& job() const { return job_; }
  bool stopping() const { return stopping_; }

  // Told the snapshots still listed after a run that changed anything.
  std::function<void(const std::vector<LocalSnapshot>&)> onChanged;

  void toggle(const std::string& number);
  // One write: every number ticked (or unticked); other ticks stay.
  void setAllTicked(bool ticked, const std::vector<std::string>& numbers);
  void setSelection(std::set<std::string> selection);
  void setAcknowledged(bool acknowledged);
  // Drops ticks of snapshots no longer listed.
  void retainListed(const std::vector<LocalSnapshot>& listed);
  // Ticked snapshots of `listed`, in its order.
  std::vector<LocalSnapshot> tickedAmong(const std::vector<LocalSnapshot>& listed) const;

  // Browsing with a listed tick → confirming, the acknowledgement cleared.
  void askToConfirm(const std::vector<LocalSnapshot>& listed);
  void cancelConfirm();
  void stop();
  void finish();

  // Confirming, acknowledged and with listed ticks: the run starts as a
  // stoppable job of the work center and deletes on a worker; the consent
  // holds only listed ticked numbers. Nothing otherwise.
  void startDeletion(const std::vector<LocalSnapshot>& listed, std::shared_ptr<SnapshotCommandRunner> runner);
  // A step of the running deletion (from any thread).
  void onDeletionStep(const SnapshotDeletionStep& step);

  // The job's closing line for an outcome ("Deleted 2 snapshots…").
  static QString closingLine(const SnapshotDeletionOutcome& outcome);

 signals:
  void selectionChanged();
  void acknowledgedChanged();
  void stageChanged();
  void outcomeChanged();
  void progressChanged();
  void jobChanged();
  void stoppingChanged();

 private:
  void setStage(Stage stage);
  void setStopping(bool stopping);
  void setProgress(std::optional<Progress> progress);
  void applyStep(const SnapshotDeletionStep& step);
  void endRun(SnapshotDeletionOutcome outcome, const std::optional<QString>& thrown = std::nullopt);
  WorkCenter& workCenter() const { return workCenter_; }

  WorkCenter& workCenter_;
  std::set<std::string> selection_;
  bool acknowledged_ = false;
  Stage stage_ = Stage::browsing;
  std::optional<SnapshotDeletionOutcome> outcome_;
  std::optional<Progress> progress_;
  std::optional<Uuid> job_;
  bool stopping_ = false;
  BMJob deletion_;
};

}  // namespace bm
