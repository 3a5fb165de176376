#include "sweep/qt/SweepModel.h"

#include <QPointer>

#include "apps/InstallerService.h"
#include "cleanup/CleaningService.h"
#include "platform/PreferenceStore.h"
#include "platform/SystemNames.h"
#include "platform/Trash.h"
#include "platform/qt/WorkerPool.h"
#include "sweep/SkippedTargets.h"
#include "sweep/SweepCatalog.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepRuns.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/WorkCenter.h"

namespace bm {

SweepModel::SweepModel(DistributionMode distribution, PreferenceStore* store, SkippedTargetsReader skippedTargets,
                       QObject* parent)
    : SweepModel(distribution, store, std::move(skippedTargets), Environment::live(), parent) {}

SweepModel::SweepModel(DistributionMode distribution, PreferenceStore* store, SkippedTargetsReader skippedTargets,
                       Environment environment, QObject* parent)
    : QObject(parent),
      distribution_(distribution),
      store_(store),
      skippedTargets_(std::move(skippedTargets)),
      env_(std::move(environment)) {
  if (store_) loadLastRecord();
}

SweepModel::~SweepModel() {
  if (task_) task_->stop.request_stop();
  if (service_) service_->cancel();
  for (const auto& service : services_) service->cancel();
  // A reclaim still moving ends without an outcome line of its own: its
  // job goes rather than spinning on.
  if (reclaimRun_ && !reclaimRun_->ended) reclaimRun_->abandon();
}

std::set<std::string> SweepModel::loadSkippedTargets() {
  return loadSkippedTargets(PreferenceStore::shared());
}

std::set<std::string> SweepModel::loadSkippedTargets(const PreferenceStore& store) {
  return bm::loadSkippedTargets(store);
}

void SweepModel::saveSkippedTargets(const std::set<std::string>& ids) {
  saveSkippedTargets(ids, PreferenceStore::shared());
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
  setLastRecord(record);
  setLastDuration(record->duration);
}

void SweepModel::storeLastRecord(const std::optional<SweepRecord>& record) {
  setLastRecord(record);
  if (!store_) return;
  const std::optional<std::string> json = record ? encodeSweepRecord(*record) : std::nullopt;
  if (json)
    store_->setData(lastRecordKey, *json);
  else
    store_->remove(lastRecordKey);
}

SweepRecord SweepModel::makeRecord() const {
  return SweepTotals::makeRecord(tiles_, sweptAt_, lastDuration_, itemsSeen_, env_.now());
}

// MARK: stop

std::stop_token SweepModel::callerStop(const std::shared_ptr<Task>& task) {
  return task->stop.get_token();
}

void SweepModel::cancelMeasuringServices() {
  for (const auto& service : services_) service->cancel();
  services_.clear();
}

void SweepModel::keepFinishedFractions() {
  KindFractions kept;
  for (const auto& [kind, value] : moduleFractions_)
    if (finishedKinds_.count(kind)) kept[kind] = value;
  setModuleFractions(kept);
}

void SweepModel::stop() {
  if (task_) task_->stop.request_stop();
  if (service_) service_->cancel();
  cancelMeasuringServices();
  keepFinishedFractions();
  task_.reset();
  if (stage_ == Stage::sweeping) setStage(tiles_.empty() ? Stage::idle : Stage::results);
}

// MARK: Put Back and Empty Trash

void SweepModel::putBack(ReclaimJournal& journal, std::function<void(const PutBackSummary&)> done) {
  if (!journalEntryID_ || isEmptyingTrash()) {
    if (done) done(PutBackSummary{});
    return;
  }
  QPointer<SweepModel> model(this);
  const Uuid entry = *journalEntryID_;
  if (puttingBack_++ == 0) emit isPuttingBackChanged();
  bm::putBack(
      journal, entry, std::nullopt,
      [model, entry, done = std::move(done)](const PutBackSummary& summary) {
        if (model) {
          if (summary.restoredCount > 0) model->tookBack(entry, summary.restoredBytes);
          if (--model->puttingBack_ == 0) emit model->isPuttingBackChanged();
        }
        if (done) done(summary);
      },
      *env_.workCenter, *env_.trash);
}

void SweepModel::tookBack(const Uuid& entry, uint64_t bytes) {
  if (journalEntryID_ == entry) {
    // Once anything of the entry is back on disk, Done must keep its tiles,
    // whatever a later press finds left to restore.
    setPutBackDone(true);
    // Only what came back leaves the reclaimed total, and never more than
    // the reclaim had added.
    const uint64_t room = movedBytes_ - std::min(putBackDeducted_, movedBytes_);
    const uint64_t taken = std::min({bytes, room, reclaimedBytes_});
    putBackDeducted_ += taken;
    setReclaimedBytes(reclaimedBytes_ - taken);
    return;
  }
  // A newer reclaim began meanwhile: its after-reclaim state is not this
  // one's; only the total loses what came back of the earlier reclaim.
  auto room = earlierPutBackRoom_.find(entry);
  if (room == earlierPutBackRoom_.end()) return;
  const uint64_t taken = std::min({bytes, room->second, reclaimedBytes_});
  room->second -= taken;
  setReclaimedBytes(reclaimedBytes_ - taken);
}

void SweepModel::emptyTrash(std::function<void(const std::optional<std::string>&)> done) {
  if (isPuttingBack()) {
    if (done) done(std::string("Put Back is still running; empty the Trash when it has finished."));
    return;
  }
  const bool running = isEmptyingTrash();
  emptyTrashWaiting_.push_back(std::move(done));
  if (running) return;
  emit isEmptyingTrashChanged();
  WorkCenter& center = *env_.workCenter;
  const Uuid job = center.start(QStringLiteral("Emptying the Trash"), std::nullopt,
                                QStringLiteral("%1 is deleting what\u2019s in it \u2014 a big Trash takes a while.")
                                    .arg(QString::fromUtf8(systemNames::fileManager)),
                                std::nullopt);
  QPointer<SweepModel> model(this);
  QPointer<WorkCenter> centerGuard(&center);
  Trash* trash = env_.trash;
  // Lands while the work center lives: its job ends even when this model went.
  runInBackground<std::vector<std::string>>(
      &center, [trash] { return emptyTrashOneAtATime(*trash); },
      [model, centerGuard, job](std::optional<std::vector<std::string>> errors, std::string error) {
        std::optional<std::string> failure;
        if (!errors)
          failure = error;
        else if (!errors->empty())
          failure = errors->front();
        if (centerGuard)
          centerGuard->finish(job, failure ? WorkCenter::Job::Outcome::failed(QString::fromStdString(*failure))
                                           : WorkCenter::Job::Outcome::done(
                                                 QStringLiteral("The Trash is empty \u2014 that space is free now.")));
        if (!model) return;
        if (!failure) {
          std::vector<SweepTile> kept = model->tiles_;
          std::erase_if(kept, [](const SweepTile& tile) { return tile.kind == Kind::trash; });
          model->setTiles(kept);
        }
        auto waiting = std::move(model->emptyTrashWaiting_);
        model->emptyTrashWaiting_.clear();
        emit model->isEmptyingTrashChanged();
        for (auto& callback : waiting)
          if (callback) callback(failure);
      });
}

// MARK: selection

void SweepModel::toggleKind(Kind kind) {
  if (stage_ != Stage::results) return;
  if (!SweepTotals::tileForKind(tiles_, kind)) return;
  if (!SweepTile::isTickable(kind)) return;
  KindSet selection = selection_;
  if (!selection.erase(kind)) selection.insert(kind);
  setSelection(selection);
}

void SweepModel::setTargetIncluded(const std::string& targetId, bool included) {
  std::set<std::string> skipped = bm::loadSkippedTargets(*env_.defaults);
  if (included)
    skipped.erase(targetId);
  else
    skipped.insert(targetId);
  bm::saveSkippedTargets(skipped, *env_.defaults);
  applySkippedTargets();
}

void SweepModel::applySkippedTargets() {
  const std::set<std::string> skipped = currentSkipped();
  for (size_t i = 0; i < tiles_.size(); ++i) {
    SweepTile tile = tiles_[i];
    tile.applySkipped(skipped);
    if (tile == tiles_[i]) continue;
    tiles_[i] = std::move(tile);
    emit tilesChanged();
  }
  KindSet kept;
  for (Kind kind : selection_)
    if (SweepTotals::kindHasBytes(tiles_, kind)) kept.insert(kind);
  setSelection(kept);
}

std::set<std::string> SweepModel::currentSkipped() const {
  return skippedTargets_ ? skippedTargets_() : std::set<std::string>{};
}

void SweepModel::returnToResults() {
  if (!putBackDone_) {
    std::vector<SweepTile> kept = tiles_;
    std::erase_if(kept, [&](const SweepTile& tile) { return reclaimingKinds_.count(tile.kind) > 0; });
    setTiles(kept);
  }
  setReclaimingKinds({});
  setSelection({});
  setStage(Stage::results);
}

// MARK: totals

std::optional<SweepTile> SweepModel::tileForKind(Kind kind) const {
  const SweepTile* tile = SweepTotals::tileForKind(tiles_, kind);
  return tile ? std::optional<SweepTile>(*tile) : std::nullopt;
}

bool SweepModel::kindHasBytes(Kind kind) const {
  return SweepTotals::kindHasBytes(tiles_, kind);
}

std::vector<SweepTile> SweepModel::selectedTiles() const {
  return SweepTotals::selectedTiles(tiles_, selection_);
}

uint64_t SweepModel::selectedBytes() const {
  return SweepTotals::selectedBytes(tiles_, selection_);
}

int64_t SweepModel::targetsToMove() const {
  return SweepTotals::targetsToMove(tiles_, selection_);
}

uint64_t SweepModel::readyBytes() const {
  return SweepTotals::readyBytes(tiles_);
}

uint64_t SweepModel::reviewBytes() const {
  return SweepTotals::reviewBytes(tiles_);
}

bool SweepModel::hasSweepableBytes() const {
  return SweepTotals::hasSweepableBytes(tiles_);
}

std::vector<SweepModel::Kind> SweepModel::stillMeasuringKinds() const {
  return SweepTotals::stillMeasuringKinds(stage_, moduleFractions_, finishedKinds_);
}

std::optional<uint64_t> SweepModel::measuredBytesForKind(Kind kind) const {
  return SweepTotals::finishedBytes(kind, finishedKinds_, moduleBytes_);
}

std::vector<Target> SweepModel::targetsForTile(const SweepTile& tile, const std::vector<Target>& catalog) const {
  return sweepTargetsForTile(tile, catalog, currentSkipped());
}

}  // namespace bm
