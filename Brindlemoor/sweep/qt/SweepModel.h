#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ProgressEvent.h"
#include "base/Uuid.h"
#include "cleanup/CleanMode.h"
#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"
#include "sweep/SweepHighlight.h"
#include "sweep/SweepRecord.h"
#include "sweep/SweepSources.h"
#include "sweep/SweepStage.h"
#include "sweep/SweepTile.h"
#include "sweep/qt/SweepCatalogMeasure.h"
#include "sweep/qt/SweepProgress.h"
#include "sweep/qt/SweepReclaimResult.h"
#include "sweep/qt/SweepRun.h"
#include "sweep/qt/SweepTiles.h"
#include "sweep/qt/SweepTrashWork.h"
#include "vault/TrashRestore.h"

namespace bm {

struct AppServices;
class CleaningService;
class PathPolicy;
class PreferenceStore;
class ReclaimJournal;
class Trash;
class WorkCenter;
class WorkerPool;

// The one-button Sweep: measures the six kinds of things that can go, one
// tile per kind, keeps the user's ticks and the targets left out of every
// sweep, moves the ticked tiles to the Trash as one journalled job, puts
// them back, and remembers the last sweep. One per process (the companion
// creates it); main thread only. Measuring and moving run on worker
// threads and land here queued; each measuring or reclaim is a new run of
// one job, and work of an older run changes nothing. Its state is kept by
// parts with one job each, whose signals it relays under the same names.
class SweepModel : public QObject {
  Q_OBJECT

 public:
  using Stage = SweepStage;
  using Kind = SweepTile::Kind;
  using KindSet = std::set<Kind>;
  using KindBytes = std::map<Kind, uint64_t>;
  using KindFractions = std::map<Kind, double>;
  using CatalogParts = std::map<Kind, ScanResult>;
  using SkippedTargetsReader = std::function<std::set<std::string>()>;

 private:
  Q_PROPERTY(bm::SweepStage stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(std::vector<bm::SweepTile> tiles READ tiles NOTIFY tilesChanged)
  Q_PROPERTY(std::optional<bm::SweepRecord> lastRecord READ lastRecord NOTIFY lastRecordChanged)
  Q_PROPERTY(bm::SweepModel::KindSet selection READ selection NOTIFY selectionChanged)
  Q_PROPERTY(std::optional<bm::Date> sweptAt READ sweptAt NOTIFY sweptAtChanged)
  Q_PROPERTY(std::optional<double> lastDuration READ lastDuration NOTIFY lastDurationChanged)
  Q_PROPERTY(std::vector<std::string> warnings READ warnings NOTIFY warningsChanged)
  Q_PROPERTY(std::optional<bm::Date> startedAt READ startedAt NOTIFY startedAtChanged)
  Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
  Q_PROPERTY(std::optional<std::string> currentPath READ currentPath NOTIFY currentPathChanged)
  Q_PROPERTY(bm::SweepModel::KindSet finishedKinds READ finishedKinds NOTIFY finishedKindsChanged)
  Q_PROPERTY(uint64_t measuredBytes READ measuredBytes NOTIFY measuredBytesChanged)
  Q_PROPERTY(uint64_t itemsSeen READ itemsSeen NOTIFY itemsSeenChanged)
  Q_PROPERTY(std::vector<bm::SweepHighlight> highlights READ highlights NOTIFY highlightsChanged)
  Q_PROPERTY(std::optional<bm::ScanResult> catalogResult READ catalogResult NOTIFY catalogResultChanged)
  Q_PROPERTY(std::optional<bm::Date> catalogMeasuredAt READ catalogMeasuredAt NOTIFY catalogMeasuredAtChanged)
  Q_PROPERTY(bm::SweepModel::CatalogParts catalogParts READ catalogParts NOTIFY catalogPartsChanged)
  Q_PROPERTY(uint64_t movedBytes READ movedBytes NOTIFY movedBytesChanged)
  Q_PROPERTY(uint64_t freeableBytes READ freeableBytes NOTIFY freeableBytesChanged)
  Q_PROPERTY(int64_t movedCount READ movedCount NOTIFY movedCountChanged)
  Q_PROPERTY(bm::SweepModel::KindBytes movedByTile READ movedByTile NOTIFY movedByTileChanged)
  Q_PROPERTY(std::optional<bm::Uuid> journalEntryID READ journalEntryID NOTIFY journalEntryIDChanged)
  Q_PROPERTY(std::vector<std::string> reclaimErrors READ reclaimErrors NOTIFY reclaimErrorsChanged)
  Q_PROPERTY(bool putBackDone READ putBackDone NOTIFY putBackDoneChanged)
  Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
  Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)
  Q_PROPERTY(std::optional<QString> emptyTrashRefusal READ emptyTrashRefusal NOTIFY emptyTrashRefusalChanged)
  Q_PROPERTY(uint64_t reclaimedBytes READ reclaimedBytes NOTIFY reclaimedBytesChanged)
  Q_PROPERTY(std::optional<bm::Date> reclaimedAt READ reclaimedAt NOTIFY reclaimedAtChanged)
  Q_PROPERTY(bm::SweepModel::KindSet reclaimingKinds READ reclaimingKinds NOTIFY reclaimingKindsChanged)
  Q_PROPERTY(bm::DistributionMode distribution READ distribution CONSTANT)
  Q_PROPERTY(std::vector<bm::Target> allTargets READ allTargets NOTIFY allTargetsChanged)
  Q_PROPERTY(bm::SweepModel::KindFractions moduleFractions READ moduleFractions NOTIFY moduleFractionsChanged)
  Q_PROPERTY(bm::SweepModel::KindBytes moduleBytes READ moduleBytes NOTIFY moduleBytesChanged)
  Q_PROPERTY(bm::SweepModel::KindBytes moduleItems READ moduleItems NOTIFY moduleItemsChanged)
  Q_PROPERTY(int64_t generation READ generation NOTIFY generationChanged)

 public:
  // What the Sweep works with besides its own state; tests give their own.
  struct Environment {
    // A new cleaning service (moving through the Trash) for each catalogue
    // kind of a run and for each reclaim.
    std::function<std::shared_ptr<CleaningService>()> makeCleaningService;
    // The installers and leftovers of the apps side; absent ones give no tile.
    std::shared_ptr<SweepInstallerSource> installers;
    std::shared_ptr<SweepLeftoverSource> leftovers;
    Trash* trash = nullptr;  // measured, emptied, and where Put Back looks
    // Told which of its items an emptying took; none in previews.
    ReclaimJournal* journal = nullptr;
    PreferenceStore* defaults = nullptr;  // the standard preferences: the skipped-target list
    WorkCenter* workCenter = nullptr;
    WorkerPool* workers = nullptr;  // where measuring, moving and emptying run
    std::function<Date()> now;
    // The home the cleaning services judge by; Put Back judges destinations
    // by it, and paths below it are shown with "~".
    std::shared_ptr<const PathPolicy> paths;

    // The app's, for the home of `paths`, over the run's journal, work
    // center and preferences.
    static Environment live(std::shared_ptr<const PathPolicy> paths, const AppServices& services);
    // The same with the apps tiles read through `apps`.
    static Environment live(std::shared_ptr<const PathPolicy> paths, const AppsEnvironment& apps,
                            const AppServices& services);
  };

  // `store` keeps the record of the last sweep (none in previews);
  // `skippedTargets` answers the targets left out of every sweep (normally
  // loadSkippedTargets).
  SweepModel(DistributionMode distribution, PreferenceStore* store, SkippedTargetsReader skippedTargets,
             Environment environment, QObject* parent = nullptr);
  ~SweepModel() override;

  static constexpr const char* lastRecordKey = "bm.sweep.last";

  // The skipped-target list of `store`.
  static std::set<std::string> loadSkippedTargets(const PreferenceStore& store);
  static void saveSkippedTargets(const std::set<std::string>& ids, PreferenceStore& store);

  static std::optional<Kind> kindOfTarget(const Target& target);
  static SweepTile catalogTile(Kind kind, const ScanResult& result, const std::vector<Target>& catalog);

  Stage stage() const { return run_->stage(); }
  const std::vector<SweepTile>& tiles() const { return tiles_->tiles(); }
  const std::optional<SweepRecord>& lastRecord() const { return run_->lastRecord(); }
  const KindSet& selection() const { return tiles_->selection(); }
  std::optional<Date> sweptAt() const { return run_->sweptAt(); }
  std::optional<double> lastDuration() const { return run_->lastDuration(); }
  const std::vector<std::string>& warnings() const { return progress_->warnings(); }
  std::optional<Date> startedAt() const { return run_->startedAt(); }
  double fraction() const { return progress_->fraction(); }
  const std::optional<std::string>& currentPath() const { return progress_->currentPath(); }
  // The home folder paths are shown against; empty without a policy.
  const std::string& home() const;
  const KindSet& finishedKinds() const { return progress_->finishedKinds(); }
  uint64_t measuredBytes() const { return progress_->measuredBytes(); }
  uint64_t itemsSeen() const { return progress_->itemsSeen(); }
  const std::vector<SweepHighlight>& highlights() const { return progress_->highlights(); }
  const std::optional<ScanResult>& catalogResult() const { return catalog_->catalogResult(); }
  std::optional<Date> catalogMeasuredAt() const { return catalog_->catalogMeasuredAt(); }
  const CatalogParts& catalogParts() const { return catalog_->catalogParts(); }
  uint64_t movedBytes() const { return result_->movedBytes(); }
  uint64_t plannedBytes() const { return result_->plannedBytes(); }
  uint64_t freeableBytes() const { return result_->freeableBytes(); }
  int64_t movedCount() const { return result_->movedCount(); }
  const KindBytes& movedByTile() const { return result_->movedByTile(); }
  const std::optional<Uuid>& journalEntryID() const { return result_->journalEntryID(); }
  const std::vector<std::string>& reclaimErrors() const { return result_->reclaimErrors(); }
  bool putBackDone() const { return result_->putBackDone(); }
  bool isEmptyingTrash() const { return trashWork_->isEmptyingTrash(); }
  bool isPuttingBack() const { return trashWork_->isPuttingBack(); }
  // Why the Trash may not be emptied now: a Put Back of the work center runs
  // (this Sweep's or any other's). Nothing when it may.
  const std::optional<QString>& emptyTrashRefusal() const { return trashWork_->emptyTrashRefusal(); }
  uint64_t reclaimedBytes() const { return result_->reclaimedBytes(); }
  std::optional<Date> reclaimedAt() const { return result_->reclaimedAt(); }
  const KindSet& reclaimingKinds() const { return result_->reclaimingKinds(); }
  DistributionMode distribution() const { return distribution_; }
  const std::vector<Target>& allTargets() const { return catalog_->allTargets(); }
  const KindFractions& moduleFractions() const { return progress_->moduleFractions(); }
  const KindBytes& moduleBytes() const { return progress_->moduleBytes(); }
  const KindBytes& moduleItems() const { return progress_->moduleItems(); }
  int64_t generation() const { return static_cast<int64_t>(runs_.generation()); }
  PreferenceStore* store() const { return store_; }

  // Measures all six kinds at once; the results show as soon as the kinds
  // that rebuild themselves are in. Stops whatever ran before.
  void start();
  // Stops the running measuring or reclaim; a sweep being measured shows
  // what it has (or goes back to idle when it has nothing).
  void stop();
  // Moves the ticked tiles to the Trash under one journal entry of kind
  // sweep, as one work-center job. Only in the results stage.
  void reclaim(ReclaimJournal& journal);
  // Puts the last reclaim back; `done` gets the journal's summary. While the
  // Trash is being emptied nothing is put back (an empty summary).
  void putBack(ReclaimJournal& journal, std::function<void(const PutBackSummary&)> done = {});
  // Measures the Trash again and puts its tile right: after a reclaim, and
  // after a Put Back from elsewhere.
  void remeasureTrash();
  // Empties the Trash as a work-center job; `done` gets nothing when it
  // worked, else the failure line. A call while an emptying runs joins it;
  // one while any Put Back of the work center runs is refused (with
  // emptyTrashRefusal), since emptying would delete what is on its way back.
  void emptyTrash(SweepTrashWork::EmptyingDone done = {});

  void toggleKind(Kind kind);
  void setTargetIncluded(const std::string& targetId, bool included);
  void applySkippedTargets();
  // The Done step after a reclaim: the reclaimed tiles go (unless they were
  // put back), nothing stays ticked, the results show again.
  void returnToResults();

  void storeLastRecord(const std::optional<SweepRecord>& record);
  SweepRecord makeRecord() const;

  std::optional<SweepTile> tileForKind(Kind kind) const;
  bool kindHasBytes(Kind kind) const;
  std::vector<SweepTile> selectedTiles() const;
  uint64_t selectedBytes() const;
  // The Trash items a reclaim of the ticked tiles makes; none while a ticked
  // tile's items are still being planned.
  std::optional<int64_t> itemsToMove() const;
  uint64_t readyBytes() const;
  uint64_t reviewBytes() const;
  bool hasSweepableBytes() const;
  std::vector<Kind> stillMeasuringKinds() const;
  // The kinds a stopped Sweep left unread, while its results show.
  std::vector<Kind> unreadKinds() const;
  // The bytes measured for a kind once it finished (0 when none were
  // recorded); nothing while it has not.
  std::optional<uint64_t> measuredBytesForKind(Kind kind) const;
  // The catalogue with only the tile's moving targets that are not skipped
  // now enabled.
  std::vector<Target> targetsForTile(const SweepTile& tile, const std::vector<Target>& catalog) const;

 signals:
  void stageChanged();
  void tilesChanged();
  void lastRecordChanged();
  void selectionChanged();
  void sweptAtChanged();
  void lastDurationChanged();
  void warningsChanged();
  void startedAtChanged();
  void fractionChanged();
  void currentPathChanged();
  void finishedKindsChanged();
  void measuredBytesChanged();
  void itemsSeenChanged();
  void highlightsChanged();
  void catalogResultChanged();
  void catalogMeasuredAtChanged();
  void catalogPartsChanged();
  void movedBytesChanged();
  void freeableBytesChanged();
  void movedCountChanged();
  void movedByTileChanged();
  void journalEntryIDChanged();
  void reclaimErrorsChanged();
  void putBackDoneChanged();
  void isEmptyingTrashChanged();
  void isPuttingBackChanged();
  void emptyTrashRefusalChanged();
  void reclaimedBytesChanged();
  void reclaimedAtChanged();
  void reclaimingKindsChanged();
  void allTargetsChanged();
  void moduleFractionsChanged();
  void moduleBytesChanged();
  void moduleItemsChanged();
  void generationChanged();

 private:
  struct MeasuringRun;
  struct ReclaimRun;
  struct Measured;

  void relayParts();

  void loadLastRecord();
  // What the reader says is left out of every sweep; nothing without one.
  std::set<std::string> currentSkipped() const;
  void cancelMeasuringServices();

  // Begins a new run of `runs_` (the run before stops, and what it still
  // delivers is dropped) and hands its context to `begin` on the main
  // thread, which adds the run's sub-jobs; `end` hears when the last landed.
  void beginRun(std::function<void(const BMJob::Context&)> begin, std::function<void(const BMJob::Result<bool>&)> end);

  // The measuring run.
  void launchMeasurements(const std::shared_ptr<MeasuringRun>& run, const BMJob::Context& context);
  void takeMeasurement(const BMJob::Context& context, Measured measured);
  void endMeasuringRun();
  void applyProgress(Kind kind, const ProgressEvent& event);
  void addTile(SweepTile tile);
  void showResults();
  // Plans the installers and leftovers among `kinds` again after a Put Back.
  void replanAppKinds(const KindSet& kinds);
  // Plans what a reclaim of each catalogue tile without its count would
  // move, and gives the tile that count.
  void planTileCounts();

  // The reclaim run.
  void reclaimTile(const std::shared_ptr<ReclaimRun>& run, const BMJob::Context& context, size_t index);
  void recordRemainingBytes(const std::shared_ptr<ReclaimRun>& run, const BMJob::Context& context, size_t index,
                            std::vector<Target> targets);
  void finishReclaim(const std::shared_ptr<ReclaimRun>& run);
  // Adds what one tile's move reported to the reclaim's figures and takes
  // it off the last sweep's record.
  void countMoved(uint64_t bytes, uint64_t freeable, int64_t count, Kind kind);

  // The parts, one job each; children of this model.
  SweepRun* run_;
  SweepProgress* progress_;
  SweepCatalogMeasure* catalog_;
  SweepTiles* tiles_;
  SweepReclaimResult* result_;
  SweepTrashWork* trashWork_;
  // Once all the record's reclaim moved is back (put back here, from
  // Activity, or in an earlier run of the app), the record stands as
  // before that reclaim.
  void restoreRecordWhenAllBack(const ReclaimJournal& journal);
  uint64_t journalObserver_ = 0;

  const DistributionMode distribution_;
  PreferenceStore* const store_;
  const SkippedTargetsReader skippedTargets_;

  // Work handles, not state the screens read: the cleaning service of a
  // reclaim, those of a measuring run.
  std::shared_ptr<CleaningService> service_;
  std::vector<std::shared_ptr<CleaningService>> services_;
  // The latest reclaim: while it moves, the record stays as it is.
  std::shared_ptr<ReclaimRun> reclaimRun_;

  const Environment env_;
  // The Sweep's runs: a measuring (one sub-job per kind) or a reclaim (its
  // tiles' sub-jobs one after another, with the reclaim's work-center row);
  // its generation is the model's.
  BMJob runs_;
  // A measurement of the Trash after a reclaim: only the latest may change
  // the Trash tile, and an emptying drops it.
  BMJob trashMeasure_;
  // The installers and leftovers planned again after a Put Back.
  BMJob installersPlan_;
  BMJob leftoversPlan_;
  // Per catalogue kind: the items its tile's reclaim would move, planned on
  // the pool's low-priority lane once the tile landed. A new sweep, or a
  // reclaim of the kind, drops it.
  std::map<Kind, std::unique_ptr<BMJob>> tileCounts_;
};

}  // namespace bm
