#include <QPointer>
#include <algorithm>

#include "base/SaturatingAdd.h"
#include "cleanup/Catalog.h"
#include "cleanup/CleaningService.h"
#include "platform/Trash.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/WorkerPool.h"
#include "sweep/SweepCatalog.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepRuns.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;

constexpr Kind kCatalogKinds[] = {Kind::developer, Kind::appCaches, Kind::redownloads};
constexpr Kind kReadyKinds[] = {Kind::developer, Kind::appCaches, Kind::installers};

bool holdsAll(const std::set<Kind>& kinds, const Kind (&wanted)[3]) {
  return std::all_of(std::begin(wanted), std::end(wanted), [&](Kind kind) { return kinds.count(kind) > 0; });
}

uint64_t totalOf(const SweepModel::KindBytes& perKind) {
  uint64_t sum = 0;
  for (const auto& entry : perKind) sum = saturatingAdd(sum, entry.second);
  return sum;
}

bool isReadyKind(Kind kind) {
  return std::find(std::begin(kReadyKinds), std::end(kReadyKinds), kind) != std::end(kReadyKinds);
}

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

SweepTile trashTile(std::optional<uint64_t> size) {
  SweepTile tile;
  tile.kind = Kind::trash;
  tile.bytes = size.value_or(0);
  if (!size) tile.warnings = {"The Trash couldn't be read; its size is unknown."};
  return tile;
}

}  // namespace

void SweepModel::start() {
  stop();
  setGeneration(generation_ + 1);
  setStage(Stage::sweeping);
  setFraction(0);
  setCurrentPath(std::nullopt);
  setFinishedKinds({});
  setWarnings({});
  setTiles({});
  setHighlights({});
  setMeasuredBytes(0);
  setModuleBytes({});
  setItemsSeen(0);
  setModuleItems({});
  setCatalogParts({});
  setReclaimedBytes(0);
  setReclaimedAt(std::nullopt);
  earlierPutBackRoom_.clear();
  setStartedAt(env_.now());
  setAllTargets(catalogTargets(distribution_));
  KindFractions fractions;
  for (Kind kind : SweepTile::allKinds) fractions[kind] = 0;
  setModuleFractions(fractions);

  auto run = std::make_shared<MeasuringRun>();
  run->generation = generation_;
  run->catalog = allTargets_;
  for (Kind kind : kCatalogKinds) {
    auto service = env_.makeCleaningService();
    services_.push_back(service);
    run->services[kind] = service;
  }
  task_ = run;
  launchMeasurements(run);
}

void SweepModel::launchMeasurements(const std::shared_ptr<MeasuringRun>& run) {
  QPointer<SweepModel> model(this);
  auto land = [model, run](Kind kind) {
    return [model, run, kind](std::optional<SweepTile> tile, std::string error) {
      model->takeMeasurement(run, Measured{kind, std::move(tile), std::move(error)});
    };
  };

  for (Kind kind : kCatalogKinds) {
    std::vector<Target> targets = targetsOfKind(run->catalog, kind);
    const bool anyEnabled = std::any_of(targets.begin(), targets.end(), [](const Target& t) { return t.enabled; });
    auto service = run->services[kind];
    if (!anyEnabled || !service) continue;  // a kind no target maps to is not measured at all
    ++run->pending;
    const int64_t generation = run->generation;
    auto progress = [model, kind, generation](const ProgressEvent& event) {
      postToMainThread(model, [model, kind, generation, event] { model->applyProgress(kind, event, generation); });
    };
    runInBackground<SweepTile>(
        this,
        [service, targets, progress, kind, catalog = run->catalog, stop = callerStop(run)] {
          return sweepCatalogTile(kind, service->scan(targets, progress, stop), catalog);
        },
        land(kind));
  }

  ++run->pending;
  if (auto installers = env_.installers) {
    runInBackground<SweepTile>(
        this, [installers] { return installersTile(installers->plan()); }, land(Kind::installers));
  } else {
    // Nothing plans installers yet: the kind finishes at once with nothing.
    postToMainThread(model, [model, run] {
      model->takeMeasurement(run, Measured{Kind::installers, installersTile({}), {}});
    });
  }

  ++run->pending;
  if (auto leftovers = env_.leftovers) {
    runInBackground<SweepTile>(
        this, [leftovers] { return leftoversTile(leftovers->planForSweep()); }, land(Kind::leftovers));
  } else {
    postToMainThread(model, [model, run] {
      model->takeMeasurement(run, Measured{Kind::leftovers, leftoversTile({}), {}});
    });
  }

  ++run->pending;
  Trash* trash = env_.trash;
  runInBackground<SweepTile>(
      this,
      [trash] {
        std::optional<uint64_t> size;
        try {
          size = trash->measure();
        } catch (const std::exception&) {
          // told as an unknown size
        }
        return trashTile(size);
      },
      land(Kind::trash));
}

void SweepModel::takeMeasurement(const std::shared_ptr<MeasuringRun>& run, Measured measured) {
  if (run->stopped() || run->generation != generation_) return;
  if (measured.tile) {
    addTile(std::move(*measured.tile));
  } else {
    std::vector<std::string> warnings = warnings_;
    warnings.push_back(measured.error);
    setWarnings(warnings);
  }
  KindSet finished = finishedKinds_;
  finished.insert(measured.kind);
  setFinishedKinds(finished);
  KindFractions fractions = moduleFractions_;
  fractions[measured.kind] = 1;
  setModuleFractions(fractions);
  updateFraction();
  if (holdsAll(finishedKinds_, kCatalogKinds)) assembleCatalogResult();
  if (stage_ == Stage::sweeping && holdsAll(finishedKinds_, kReadyKinds)) showResults();
  if (--run->pending == 0) endMeasuringRun();
}

void SweepModel::endMeasuringRun() {
  setFraction(1);
  setLastDuration(startedAt_ ? std::optional<double>(env_.now().secondsSince(*startedAt_)) : std::nullopt);
  if (stage_ == Stage::sweeping) showResults();
  storeLastRecord(makeRecord());
}

void SweepModel::applyProgress(Kind kind, const ProgressEvent& event, int64_t generation) {
  if (generation != generation_ || stage_ != Stage::sweeping) return;
  KindFractions fractions = moduleFractions_;
  fractions[kind] = std::max(fractions[kind], event.fraction);
  setModuleFractions(fractions);
  updateFraction();

  auto items = moduleItems_.find(kind);
  if (event.itemsProcessed > (items == moduleItems_.end() ? uint64_t{0} : items->second)) {
    KindBytes counts = moduleItems_;
    counts[kind] = event.itemsProcessed;
    setModuleItems(counts);
    setItemsSeen(totalOf(moduleItems_));
  }

  if (event.currentTarget && !event.currentTarget->empty())
    setCurrentPath(event.currentTarget);
  else if (!event.message.empty())
    setCurrentPath(event.message);
}

void SweepModel::addTile(SweepTile tile) {
  applySkippedTargets();
  if (tile.scanResult) {
    CatalogParts parts = catalogParts_;
    parts[tile.kind] = *tile.scanResult;
    setCatalogParts(parts);
  }
  tile.applySkipped(currentSkipped());

  std::vector<std::string> warnings = warnings_;
  for (const std::string& warning : tile.warnings)
    if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(warning);
  setWarnings(warnings);

  KindBytes bytes = moduleBytes_;
  bytes[tile.kind] = tile.bytes;
  setModuleBytes(bytes);
  setMeasuredBytes(totalOf(moduleBytes_));

  KindBytes items = moduleItems_;
  items[tile.kind] = std::max(items[tile.kind], tile.itemCount);
  setModuleItems(items);
  setItemsSeen(totalOf(moduleItems_));

  std::vector<SweepHighlight> highlights = highlights_;
  for (const Target& target : tile.targets)
    if (auto it = tile.perTarget.find(target.id); it != tile.perTarget.end() && it->second > 0)
      highlights.push_back({target.title, it->second});
  std::stable_sort(highlights.begin(), highlights.end(),
                   [](const SweepHighlight& a, const SweepHighlight& b) { return a.bytes > b.bytes; });
  if (highlights.size() > 3) highlights.resize(3);
  setHighlights(highlights);

  const bool measuredSomething =
      std::any_of(tile.measured.begin(), tile.measured.end(), [](const auto& entry) { return entry.second > 0; });
  if (tile.bytes == 0 && !measuredSomething) return;
  const Kind kind = tile.kind;
  const bool tick = stage_ == Stage::results && isReadyKind(kind) && tile.bytes > 0;
  std::vector<SweepTile> tiles = tiles_;
  tiles.push_back(std::move(tile));
  std::stable_sort(tiles.begin(), tiles.end(), [](const SweepTile& a, const SweepTile& b) { return a.kind < b.kind; });
  setTiles(tiles);
  if (tick) {
    KindSet selection = selection_;
    selection.insert(kind);
    setSelection(selection);
  }
}

void SweepModel::updateFraction() {
  double sum = 0;
  for (const auto& entry : moduleFractions_) sum += entry.second;
  setFraction(sum / static_cast<double>(std::max<size_t>(moduleFractions_.size(), 1)));
}

void SweepModel::showResults() {
  setSweptAt(env_.now());
  KindSet selection;
  for (const SweepTile& tile : tiles_)
    if (isReadyKind(tile.kind) && tile.bytes > 0) selection.insert(tile.kind);
  setSelection(selection);
  setStage(Stage::results);
}

void SweepModel::assembleCatalogResult() {
  const std::optional<ScanResult> joined = joinCatalogParts(catalogParts_);
  if (!joined) return;
  setCatalogResult(joined);
  setCatalogMeasuredAt(env_.now());
}

}  // namespace bm
