#pragma once

#include <QObject>
#include <QString>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "disk/qt/LocalSnapshotsModel.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"
#include "reviews/qt/DuplicatesReviewModel.h"
#include "reviews/qt/LargeOldReviewModel.h"
#include "reviews/qt/ReviewMoveRun.h"
#include "reviews/qt/ReviewPhase.h"
#include "vault/VaultService.h"
#include "worth/WorthALookFinders.h"

namespace bm {

class PathPolicy;

class ReclaimJournal;
class WorkCenter;
class Trash;
class WorkerPool;

// The three reviews of Worth a look: large old files and exact duplicates
// (from one bounded walk of the home folder, or a picked folder for
// duplicates) and local snapshots. It starts and cancels their runs, each
// a job of its own, keeps only the latest start's results, marks what the
// vault would refuse, moves ticked files through the vault and trims its
// reports after moves. The review sheets read the three review models it
// owns. Main thread; every setter notifies only on a change.
class WorthALookModel : public QObject {
  Q_OBJECT

 public:
  struct Environment {
    WorthALookFinders finders;
    std::shared_ptr<VaultService> vault;
    WorkCenter* workCenter = nullptr;   // required
    ReclaimJournal* journal = nullptr;  // required: where the moves are written
    WorkerPool* workers = nullptr;      // required: where the reviews and moves run
    Trash* trash = nullptr;             // the home's, for the vault made when none is given
    // The home folder and its rules: what the reviews shield, and the
    // vault's when none is given.
    std::shared_ptr<const PathPolicy> paths;
    std::string home;  // the folder reviewed; the home of `paths` by default
  };

  explicit WorthALookModel(Environment env, QObject* parent = nullptr);
  ~WorthALookModel() override;

  // What the sheets show and drive.
  LargeOldReviewModel& largeOldModel() { return largeOld_; }
  DuplicatesReviewModel& duplicatesModel() { return duplicates_; }
  LocalSnapshotsModel& snapshotsModel() { return snapshots_; }
  const LargeOldReviewModel& largeOldModel() const { return largeOld_; }
  const DuplicatesReviewModel& duplicatesModel() const { return duplicates_; }
  const LocalSnapshotsModel& snapshotsModel() const { return snapshots_; }

  const ReviewPhase& largeOldPhase() const { return largeOld_.phase(); }
  const std::optional<LargeOldReport>& largeOld() const { return largeOld_.report(); }
  const ReviewPhase& duplicatesPhase() const { return duplicates_.phase(); }
  const std::optional<DuplicateReport>& duplicates() const { return duplicates_.report(); }
  const DuplicateScope& duplicateScope() const { return duplicates_.scope(); }
  const ReviewPhase& snapshotsPhase() const { return snapshotsPhase_; }
  const std::vector<LocalSnapshot>& snapshots() const { return snapshots_.snapshots(); }
  const std::optional<SnapperFailure>& snapshotListError() const { return snapshots_.listError(); }
  const std::optional<ReviewProgress>& walkProgress() const { return duplicates_.walkProgress(); }
  const std::optional<ReviewProgress>& compareProgress() const { return duplicates_.compareProgress(); }
  const std::map<std::string, Refusal>& protection() const { return protection_; }
  bool protectionChecked() const { return protectionChecked_; }
  // The home walk's generation: each start and cancel begins a new one.
  int64_t generation() const { return static_cast<int64_t>(homeRun_.generation()); }

  VaultReviewSession& largeOldReview() { return largeOld_.session(); }
  VaultReviewSession& duplicatesReview() { return duplicates_.session(); }
  SnapshotReviewSession& snapshotReview() { return snapshots_.session(); }
  const ReviewMoveRun& largeOldRun() const { return *largeOldRun_; }
  const ReviewMoveRun& duplicatesRun() const { return *duplicatesRun_; }

  // A Sweep's quick look ended: every review runs afresh.
  void start();
  // Stops the runs; a review with a report shows it again, one without
  // shows nothing. Moves and deletions go on.
  void cancel();
  // A folder the user picked for duplicates: tidied (links are not
  // resolved) and searched when it lies within the home folder; false
  // when it was ignored.
  bool pickDuplicateFolder(const std::string& path);
  void startDuplicateSearch(const std::string& folder);
  // The sheets' move actions: plan the ticked paths of that review.
  void prepareLargeOldReview();
  void prepareDuplicatesReview();
  // Paths a plan refused join the protection marks.
  void mergeRefusals(const std::map<std::string, Refusal>& refusals);
  // A move moved these paths: both reports let them go.
  void largeOldMoved(const std::set<std::string>& moved);
  void duplicatesMoved(const std::set<std::string>& moved);

  // The bytes the reviews found (a file in both reports counts once).
  uint64_t worthBytes() const;
  // Those the Sweep does not count itself (a duplicate it takes as an
  // installer already used is its own): what its page adds.
  uint64_t worthBytesBesideSweep(const std::set<std::string>& sweepTakes) const;
  bool isRunning() const;

 signals:
  // Anything the rows or the window read changed.
  void changed();
  void snapshotsPhaseChanged();
  void protectionChanged();
  void protectionCheckedChanged();
  void generationChanged();
  // The duplicates sheet asks for a folder; answer with pickDuplicateFolder.
  void chooseFolderRequested();

 private:
  struct ProgressSlot;
  enum class Target { largeOld, duplicates, both };

  void setSnapshotsPhase(ReviewPhase phase);
  void setProtection(std::map<std::string, Refusal> protection);
  void setProtectionChecked(bool checked);
  void listSnapshots();
  void runHome();
  void reportFailure(const std::optional<std::string>& error, Target target);
  void refreshProtection();
  void resetVaultRun(ReviewMoveRun& run);
  void resetSnapshotSession();
  // Selections and confirmations follow the reports.
  void pruneSessions();
  // A report as found, and shown without what has moved since.
  void foundLargeOld(LargeOldReport report);
  void foundDuplicates(DuplicateReport report);
  void showWithoutMovedAway();
  // Whatever this session moves leaves the reports, and comes back into
  // them when the journal says it was put back.
  void followJournal();
  std::shared_ptr<ProgressSlot> progressFor(const BMJob& run);
  std::function<void(const ReviewProgress&)> forwarder(const std::shared_ptr<ProgressSlot>& slot);

  Environment env_;
  LargeOldReviewModel largeOld_;
  DuplicatesReviewModel duplicates_;
  LocalSnapshotsModel snapshots_;
  std::unique_ptr<ReviewMoveRun> largeOldRun_;
  std::unique_ptr<ReviewMoveRun> duplicatesRun_;
  ReviewPhase snapshotsPhase_;
  std::map<std::string, Refusal> protection_;
  bool protectionChecked_ = false;
  std::optional<LargeOldReport> largeOldFound_;
  std::optional<DuplicateReport> duplicatesFound_;
  std::set<std::string> movedAway_;
  // Moves journalled from here on are this session's (stored dates keep
  // whole seconds).
  Date followingSince_ = Date::fromSeconds(std::floor(Date::now().secondsSince1970));
  uint64_t journalObserver_ = 0;
  // The runs: the home walk, the snapshot listing, a picked folder's
  // duplicate search and the check of what the vault would refuse. A start
  // or cancel abandons them all.
  BMJob homeRun_;
  BMJob snapshotsRun_;
  BMJob folderRun_;
  BMJob protectionRun_;
};

}  // namespace bm
