/*
 * Joins the parts of a sweep into one model. Child objects hold the state and their change signals
 * are relayed as the model's own, while totals are computed on request from the tiles and ticks. A
 * sweep leads to the results, a reclaim leads on from there, and returnToResults brings the tiles
 * back in line with what was moved or put back. The last record is loaded at construction,
 * replaced when a run ends, and turned back once everything a reclaim moved is home again. Put
 * Back and Empty Trash can outlast the model, so their landings check that it still exists.
 */
#include "sweep/qt/SweepModel.h"

#include <QPointer>
#include <algorithm>
#include <stdexcept>

#include "apps/InstallerService.h"
#include "base/HomePath.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CleaningService.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "sweep/SkippedTargets.h"
#include "sweep/SweepCatalog.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepRuns.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {

// The jobs take env_.workers while the members are initialised, so `workers` must be set and env_
// has to be declared ahead of them. The parts get this model as their parent, and Qt deletes them
// with it.
SweepModel::SweepModel(DistributionMode distribution, PreferenceStore* store, SkippedTargetsReader skippedTargets,
                       Environment environment, QObject* parent)
    : QObject(parent),
      run_(new SweepRun(this)),
      progress_(new SweepProgress(this)),
      catalog_(new SweepCatalogMeasure(this)),
      tiles_(new SweepTiles(this)),
      result_(new SweepReclaimResult(this)),
      trashWork_(new SweepTrashWork(this)),
      distribution_(distribution),
      store_(store),
      skippedTargets_(std::move(skippedTargets)),
      env_(std::move(environment)),
      runs_(this, *env_.workers),
      trashMeasure_(this, *env_.workers),
      installersPlan_(this, *env_.workers),
      leftoversPlan_(this, *env_.workers) {
  // One counting job for each catalogue kind, on the low-priority lane; planTileCounts finds them
  // by kind.
  for (Kind kind : {Kind::developer, Kind::appCaches, Kind::redownloads})
    tileCounts_.emplace(kind, std::make_unique<BMJob>(this, env_.workers->lowPriorityRunner()));
  relayParts();
  if (env_.workCenter) trashWork_->followPutBacks(PutBackQueue::of(*env_.workCenter));
  if (store_) loadLastRecord();
  if (env_.journal) {
    journalObserver_ = followJournalOnMainThread(
        *env_.journal, this, [](SweepModel& model) { model.restoreRecordWhenAllBack(*model.env_.journal); });
    // The observer reports changes from now on, while this call catches what was put back before
    // the model existed. It needs the record, which is why that is loaded first.
    restoreRecordWhenAllBack(*env_.journal);
  }
}

const std::string& SweepModel::home() const {
  // The function returns a reference, so the empty answer has to be an object that outlives the
  // call.
  static const std::string none;
  return env_.paths ? env_.paths->home() : none;
}

SweepModel::~SweepModel() {
  // Taken off first, so that a journal change cannot reach a model that is being torn down.
  if (env_.journal) env_.journal->removeObserver(journalObserver_);
  // A reclaim still moving ends without an outcome line of its own: its
  // row goes with the job rather than spinning on.
  runs_.abandon();
  if (service_) service_->cancel();
  // Running jobs share these services and may hold them a while longer; cancelling tells their
  // scans to end early.
  for (const auto& service : services_) service->cancel();
}

// Connects signal to signal, so users of the model need not know its parts. A new part signal
// reaches them only once it has a line here.
void SweepModel::relayParts() {
  auto relay = [this](auto* part, auto partSignal, void (SweepModel::*own)()) { connect(part, partSignal, this, own); };
  relay(run_, &SweepRun::stageChanged, &SweepModel::stageChanged);
  relay(run_, &SweepRun::startedAtChanged, &SweepModel::startedAtChanged);
  relay(run_, &SweepRun::sweptAtChanged, &SweepModel::sweptAtChanged);
  relay(run_, &SweepRun::lastDurationChanged, &SweepModel::lastDurationChanged);
  relay(run_, &SweepRun::lastRecordChanged, &SweepModel::lastRecordChanged);
  relay(progress_, &SweepProgress::fractionChanged, &SweepModel::fractionChanged);
  relay(progress_, &SweepProgress::currentPathChanged, &SweepModel::currentPathChanged);
  relay(progress_, &SweepProgress::finishedKindsChanged, &SweepModel::finishedKindsChanged);
  relay(progress_, &SweepProgress::measuredBytesChanged, &SweepModel::measuredBytesChanged);
  relay(progress_, &SweepProgress::itemsSeenChanged, &SweepModel::itemsSeenChanged);
  relay(progress_, &SweepProgress::warningsChanged, &SweepModel::warningsChanged);
  relay(progress_, &SweepProgress::highlightsChanged, &SweepModel::highlightsChanged);
  relay(progress_, &SweepProgress::moduleFractionsChanged, &SweepModel::moduleFractionsChanged);
  relay(progress_, &SweepProgress::moduleBytesChanged, &SweepModel::moduleBytesChanged);
  relay(progress_, &SweepProgress::moduleItemsChanged, &SweepModel::moduleItemsChanged);
  relay(catalog_, &SweepCatalogMeasure::allTargetsChanged, &SweepModel::allTargetsChanged);
  relay(catalog_, &SweepCatalogMeasure::catalogPartsChanged, &SweepModel::catalogPartsChanged);
  relay(catalog_, &SweepCatalogMeasure::catalogResultChanged, &SweepModel::catalogResultChanged);
  relay(catalog_, &SweepCatalogMeasure::catalogMeasuredAtChanged, &SweepModel::catalogMeasuredAtChanged);
  relay(tiles_, &SweepTiles::tilesChanged, &SweepModel::tilesChanged);
  relay(tiles_, &SweepTiles::selectionChanged, &SweepModel::selectionChanged);
  relay(result_, &SweepReclaimResult::journalEntryIDChanged, &SweepModel::journalEntryIDChanged);
  relay(result_, &SweepReclaimResult::reclaimingKindsChanged, &SweepModel::reclaimingKindsChanged);
  relay(result_, &SweepReclaimResult::movedBytesChanged, &SweepModel::movedBytesChanged);
  relay(result_, &SweepReclaimResult::freeableBytesChanged, &SweepModel::freeableBytesChanged);
  relay(result_, &SweepReclaimResult::movedCountChanged, &SweepModel::movedCountChanged);
  relay(result_, &SweepReclaimResult::movedByTileChanged, &SweepModel::movedByTileChanged);
  relay(result_, &SweepReclaimResult::reclaimErrorsChanged, &SweepModel::reclaimErrorsChanged);
  relay(result_, &SweepReclaimResult::putBackDoneChanged, &SweepModel::putBackDoneChanged);
  relay(result_, &SweepReclaimResult::reclaimedBytesChanged, &SweepModel::reclaimedBytesChanged);
  relay(result_, &SweepReclaimResult::reclaimedAtChanged, &SweepModel::reclaimedAtChanged);
  relay(trashWork_, &SweepTrashWork::isEmptyingTrashChanged, &SweepModel::isEmptyingTrashChanged);
  relay(trashWork_, &SweepTrashWork::isPuttingBackChanged, &SweepModel::isPuttingBackChanged);
  relay(trashWork_, &SweepTrashWork::emptyTrashRefusalChanged, &SweepModel::emptyTrashRefusalChanged);
}

std::set<std::string> SweepModel::loadSkippedTargets(const PreferenceStore& store) {
  // The bm:: is needed: inside the class the plain name finds this member, not the free function.
  return bm::loadSkippedTargets(store);
}

void SweepModel::saveSkippedTargets(const std::set<std::string>& ids, PreferenceStore& store) {
  bm::saveSkippedTargets(ids, store);
}

std::optional<SweepModel::Kind> SweepModel::kindOfTarget(const Target& target) {
  return sweepKindOfTarget(target);
}

SweepTile SweepModel::catalogTile(Kind kind, const ScanResult& result, const std::vector<Target>& catalog) {
  return sweepCatalogTile(kind, result, catalog);
}

// MARK: record of the last sweep

void SweepModel::loadLastRecord() {
  const std::optional<std::string> data = store_->dataValue(lastRecordKey);
  if (!data) return;
  const std::optional<SweepRecord> record = decodeSweepRecord(*data);
  if (!record) return;  // left in place until the next record replaces it
  run_->setLastRecord(record);
  // The duration comes from the stored sweep until a run of this session sets its own.
  run_->setLastDuration(record->duration);
}

// The model's record is set even without a store. With one, a missing record or one that cannot be
// encoded removes the key, so an older record does not come back at the next launch.
void SweepModel::storeLastRecord(const std::optional<SweepRecord>& record) {
  run_->setLastRecord(record);
  if (!store_) return;
  const std::optional<std::string> json = record ? encodeSweepRecord(*record) : std::nullopt;
  if (json)
    store_->setData(lastRecordKey, *json);
  else
    store_->remove(lastRecordKey);
}

void SweepModel::restoreRecordWhenAllBack(const ReclaimJournal& journal) {
  // Runs at construction, on journal changes and after a Put Back, so most of it is reasons to
  // leave the record alone, such as having no record or one without a reclaim.
  const std::optional<SweepRecord>& record = lastRecord();
  if (!record || !record->reclaimEntry) return;
  // An id that does not parse is treated like an entry the journal does not have: the record
  // stays.
  const std::optional<Uuid> id = Uuid::parse(*record->reclaimEntry);
  const std::optional<JournalEntry> entry = id ? journal.entry(*id) : std::nullopt;
  // A reclaim still moving, or one that moved nothing, keeps the record.
  if (!entry || entry->items.empty() || (reclaimRun_ && !reclaimRun_->ended)) return;
  // One item still away is enough to keep the record: with 3 items and 2 restored nothing changes,
  // and the third brings back the record from before the reclaim.
  if (std::all_of(entry->items.begin(), entry->items.end(), [](const TrashedItem& item) { return item.restored; }))
    storeLastRecord(record->beforeReclaim());
}

SweepRecord SweepModel::makeRecord() const {
  return SweepTotals::makeRecord(tiles(), sweptAt(), lastDuration(), itemsSeen(), env_.now());
}

// MARK: stop

void SweepModel::beginRun(std::function<void(const BMJob::Context&)> begin,
                          std::function<void(const BMJob::Result<bool>&)> end) {
  runs_.startComposite(
      [begin = std::move(begin)](const BMJob::Context& run) {
        // The run's first sub-job only waits its turn on the pool: the run
        // begins after it, and a stop asked for meanwhile is seen.
        run.subjob<bool>([] { return true; }, [begin, run](std::optional<bool>, std::string) { begin(run); });
      },
      std::move(end));
  emit generationChanged();
}

void SweepModel::cancelMeasuringServices() {
  // Clearing the list does not destroy a service in the middle of a scan, because the sub-job
  // holds a shared pointer to it.
  for (const auto& service : services_) service->cancel();
  services_.clear();
}

void SweepModel::stop() {
  // The run is stopped before its services are cancelled, so scans that end because of the
  // cancelling land in a run already marked as stopped, and takeMeasurement ignores them.
  runs_.stop();
  if (service_) service_->cancel();
  cancelMeasuringServices();
  progress_->keepFinishedFractions();
  // Tiles that landed before the stop are kept and shown as results; without any the model is idle
  // again. Outside the sweeping stage the stage stays as it is.
  if (stage() == Stage::sweeping) run_->setStage(tiles().empty() ? Stage::idle : Stage::results);
}

// MARK: Put Back and Empty Trash

void SweepModel::putBack(ReclaimJournal& journal, std::function<void(const PutBackSummary&)> done) {
  // With no reclaim to undo, or while the Trash is being emptied, `done` still gets its call, with
  // an empty summary.
  if (!journalEntryID() || isEmptyingTrash()) {
    if (done) done(PutBackSummary{});
    return;
  }
  // The Put Back may land after the model is gone; the QPointer is null by then. The entry id is
  // copied for a similar reason, as the model may have moved on to another one. The journal is
  // held by reference and has to live until the landing.
  QPointer<SweepModel> model(this);
  const Uuid entry = *journalEntryID();
  // Paired with putBackEnded in the landing, which comes after the result and the record have been
  // updated.
  trashWork_->putBackStarted();
  bm::putBack(
      journal, entry, std::nullopt,
      [model, entry, &journal, done = std::move(done)](const PutBackSummary& summary) {
        if (model) {
          // What another program put back first is out of the Trash too.
          if (summary.restoredCount > 0 || !summary.alreadyBackPaths.empty())
            model->result_->tookBack(entry, saturatingAdd(summary.restoredBytes, summary.alreadyBackBytes));
          model->restoreRecordWhenAllBack(journal);
          model->trashWork_->putBackEnded();
        }
        // The caller hears the summary even when the model no longer exists.
        if (done) done(summary);
      },
      *env_.workCenter, *env_.trash, env_.paths, *env_.workers);
}

void SweepModel::emptyTrash(SweepTrashWork::EmptyingDone done) {
  // A refusal is reported as a failure carrying its own text and no error, and no job is started.
  if (const std::optional<QString> refusal = emptyTrashRefusal()) {
    if (done) done(EmptyingFailure{std::nullopt, *refusal, 0});
    return;
  }
  // The callback is handed over here and is answered through emptyingEnded. On false no second job
  // is started.
  if (!trashWork_->joinEmptying(std::move(done))) return;
  trashMeasure_.abandon();  // a measurement from before the emptying is stale
  WorkCenter& center = *env_.workCenter;
  // Lands while the work center lives: its job ends even when this model
  // went, and the job lives until then.
  auto job = std::make_shared<BMJob>(&center, *env_.workers);
  BMJobRow row;
  row.title = tr("Emptying the Trash");
  row.detail = tr("Brindlemoor is deleting what\u2019s in it \u2014 a big Trash takes a while.");
  row.canStop = false;
  row.endsOnLanding = true;  // what stayed is a value, not a throw
  job->showIn(&center, std::move(row));
  // The job uses the plain trash and journal pointers and not the model, so those two have to
  // outlive the job.
  QPointer<SweepModel> model(this);
  Trash* trash = env_.trash;
  ReclaimJournal* journal = env_.journal;
  // What stayed is named from the home, as every other line names places.
  std::string home = env_.paths ? env_.paths->home() : std::string();
  // Asked now: what arrives in the Trash from here on stays.
  const TrashEmptying asked{Date::now()};
  // What the worker hands back to the main thread. An empty `stayed` means that nothing asked for
  // was left behind.
  struct Emptied {
    std::optional<TrashEmptyError> stayed;  // the first of what stayed
    size_t moreStayed = 0;
    bool arrivedSince = false;
  };
  job->start<Emptied>(
      [trash, journal, home = std::move(home), asked](const BMJob::Context&) -> Emptied {
        TrashEmptied emptied = emptyTrashOneAtATime(*trash, asked);
        // Noted before the errors are looked at, so what was erased is recorded even when other
        // items stayed.
        if (journal) noteEmptiedTrash(*journal, emptied.erased);
        Emptied said{std::nullopt, 0, emptied.arrivedSince > 0};
        if (emptied.errors.empty()) return said;
        said.stayed = emptied.errors.front();
        said.stayed->path = abbreviatedHomePath(said.stayed->path, home);
        // The first error is told in full and the others only counted: 3 errors give a moreStayed
        // of 2.
        said.moreStayed = emptied.errors.size() - 1;
        return said;
      },
      [model, job](BMJob::Result<Emptied> emptied) {
        // No value means the job itself failed and gives its error text; a value with `stayed`
        // means some items remained; otherwise the emptying succeeded.
        std::optional<EmptyingFailure> failure;
        if (!emptied.value)
          failure = EmptyingFailure{std::nullopt, QString::fromStdString(emptied.error), 0};
        else if (emptied.value->stayed)
          failure = EmptyingFailure{*emptied.value->stayed, {}, emptied.value->moreStayed};
        const bool arrived = emptied.value && emptied.value->arrivedSince;
        // The row is ended before the check for the model, so it gets its outcome line either way.
        // The lambda holds `job` itself, which keeps it alive until here.
        job->finishRow(!failure ? WorkCenter::Job::Outcome::done(
                                      arrived ? tr("What the Trash held is gone \u2014 that space is free now. What "
                                                   "went in since stays.")
                                              : tr("The Trash is empty \u2014 that space is free now."))
                                : WorkCenter::Job::Outcome::failed(failure->sentence()));
        if (!model) return;
        // On success the tile goes, along with a measurement begun during the emptying, which
        // could bring the tile back with an old size. On failure the tile stays.
        if (!failure) {
          model->trashMeasure_.abandon();
          model->tiles_->remove({Kind::trash});
        }
        model->trashWork_->emptyingEnded(failure);
      });
}

// MARK: selection

void SweepModel::toggleKind(Kind kind) {
  // Ticks can change only while the results show; a reclaim under way keeps the selection it began
  // with.
  if (stage() != Stage::results) return;
  tiles_->toggle(kind);
}

void SweepModel::setTargetIncluded(const std::string& targetId, bool included) {
  // The stored set is read again for each change, so one target is added or taken out and the
  // others stay as saved.
  std::set<std::string> skipped = bm::loadSkippedTargets(*env_.defaults);
  if (included)
    skipped.erase(targetId);
  else
    skipped.insert(targetId);
  bm::saveSkippedTargets(skipped, *env_.defaults);
  // Applied at once to the tiles that are showing. The set is read anew through the reader, so the
  // save has to come first.
  applySkippedTargets();
}

void SweepModel::applySkippedTargets() {
  tiles_->applySkipped(currentSkipped());
}

std::set<std::string> SweepModel::currentSkipped() const {
  // Without a reader no target counts as skipped.
  return skippedTargets_ ? skippedTargets_() : std::set<std::string>{};
}

void SweepModel::returnToResults() {
  // The stage, the Put Back flag and the kinds are read up front, because the lines below reset
  // the kinds and the stage. `reclaimed` is a copy for that reason.
  const bool afterReclaim = stage() == Stage::done || stage() == Stage::reclaiming;
  const bool cameBack = putBackDone();
  const KindSet reclaimed = reclaimingKinds();
  // Say developer and installers were reclaimed: without a Put Back both tiles go and nothing is
  // ticked, with one both stay and are ticked again.
  if (!cameBack) tiles_->remove(reclaimed);
  result_->setReclaimingKinds({});
  // What came back is ticked again, as it was before the reclaim.
  tiles_->setSelection(cameBack ? reclaimed : KindSet{});
  // Set before the replanning starts, as its landings are taken only in the results stage.
  run_->setStage(Stage::results);
  // The reclaim filled the Trash (a Put Back emptied it again): the tile
  // measured before is stale.
  if (afterReclaim) remeasureTrash();
  // Needed only after a Put Back; otherwise the tiles of these kinds have just been removed.
  if (afterReclaim && cameBack) replanAppKinds(reclaimed);
  // A count the reclaim dropped while it moved is planned again.
  planTileCounts();
}

// MARK: totals

std::optional<SweepTile> SweepModel::tileForKind(Kind kind) const {
  // The pointer leads into the model's tile list, so a copy is returned that stays valid when the
  // list changes. Changing the copy does not change the tile, which is why planTileCounts puts it
  // back with replace.
  const SweepTile* tile = SweepTotals::tileForKind(tiles(), kind);
  return tile ? std::optional<SweepTile>(*tile) : std::nullopt;
}

bool SweepModel::kindHasBytes(Kind kind) const {
  return SweepTotals::kindHasBytes(tiles(), kind);
}

std::vector<SweepTile> SweepModel::selectedTiles() const {
  return SweepTotals::selectedTiles(tiles(), selection());
}

uint64_t SweepModel::selectedBytes() const {
  return SweepTotals::selectedBytes(tiles(), selection());
}

std::optional<int64_t> SweepModel::itemsToMove() const {
  return SweepTotals::itemsToMove(tiles(), selection());
}

uint64_t SweepModel::readyBytes() const {
  return SweepTotals::readyBytes(tiles());
}

uint64_t SweepModel::reviewBytes() const {
  return SweepTotals::reviewBytes(tiles());
}

bool SweepModel::hasSweepableBytes() const {
  return SweepTotals::hasSweepableBytes(tiles());
}

std::vector<SweepModel::Kind> SweepModel::stillMeasuringKinds() const {
  return SweepTotals::stillMeasuringKinds(stage(), moduleFractions(), finishedKinds());
}

std::vector<SweepModel::Kind> SweepModel::unreadKinds() const {
  return SweepTotals::unreadKinds(stage(), moduleFractions(), finishedKinds());
}

std::optional<uint64_t> SweepModel::measuredBytesForKind(Kind kind) const {
  return SweepTotals::finishedBytes(kind, finishedKinds(), moduleBytes());
}

std::vector<Target> SweepModel::targetsForTile(const SweepTile& tile, const std::vector<Target>& catalog) const {
  // The caller chooses the catalogue, but the skipped set is read at the moment of the call, so a
  // target just switched off is already taken into account.
  return sweepTargetsForTile(tile, catalog, currentSkipped());
}

}  // namespace bm
