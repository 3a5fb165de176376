/*
 * Does the measuring half of a sweep. start() clears what the last run left and begins one run
 * whose sub-jobs measure the kinds on workers; takeMeasurement receives each outcome, adds its
 * tile and shows the results as soon as the ready kinds are in, while slower kinds go on landing.
 * endMeasuringRun closes the run and stores its record. Measuring the Trash again, replanning
 * installers and leftovers, and counting items are jobs apart from the run, so each checks on
 * landing that its answer still fits the tiles and the stage.
 */
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "cleanup/Catalog.h"
#include "cleanup/CleaningService.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/Trash.h"
#include "platform/qt/MainThread.h"
#include "sweep/SweepCatalog.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepRuns.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;

// The kinds measured by scanning catalogue targets. Their parts are joined once all three have
// finished.
constexpr Kind kCatalogKinds[] = {Kind::developer, Kind::appCaches, Kind::redownloads};

// Takes an array of exactly three kinds, which fits both kCatalogKinds and
// SweepTotals::readyKinds; a list of another length does not compile.
bool holdsAll(const std::set<Kind>& kinds, const Kind (&wanted)[3]) {
  return std::all_of(std::begin(wanted), std::end(wanted), [&](Kind kind) { return kinds.count(kind) > 0; });
}

// Refused installers count as items too: a plan with 4 items and 1 refused gives an itemCount of
// 5, while the bytes are the plan's own total.
SweepTile installersTile(const SweepInstallerPlan& plan) {
  SweepTile tile;
  tile.kind = Kind::installers;
  tile.bytes = plan.totalBytes;
  tile.itemCount = plan.items.size() + plan.refusedCount;
  tile.warnings = plan.warnings;
  tile.installers = plan;
  return tile;
}

SweepTile leftoversTile(const SweepLeftoverPlan& plan) {
  SweepTile tile;
  tile.kind = Kind::leftovers;
  tile.bytes = plan.totalBytes;
  for (const SweepLeftoverGroup& group : plan.groups) tile.itemCount += group.entryCount;
  tile.warnings = plan.warnings;
  tile.orphans = plan.groups;
  return tile;
}

// An unknown size becomes 0 bytes plus a warning. The warning is what tells an unreadable Trash
// from an empty one, and remeasureTrash relies on it.
SweepTile trashTile(std::optional<uint64_t> size) {
  SweepTile tile;
  tile.kind = Kind::trash;
  tile.bytes = size.value_or(0);
  if (!size)
    tile.warnings = {QCoreApplication::translate("SweepMeasuring", "The Trash couldn't be read; its size is unknown.")
                         .toStdString()};
  return tile;
}

// Blocks: runs on a worker.
SweepTile measuredTrashTile(Trash& trash) {
  std::optional<uint64_t> size;
  try {
    size = trash.measure();
  } catch (const std::exception&) {
    // told as an unknown size
  }
  return trashTile(size);
}

}  // namespace

void SweepModel::start() {
  // Comes first because stop() can itself set the stage to idle or results; the sweeping stage and
  // the cleared tiles have to follow it.
  stop();
  // A reclaim still moving is dropped: its row goes without an outcome line.
  if (reclaimRun_ && !std::exchange(reclaimRun_->ended, true))
    if (const std::optional<Uuid>& row = runs_.rowID()) env_.workCenter->remove(*row);
  run_->setStage(Stage::sweeping);
  tiles_->setTiles({});
  progress_->begin();
  catalog_->clearParts();
  result_->clearReclaimed();
  run_->setStartedAt(env_.now());
  catalog_->setAllTargets(catalogTargets(distribution_));
  // Counts begun for the previous tiles must not land on this run's tiles of the same kind.
  for (auto& [kind, job] : tileCounts_) job->abandon();

  auto run = std::make_shared<MeasuringRun>();
  run->catalog = allTargets();
  for (Kind kind : kCatalogKinds) {
    // Each catalogue kind scans with a service of its own. It is kept in services_ as well, so
    // that stop() can cancel the scan while the run still holds it.
    auto service = env_.makeCleaningService();
    services_.push_back(service);
    run->services[kind] = service;
  }
  runs_.showIn(nullptr, {});  // measuring has no row
  beginRun(
      [this, run](const BMJob::Context& context) {
        // Stopped before it began: nothing is measured.
        if (!context.stopRequested()) launchMeasurements(run, context);
      },
      [this](const BMJob::Result<bool>& ended) {
        // A stopped run keeps what it had and records nothing.
        if (!ended.stopped) endMeasuringRun();
      });
}

void SweepModel::launchMeasurements(const std::shared_ptr<MeasuringRun>& run, const BMJob::Context& context) {
  QPointer<SweepModel> model(this);
  // Makes the landing for one kind. It gets either a tile or, when the measurement failed, no tile
  // and an error text.
  auto land = [model, context](Kind kind) {
    return [model, context, kind](std::optional<SweepTile> tile, std::string error) {
      model->takeMeasurement(context, Measured{kind, std::move(tile), std::move(error)});
    };
  };

  for (Kind kind : kCatalogKinds) {
    std::vector<Target> targets = targetsOfKind(run->catalog, kind);
    const bool anyEnabled = std::any_of(targets.begin(), targets.end(), [](const Target& t) { return t.enabled; });
    auto service = run->services[kind];
    // When a ready kind is skipped here it lands nothing, so the results may have to wait for
    // endMeasuringRun, which shows them at the latest.
    if (!anyEnabled || !service) continue;  // a kind no target maps to is not measured at all
    // Scan progress is passed to the main thread before it touches the model.
    auto progress = [model, kind, context](const ProgressEvent& event) {
      context.onMainThread([model, kind, event] { model->applyProgress(kind, event); });
    };
    // The job captures its own service, targets and catalogue, so the scan reads nothing from the
    // model while it runs on a worker.
    context.subjob<SweepTile>(
        [service, targets, progress, kind, catalog = run->catalog, stop = context.stop()] {
          return sweepCatalogTile(kind, service->scan(targets, progress, stop), catalog);
        },
        land(kind));
  }

  // Nothing plans installers or leftovers yet: the kind finishes with nothing.
  auto installers = env_.installers;
  context.subjob<SweepTile>(
      [installers] { return installersTile(installers ? installers->plan() : SweepInstallerPlan{}); },
      land(Kind::installers));
  auto leftovers = env_.leftovers;
  context.subjob<SweepTile>(
      [leftovers] { return leftoversTile(leftovers ? leftovers->planForSweep() : SweepLeftoverPlan{}); },
      land(Kind::leftovers));
  Trash* trash = env_.trash;
  context.subjob<SweepTile>([trash] { return measuredTrashTile(*trash); }, land(Kind::trash));
}

void SweepModel::remeasureTrash() {
  Trash* trash = env_.trash;
  if (!trash) return;
  // Noted now, so the landing can tell whether another run has begun in between.
  const uint64_t run = runs_.generation();
  // An emptying or a later measurement drops this one.
  trashMeasure_.start<SweepTile>([trash](const BMJob::Context&) { return measuredTrashTile(*trash); },
                                 [this, run](BMJob::Result<SweepTile> measured) {
                                   // A new sweep owns the tile now. After a reclaim (done) the
                                   // moment says what the Trash holds beside the run.
                                   std::optional<SweepTile>& tile = measured.value;
                                   if (!runs_.isCurrent(run) || (stage() != Stage::results && stage() != Stage::done))
                                     return;
                                   // A failed reading carries a warning and is dropped, which
                                   // leaves the earlier tile and its size in place.
                                   if (!tile || !tile->warnings.empty()) return;
                                   // An emptied Trash is handed on as no tile rather than as a
                                   // tile of 0 bytes.
                                   tiles_->replace(Kind::trash, tile->bytes > 0 ? std::move(tile) : std::nullopt);
                                 });
}

// An installer's or a leftover's planned identity holds its status-change
// time, which the Put Back's rename changed: planned again, a second Reclaim
// of the tiles that came back is not refused.
void SweepModel::replanAppKinds(const KindSet& kinds) {
  const uint64_t run = runs_.generation();
  const auto land = [this, run](Kind kind) {
    return [this, run, kind](BMJob::Result<SweepTile> planned) {
      std::optional<SweepTile>& tile = planned.value;
      // Stricter than the Trash: a plan that lands after the user has begun another reclaim is
      // dropped, because only the results stage takes it.
      if (!runs_.isCurrent(run) || stage() != Stage::results || !tile) return;
      tiles_->replace(kind, tile->bytes > 0 ? std::move(tile) : std::nullopt);
    };
  };
  if (auto installers = env_.installers; installers && kinds.count(Kind::installers))
    installersPlan_.start<SweepTile>([installers](const BMJob::Context&) { return installersTile(installers->plan()); },
                                     land(Kind::installers));
  if (auto leftovers = env_.leftovers; leftovers && kinds.count(Kind::leftovers))
    leftoversPlan_.start<SweepTile>(
        [leftovers](const BMJob::Context&) { return leftoversTile(leftovers->planForSweep()); }, land(Kind::leftovers));
}

// The tile lands with its measurement; what a reclaim of it would move is
// planned after, a second walk on the low-priority lane, so the kinds still
// measuring keep the processors. The count joins the tile when it is in.
void SweepModel::planTileCounts() {
  // Called after every landing and on the return to the results, so it has to bear repeating: a
  // tile that awaits no count, or whose count is already running, is passed over.
  for (const SweepTile& tile : tiles()) {
    if (!tile.awaitsItemCount()) continue;
    auto job = tileCounts_.find(tile.kind);
    // Only the catalogue kinds have a counting job, made in the constructor; for other kinds the
    // lookup fails and nothing starts.
    if (job == tileCounts_.end() || job->second->isRunning()) continue;
    std::shared_ptr<CleaningService> service = env_.makeCleaningService();
    if (!service) continue;
    const Kind kind = tile.kind;
    job->second->start<std::map<std::string, uint64_t>>(
        [service, targets = targetsOfKind(allTargets(), kind)](const BMJob::Context& context) {
          return service->plannedItems(targets, context.stop());
        },
        [this, kind](BMJob::Result<std::map<std::string, uint64_t>> planned) {
          // Looked up again on landing, as the tile may have been replaced or removed while the
          // count ran. The count goes into a copy of the tile as it is now, which then replaces
          // it.
          std::optional<SweepTile> counted = tileForKind(kind);
          if (!planned.value || planned.stopped || !counted || !counted->awaitsItemCount()) return;
          counted->plannedItems = std::move(planned.value);
          tiles_->replace(kind, std::move(counted));
        });
  }
}

void SweepModel::takeMeasurement(const BMJob::Context& context, Measured measured) {
  // A landing from a stopped or superseded run must not add to the tiles of the current one.
  if (context.stopRequested() || context.stale()) return;
  if (measured.tile)
    addTile(std::move(*measured.tile));
  else
    progress_->addWarning(measured.error);
  // A failed kind is finished too, with a warning in place of a tile, so it does not hold up the
  // results. This has to come before the two checks below, which read finishedKinds.
  progress_->finishKind(measured.kind);
  planTileCounts();
  if (holdsAll(finishedKinds(), kCatalogKinds)) catalog_->assemble(env_.now());
  // For example, with developer and appCaches finished, the landing of installers opens the
  // results even though redownloads, leftovers and the Trash are still being measured.
  if (stage() == Stage::sweeping && holdsAll(finishedKinds(), SweepTotals::readyKinds)) showResults();
}

void SweepModel::endMeasuringRun() {
  progress_->setFraction(1);
  // The duration is set before the record is made, because makeRecord reads lastDuration and
  // sweptAt from the model.
  run_->setLastDuration(startedAt() ? std::optional<double>(env_.now().secondsSince(*startedAt())) : std::nullopt);
  // Still sweeping here means that not every ready kind finished, for instance because one had no
  // enabled target.
  if (stage() == Stage::sweeping) showResults();
  storeLastRecord(makeRecord());
}

void SweepModel::applyProgress(Kind kind, const ProgressEvent& event) {
  // Events posted before the results opened can arrive after it; they no longer move the progress.
  if (stage() != Stage::sweeping) return;
  progress_->report(kind, event);
}

void SweepModel::addTile(SweepTile tile) {
  // Tiles already present take the current skips too, so they agree with the new one.
  applySkippedTargets();
  // The part is taken before the skips are applied to the tile, so the joined catalogue result
  // starts from the scan as it was measured.
  if (tile.scanResult) catalog_->addPart(tile.kind, *tile.scanResult);
  tile.applySkipped(currentSkipped());
  progress_->addFound(tile);

  // A tile with 0 bytes still stays if some target measured more than that: bytes 0 with one entry
  // of 500 is added, bytes 0 with only zero entries is not.
  const bool measuredSomething =
      std::any_of(tile.measured.begin(), tile.measured.end(), [](const auto& entry) { return entry.second > 0; });
  if (tile.bytes == 0 && !measuredSomething) return;
  // showResults ticks just the tiles present at that moment, so a ready kind that lands later is
  // ticked here. While sweeping nothing is ticked yet.
  const bool tick = stage() == Stage::results && SweepTotals::isReadyKind(tile.kind) && tile.bytes > 0;
  tiles_->add(std::move(tile), tick);
}

void SweepModel::showResults() {
  // The swept time and the ticks are set before the stage, so whoever reacts to the stage change
  // finds both in place.
  run_->setSweptAt(env_.now());
  KindSet selection;
  for (const SweepTile& tile : tiles())
    if (SweepTotals::isReadyKind(tile.kind) && tile.bytes > 0) selection.insert(tile.kind);
  tiles_->setSelection(selection);
  run_->setStage(Stage::results);
}

}  // namespace bm
