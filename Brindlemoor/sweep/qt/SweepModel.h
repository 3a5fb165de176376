#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "base/ProgressEvent.h"
#include "cleanup/CleanMode.h"
#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "platform/Date.h"
#include "sweep/SweepHighlight.h"
#include "sweep/SweepRecord.h"
#include "sweep/SweepSources.h"
#include "sweep/SweepStage.h"
#include "sweep/SweepTile.h"
#include "vault/TrashRestore.h"
#include "vault/Uuid.h"

namespace bm {

class CleaningService;
class PreferenceStore;
class ReclaimJournal;
class Trash;
class WorkCenter;

// The one-button Sweep: measures the six kinds of things that can go, one
// tile per kind, keeps the user's ticks and the targets left out of every
// sweep, moves the ticked tiles to the Trash as one journalled job, puts
// them back, and remembers the last sweep. One per process (the companion
// creates it); main thread only. Measuring and moving run on worker
// threads and land here queued; work of an older run (a lower generation)
// changes nothing.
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
    Trash* trash = nullptr;               // measured, emptied, and where Put Back looks
    PreferenceStore* defaults = nullptr;  // the standard preferences: the skipped-target list
    WorkCenter* workCenter = nullptr;
    std::function<Date()> now;

    static Environment live();
  };

  // `store` keeps the record of the last sweep (none in previews);
  // `skippedTargets` answers the targets left out of every sweep (normally
  // loadSkippedTargets).
  SweepModel(DistributionMode distribution, PreferenceStore* store, SkippedTargetsReader skippedTargets,
             QObject* parent = nullptr);
  SweepModel(DistributionMode distribution, PreferenceStore* store, SkippedTargetsReader skippedTargets,
             Environment environment, QObject* parent = nullptr);
  ~SweepModel() override;

  static constexpr const char* lastRecordKey = "bm.sweep.last";

  // The skipped-target list of the standard preferences (or of `store`).
  static std::set<std::string> loadSkippedTargets();
  static std::set<std::string> loadSkippedTargets(const PreferenceStore& store);
  static void saveSkippedTargets(const std::set<std::string>& ids);
  static void saveSkippedTargets(const std::set<std::string>& ids, PreferenceStore& store);

  static std::optional<Kind> kindOfTarget(const Target& target);
  static SweepTile catalogTile(Kind kind, const ScanResult& result, const std::vector<Target>& catalog);

  Stage stage() const { return stage_; }
  const std::vector<SweepTile>& tiles() const { return tiles_; }
  const std::optional<SweepRecord>& lastRecord() const { return lastRecord_; }
  const KindSet& selection() const { return selection_; }
  std::optional<Date> sweptAt() const { return sweptAt_; }
  std::optional<double> lastDuration() const { return lastDuration_; }
  const std::vector<std::string>& warnings() const { return warnings_; }
  std::optional<Date> startedAt() const { return startedAt_; }
  double fraction() const { return fraction_; }
  const std::optional<std::string>& currentPath() const { return currentPath_; }
  const KindSet& finishedKinds() const { return finishedKinds_; }
  uint64_t measuredBytes() const { return measuredBytes_; }
  uint64_t itemsSeen() const { return itemsSeen_; }
  const std::vector<SweepHighlight>& highlights() const { return highlights_; }
  const std::optional<ScanResult>& catalogResult() const { return catalogResult_; }
  std::optional<Date> catalogMeasuredAt() const { return catalogMeasuredAt_; }
  const CatalogParts& catalogParts() const { return catalogParts_; }
  uint64_t movedBytes() const { return movedBytes_; }
  uint64_t freeableBytes() const { return freeableBytes_; }
  int64_t movedCount() const { return movedCount_; }
  const KindBytes& movedByTile() const { return movedByTile_; }
  const std::optional<Uuid>& journalEntryID() const { return journalEntryID_; }
  const std::vector<std::string>& reclaimErrors() const { return reclaimErrors_; }
  bool putBackDone() const { return putBackDone_; }
  bool isEmptyingTrash() const { return !emptyTrashWaiting_.empty(); }
  bool isPuttingBack() const { return puttingBack_ > 0; }
  uint64_t reclaimedBytes() const { return reclaimedBytes_; }
  std::optional<Date> reclaimedAt() const { return reclaimedAt_; }
  const KindSet& reclaimingKinds() const { return reclaimingKinds_; }
  DistributionMode distribution() const { return distribution_; }
  const std::vector<Target>& allTargets() const { return allTargets_; }
  const KindFractions& moduleFractions() const { return moduleFractions_; }
  const KindBytes& moduleBytes() const { return moduleBytes_; }
  const KindBytes& moduleItems() const { return moduleItems_; }
  int64_t generation() const { return generation_; }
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
  // Empties the Trash as a work-center job; `done` gets nothing when it
  // worked, else the failure line. A call while an emptying runs joins it;
  // one while a Put Back runs is refused, since emptying would delete what
  // is on its way back.
  void emptyTrash(std::function<void(const std::optional<std::string>&)> done = {});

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
  int64_t targetsToMove() const;
  uint64_t readyBytes() const;
  uint64_t reviewBytes() const;
  bool hasSweepableBytes() const;
  std::vector<Kind> stillMeasuringKinds() const;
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
  void reclaimedBytesChanged();
  void reclaimedAtChanged();
  void reclaimingKindsChanged();
  void allTargetsChanged();
  void moduleFractionsChanged();
  void moduleBytesChanged();
  void moduleItemsChanged();
  void generationChanged();

 private:
  struct Task;
  struct MeasuringRun;
  struct ReclaimRun;
  struct Measured;

  template <typename T>
  void assign(T& field, const T& value, void (SweepModel::*changed)()) {
    if (field == value) return;
    field = value;
    emit(this->*changed)();
  }

  void setStage(Stage v) { assign(stage_, v, &SweepModel::stageChanged); }
  void setTiles(const std::vector<SweepTile>& v) { assign(tiles_, v, &SweepModel::tilesChanged); }
  void setLastRecord(const std::optional<SweepRecord>& v) { assign(lastRecord_, v, &SweepModel::lastRecordChanged); }
  void setSelection(const KindSet& v) { assign(selection_, v, &SweepModel::selectionChanged); }
  void setSweptAt(std::optional<Date> v) { assign(sweptAt_, v, &SweepModel::sweptAtChanged); }
  void setLastDuration(std::optional<double> v) { assign(lastDuration_, v, &SweepModel::lastDurationChanged); }
  void setWarnings(const std::vector<std::string>& v) { assign(warnings_, v, &SweepModel::warningsChanged); }
  void setStartedAt(std::optional<Date> v) { assign(startedAt_, v, &SweepModel::startedAtChanged); }
  void setFraction(double v) { assign(fraction_, v, &SweepModel::fractionChanged); }
  void setCurrentPath(const std::optional<std::string>& v) { assign(currentPath_, v, &SweepModel::currentPathChanged); }
  void setFinishedKinds(const KindSet& v) { assign(finishedKinds_, v, &SweepModel::finishedKindsChanged); }
  void setMeasuredBytes(uint64_t v) { assign(measuredBytes_, v, &SweepModel::measuredBytesChanged); }
  void setItemsSeen(uint64_t v) { assign(itemsSeen_, v, &SweepModel::itemsSeenChanged); }
  void setHighlights(const std::vector<SweepHighlight>& v) { assign(highlights_, v, &SweepModel::highlightsChanged); }
  void setCatalogResult(const std::optional<ScanResult>& v) {
    assign(catalogResult_, v, &SweepModel::catalogResultChanged);
  }
  void setCatalogMeasuredAt(std::optional<Date> v) {
    assign(catalogMeasuredAt_, v, &SweepModel::catalogMeasuredAtChanged);
  }
  void setCatalogParts(const CatalogParts& v) { assign(catalogParts_, v, &SweepModel::catalogPartsChanged); }
  void setMovedBytes(uint64_t v) { assign(movedBytes_, v, &SweepModel::movedBytesChanged); }
  void setFreeableBytes(uint64_t v) { assign(freeableBytes_, v, &SweepModel::freeableBytesChanged); }
  void setMovedCount(int64_t v) { assign(movedCount_, v, &SweepModel::movedCountChanged); }
  void setMovedByTile(const KindBytes& v) { assign(movedByTile_, v, &SweepModel::movedByTileChanged); }
  void setJournalEntryID(const std::optional<Uuid>& v) {
    assign(journalEntryID_, v, &SweepModel::journalEntryIDChanged);
  }
  void setReclaimErrors(const std::vector<std::string>& v) {
    assign(reclaimErrors_, v, &SweepModel::reclaimErrorsChanged);
  }
  void setPutBackDone(bool v) { assign(putBackDone_, v, &SweepModel::putBackDoneChanged); }
  void setReclaimedBytes(uint64_t v) { assign(reclaimedBytes_, v, &SweepModel::reclaimedBytesChanged); }
  void setReclaimedAt(std::optional<Date> v) { assign(reclaimedAt_, v, &SweepModel::reclaimedAtChanged); }
  void setReclaimingKinds(const KindSet& v) { assign(reclaimingKinds_, v, &SweepModel::reclaimingKindsChanged); }
  void setAllTargets(const std::vector<Target>& v) { assign(allTargets_, v, &SweepModel::allTargetsChanged); }
  void setModuleFractions(const KindFractions& v) { assign(moduleFractions_, v, &SweepModel::moduleFractionsChanged); }
  void setModuleBytes(const KindBytes& v) { assign(moduleBytes_, v, &SweepModel::moduleBytesChanged); }
  void setModuleItems(const KindBytes& v) { assign(moduleItems_, v, &SweepModel::moduleItemsChanged); }
  void setGeneration(int64_t v) { assign(generation_, v, &SweepModel::generationChanged); }

  // The stop a cleaning service gets from the run it works for.
  static std::stop_token callerStop(const std::shared_ptr<Task>& task);

  void loadLastRecord();
  // What the reader says is left out of every sweep; nothing without one.
  std::set<std::string> currentSkipped() const;
  void cancelMeasuringServices();
  void keepFinishedFractions();

  // The measuring run.
  void launchMeasurements(const std::shared_ptr<MeasuringRun>& run);
  void takeMeasurement(const std::shared_ptr<MeasuringRun>& run, Measured measured);
  void endMeasuringRun();
  void applyProgress(Kind kind, const ProgressEvent& event, int64_t generation);
  void addTile(SweepTile tile);
  void updateFraction();
  void showResults();
  void assembleCatalogResult();

  // The reclaim run.
  void reclaimTile(const std::shared_ptr<ReclaimRun>& run, size_t index);
  void tileReclaimed(const std::shared_ptr<ReclaimRun>& run, size_t index);
  void recordRemainingBytes(const std::shared_ptr<ReclaimRun>& run, size_t index, std::vector<Target> targets);
  void finishReclaim(const std::shared_ptr<ReclaimRun>& run);
  // Adds what one tile's move reported to the reclaim's figures.
  void countMoved(uint64_t bytes, uint64_t freeable, int64_t count, Kind kind);
  void addReclaimErrors(const std::vector<std::string>& lines);
  void creditMovedBytes(uint64_t bytes, Kind kind);
  bool isCurrent(const ReclaimRun& run) const;
  // Items of the reclaim under `entry` came back from the Trash.
  void tookBack(const Uuid& entry, uint64_t bytes);

  Stage stage_ = Stage::idle;
  std::vector<SweepTile> tiles_;
  std::optional<SweepRecord> lastRecord_;
  KindSet selection_;
  std::optional<Date> sweptAt_;
  std::optional<double> lastDuration_;
  std::vector<std::string> warnings_;
  std::optional<Date> startedAt_;
  double fraction_ = 0;
  std::optional<std::string> currentPath_;
  KindSet finishedKinds_;
  uint64_t measuredBytes_ = 0;
  uint64_t itemsSeen_ = 0;
  std::vector<SweepHighlight> highlights_;
  std::optional<ScanResult> catalogResult_;
  std::optional<Date> catalogMeasuredAt_;
  CatalogParts catalogParts_;
  uint64_t movedBytes_ = 0;
  uint64_t freeableBytes_ = 0;
  int64_t movedCount_ = 0;
  KindBytes movedByTile_;
  std::optional<Uuid> journalEntryID_;
  std::vector<std::string> reclaimErrors_;
  bool putBackDone_ = false;
  // Callers of the emptying that runs: one emptying at a time, later callers
  // get its answer.
  std::vector<std::function<void(const std::optional<std::string>&)>> emptyTrashWaiting_;
  int puttingBack_ = 0;
  uint64_t reclaimedBytes_ = 0;
  std::optional<Date> reclaimedAt_;
  KindSet reclaimingKinds_;
  const DistributionMode distribution_;
  std::vector<Target> allTargets_;
  KindFractions moduleFractions_;
  KindBytes moduleBytes_;
  KindBytes moduleItems_;
  int64_t generation_ = 0;
  PreferenceStore* const store_;
  const SkippedTargetsReader skippedTargets_;

  // Work handles, not state the screens read: the cleaning service of a
  // reclaim, those of a measuring run, and the running task.
  std::shared_ptr<CleaningService> service_;
  std::vector<std::shared_ptr<CleaningService>> services_;
  std::shared_ptr<Task> task_;
  // The reclaim whose job may still run, so that a model going away ends it.
  std::shared_ptr<ReclaimRun> reclaimRun_;
  // Bytes of the last reclaim already taken off reclaimedBytes by Put Back.
  uint64_t putBackDeducted_ = 0;
  // Earlier reclaims since the last measuring run, by journal entry: the
  // bytes each still adds to reclaimedBytes, for a Put Back of that entry
  // that comes back after a newer reclaim began.
  std::map<Uuid, uint64_t> earlierPutBackRoom_;

  const Environment env_;
};

}  // namespace bm
