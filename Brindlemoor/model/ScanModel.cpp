/*
 * Assembles the scan model from its parts, fills in what the environment left out, and answers the
 * questions that need several parts at once: the known home size, the storage bar, the summary
 * line and how to leave a reclaim stage. Values live in the parts, and relayParts() passes their
 * signals on as the model's own. Storage is read in two steps, a quick probe and then a full read.
 * The last complete home measurement is kept in the preferences and loaded at construction, so
 * there are figures to show before the first scan. The destructor unties the model from the
 * journal and the work center, which it does not own.
 */
#include "model/ScanModel.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/ByteFormat.h"
#include "disk/StorageProbe.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "model/RelativeTimeText.h"
#include "model/ScanRules.h"
#include "model/StorageBar.h"
#include "platform/Home.h"
#include "platform/PreferenceStore.h"
#include "platform/Trash.h"
#include "platform/Volume.h"
#include "platform/qt/NotifyOnChange.h"
#include "scan/SpaceScanService.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {

ScanModel::Environment ScanModel::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                    const AppServices& services) {
  Environment env;
  // The report holds the snapshots the system keeps: the same listing as
  // Worth a look's.
  env.probeStorage = [paths, snapshots = systemSnapshotFacts(paths->home())](bool) {
    return bm::probeStorage(*paths, snapshots);
  };
  env.preferences = &services.preferences;
  env.workCenter = &services.workCenter;
  env.now = Date::now;
  env.homeFolder = trimTrailingSlashes(paths->home());
  env.trash = &services.trash;
  // Moved only here, after the probe has copied the pointer and the home folder has been read
  // through it.
  env.paths = std::move(paths);
  env.workers = &services.workers;
  env.runInBackground = services.workers.runner();
  return env;
}

namespace {

// The home's own context; a folder scanned in the home's place (one that
// cannot be listed, in tests and tours) is judged as a home of its own, so
// its paths read as that home.
HomeContext homeContextOf(const ScanModel::Environment& env) {
  // Runs while the members are being initialised, before the parts are created, so a missing
  // requirement throws here and not as a null dereference in the initialisers that follow.
  if (!env.paths) throw std::logic_error("The scan model was given no path policy.");
  if (!env.workCenter) throw std::logic_error("The scan model was given no work center.");
  if (env.paths->home() == env.homeFolder) return HomeContext::of(env.paths);
  // Another folder as home, but with the Trash of the given paths.
  return HomeContext::of(HomePaths{env.homeFolder, env.paths->paths().trash});
}

}  // namespace

// Members are initialised in the order the header declares them: `env_` has to stay ahead of the
// home context, the parts and the jobs, which all read it. The parts are children of this model,
// so QObject deletes them.
ScanModel::ScanModel(std::shared_ptr<VaultService> vault, ReclaimJournal& journal, ReadStorage readStorage,
                     Environment environment, QObject* parent)
    : QObject(parent),
      vault_(std::move(vault)),
      journal_(journal),
      readStorage_(std::move(readStorage)),
      env_(std::move(environment)),
      homeContext_(homeContextOf(env_)),
      session_(new ScanSession(env_.now, this)),
      scanFindings_(new ScanFindings(this)),
      homeStorage_(new HomeStorage(env_.now, this)),
      tree_(new ScanSpaceTree(env_.paths->paths().trash, this)),
      flow_(new ReclaimFlow(this)),
      result_(new ReclaimResult(this)) {
  // A caller that gives no reader of its own gets the quick probe for the full read as well.
  if (!readStorage_) readStorage_ = env_.probeStorage;
  // An environment with its own `scanFolder` wins; its folder access and extent reader are then
  // not used here.
  if (!env_.scanFolder) {
    auto service = env_.folderAccess ? std::make_shared<SpaceScanService>(homeContext_.paths, *env_.folderAccess)
                                     : std::make_shared<SpaceScanService>(homeContext_.paths);
    if (env_.clones) service->readExtentsWith(*env_.clones);
    // The function shares ownership of the service, so the service lives as long as any copy of
    // the function does.
    env_.scanFolder = [service](const std::string& folder, DistributionMode distribution, double budget,
                                SpaceScanService::ProgressHandler progress, const std::stop_token& stop) {
      return service->scan(folder, distribution, budget, std::move(progress), stop);
    };
  }
  // Loaded before the relays are connected, so the model sends no lastHomeChanged for it.
  if (env_.preferences) homeStorage_->setLastHome(loadHomeMeasurement(*env_.preferences));
  relayParts();
  // A mover on another thread tells the journal there: the findings follow
  // on the main thread.
  journalObserver_ = followJournalOnMainThread(this->journal(), this, [](ScanModel& model) { model.followJournal(); });
}

ScanModel::~ScanModel() {
  // First of all, so that the journal no longer holds an observer for a model being torn down.
  journal().removeObserver(journalObserver_);
  // A scan still running has nobody to report to.
  scanJob_.abandon();
  stopReclaimRun();
  // Nobody is left to finish the job of a plan or move in flight.
  if (workJob()) workCenter().remove(*workJob());
}

void ScanModel::relayParts() {
  // Connects signal to signal. A new part property needs its line below, or bindings to the
  // model's property of that name would not hear of changes.
  auto relay = [this](auto* part, auto partSignal, void (ScanModel::*own)()) { connect(part, partSignal, this, own); };
  relay(session_, &ScanSession::isScanningChanged, &ScanModel::isScanningChanged);
  relay(session_, &ScanSession::hasScannedChanged, &ScanModel::hasScannedChanged);
  relay(session_, &ScanSession::scannedCountChanged, &ScanModel::scannedCountChanged);
  relay(session_, &ScanSession::currentPathChanged, &ScanModel::currentPathChanged);
  relay(session_, &ScanSession::elapsedChanged, &ScanModel::elapsedChanged);
  relay(session_, &ScanSession::budgetSecondsChanged, &ScanModel::budgetSecondsChanged);
  relay(session_, &ScanSession::biggestSoFarChanged, &ScanModel::biggestSoFarChanged);
  relay(session_, &ScanSession::wasTruncatedChanged, &ScanModel::wasTruncatedChanged);
  relay(session_, &ScanSession::skippedPathsChanged, &ScanModel::skippedPathsChanged);
  relay(session_, &ScanSession::rootUnreadableChanged, &ScanModel::rootUnreadableChanged);
  relay(scanFindings_, &ScanFindings::findingsChanged, &ScanModel::findingsChanged);
  relay(scanFindings_, &ScanFindings::selectionChanged, &ScanModel::selectionChanged);
  relay(scanFindings_, &ScanFindings::expandedPathChanged, &ScanModel::expandedPathChanged);
  relay(scanFindings_, &ScanFindings::deniedPathsChanged, &ScanModel::deniedPathsChanged);
  relay(homeStorage_, &HomeStorage::storageChanged, &ScanModel::storageChanged);
  relay(homeStorage_, &HomeStorage::homeBytesChanged, &ScanModel::homeBytesChanged);
  relay(homeStorage_, &HomeStorage::homeFootprintBytesChanged, &ScanModel::homeFootprintBytesChanged);
  relay(homeStorage_, &HomeStorage::cloneFiguresPendingChanged, &ScanModel::cloneFiguresPendingChanged);
  relay(homeStorage_, &HomeStorage::applicationsBytesChanged, &ScanModel::applicationsBytesChanged);
  relay(homeStorage_, &HomeStorage::lastHomeChanged, &ScanModel::lastHomeChanged);
  relay(homeStorage_, &HomeStorage::holdsPreviewChanged, &ScanModel::holdsPreviewChanged);
  relay(tree_, &ScanSpaceTree::spaceTreeChanged, &ScanModel::spaceTreeChanged);
  relay(tree_, &ScanSpaceTree::spaceTreeGenerationChanged, &ScanModel::spaceTreeGenerationChanged);
  relay(tree_, &ScanSpaceTree::spaceTreeIsStaleChanged, &ScanModel::spaceTreeIsStaleChanged);
  relay(tree_, &ScanSpaceTree::lastSpaceMovesChanged, &ScanModel::lastSpaceMovesChanged);
  relay(flow_, &ReclaimFlow::stageChanged, &ScanModel::stageChanged);
  relay(flow_, &ReclaimFlow::confirmItemsChanged, &ScanModel::confirmItemsChanged);
  relay(flow_, &ReclaimFlow::deniedCountChanged, &ScanModel::deniedCountChanged);
  relay(flow_, &ReclaimFlow::deniedReasonsChanged, &ScanModel::deniedReasonsChanged);
  relay(flow_, &ReclaimFlow::planNonceChanged, &ScanModel::planNonceChanged);
  relay(flow_, &ReclaimFlow::workChanged, &ScanModel::workChanged);
  relay(flow_, &ReclaimFlow::workJobChanged, &ScanModel::workJobChanged);
  relay(flow_, &ReclaimFlow::meterChanged, &ScanModel::meterChanged);
  relay(flow_, &ReclaimFlow::workLabelChanged, &ScanModel::workLabelChanged);
  relay(flow_, &ReclaimFlow::workOriginChanged, &ScanModel::workOriginChanged);
  relay(flow_, &ReclaimFlow::planningGenerationChanged, &ScanModel::planningGenerationChanged);
  relay(result_, &ReclaimResult::reclaimedBytesChanged, &ScanModel::reclaimedBytesChanged);
  relay(result_, &ReclaimResult::reclaimedFreeableBytesChanged, &ScanModel::reclaimedFreeableBytesChanged);
  relay(result_, &ReclaimResult::reclaimedCountChanged, &ScanModel::reclaimedCountChanged);
  relay(result_, &ReclaimResult::freeAfterReclaimChanged, &ScanModel::freeAfterReclaimChanged);
  relay(result_, &ReclaimResult::canPutBackChanged, &ScanModel::canPutBackChanged);
  relay(result_, &ReclaimResult::lastMovedPathsChanged, &ScanModel::lastMovedPathsChanged);
  relay(result_, &ReclaimResult::isPuttingBackChanged, &ScanModel::isPuttingBackChanged);
  relay(result_, &ReclaimResult::reclaimEntryIDChanged, &ScanModel::reclaimEntryIDChanged);
  relay(result_, &ReclaimResult::movedPlanItemsChanged, &ScanModel::movedPlanItemsChanged);
  // A result on screen says the free space as the newest look at the volume
  // has it, as every other view does, not as it was when the move ended.
  connect(homeStorage_, &HomeStorage::storageChanged, this, [this] {
    // Outside the result stage the figure stays as it was, and a report that is gone does not
    // overwrite it.
    if (stage() == Stage::result && storage()) result_->setFreeAfterReclaim(storage()->available);
  });
}

// The static is filled on the first call, so a volume renamed later keeps its old name until the
// app restarts.
const std::string& ScanModel::volumeName() {
  static const std::string name = rootVolumeName();
  return name;
}

// --- Plain assignments -------------------------------------------------------

void ScanModel::setApplicationsBytes(std::optional<uint64_t> bytes) {
  // The part takes the value first, because the saved measurement reads it back from there.
  homeStorage_->setApplicationsBytes(bytes);
  saveHomeMeasurement();
}

void ScanModel::setPageNotice(std::optional<PageNotice> notice) {
  assignNotifying(this, pageNotice_, std::move(notice), &ScanModel::pageNoticeChanged);
}

// --- Home measurement and storage refresh ------------------------------------

std::optional<ScanModel::HomeMeasurement> ScanModel::loadHomeMeasurement(const PreferenceStore& preferences) {
  // Nothing stored and data that does not decode both come back as no measurement.
  std::optional<std::string> data = preferences.dataValue(lastMeasurementKey);
  if (!data) return std::nullopt;
  return decodeHomeMeasurement(*data);
}

void ScanModel::saveHomeMeasurement() {
  // Previews, truncated scans and an empty footprint are not worth keeping: the earlier
  // measurement stays, in memory and in the preferences.
  if (holdsPreview() || !hasScanned() || wasTruncated() || homeFootprintBytes() == 0) return;
  // Sizes come from the current scan, the time is now, and a scanned count of 0 is stored as
  // unknown.
  HomeMeasurement measurement{homeFootprintBytes(), applicationsBytes(), env_.now(),
                              scannedCount() > 0 ? std::optional<int64_t>(scannedCount()) : std::nullopt};
  // Set even without preferences, so this run can still use it.
  homeStorage_->setLastHome(measurement);
  if (env_.preferences) env_.preferences->setData(lastMeasurementKey, encodeHomeMeasurement(measurement));
}

std::optional<uint64_t> ScanModel::knownHomeFootprintBytes() const {
  // A scan whose clone figures are still being read has not measured it yet.
  if (hasScanned() && !cloneFiguresPending())
    return homeFootprintBytes() > 0 ? std::optional<uint64_t>(homeFootprintBytes()) : std::nullopt;
  if (lastHome()) return lastHome()->homeFootprintBytes;
  return std::nullopt;
}

// A figure of this run comes first, then the one saved with the last home measurement, which may
// itself have none.
std::optional<uint64_t> ScanModel::knownApplicationsBytes() const {
  if (applicationsBytes()) return applicationsBytes();
  if (lastHome()) return lastHome()->applicationsBytes;
  return std::nullopt;
}

// Shows something fast and then the real report. The full read starts only once the quick one has
// landed, whether or not that brought a report, so an early estimate cannot overwrite the full
// figures.
void ScanModel::refreshStorage(bool homeAccessAvailable) {
  // The worker gets copies of the probe and the flag, not the model; only the second function,
  // which takes the result, touches the model.
  quickStorage_.start<std::optional<StorageReport>>(
      [probe = env_.probeStorage, homeAccessAvailable](const BMJob::Context&) { return probe(homeAccessAvailable); },
      [this, homeAccessAvailable](BMJob::Result<std::optional<StorageReport>> result) {
        // The quick report only fills an empty bar.
        if (!storage() && result.value) homeStorage_->setStorage(*result.value);
        if (homeAccessAvailable) refreshFullStorage(true);
      });
}

void ScanModel::setVolumeReading(const GrowthSample& reading) {
  homeStorage_->setVolumeReading(reading);
}

void ScanModel::refreshFullStorage(bool homeAccessAvailable) {
  fullStorage_.start<std::optional<StorageReport>>(
      [read = readStorage_, homeAccessAvailable](const BMJob::Context&) { return read(homeAccessAvailable); },
      [this](BMJob::Result<std::optional<StorageReport>> result) {
        // A running scan stores its own report when it ends.
        if (result.value && *result.value && !isScanning()) homeStorage_->setStorage(*result.value);
      });
}

// --- Selection of findings ----------------------------------------------------

std::vector<Finding> ScanModel::rankedFindings() const {
  // Ranks a copy; the list itself stays sorted by size.
  return rankFindings(findings(), env_.homeFolder);
}

uint64_t ScanModel::selectedBytes() const {
  return scanFindings_->selectedBytes();
}

void ScanModel::toggleSelection(const Finding& finding) {
  scanFindings_->toggle(finding, homeContext_);
}

BMVerdict ScanModel::verdict(const Finding& finding) const {
  // The same verdict and home context that toggleSelection() checks, so what a row shows and
  // whether it can be ticked agree.
  return displayVerdict(finding, homeContext_);
}

void ScanModel::clearSelection() {
  setSelection({});
}

void ScanModel::planSelectedFindings() {
  // Takes the selected paths from the listed rows, so a selected path without a row is not
  // planned.
  planReclaim(scanFindings_->selectedPaths(), tr("Space Map").toStdString(), BMSection::findings);
}

void ScanModel::returnToBrowsing() {
  // A Put Back in progress keeps its screen; the call is ignored until it ends.
  if (isPuttingBack() || stage() == Stage::browsing) return;
  if (stage() == Stage::planning) {
    // Leaving a plan midway abandons it: its work stops and its job goes.
    stopWork();
  } else if (stage() == Stage::working) {
    // A move cannot be left half done: ask it to stop; its ending shows what
    // moved (with Put Back) or returns to browsing.
    stopJob();
  } else {
    flow_->setStage(Stage::browsing);
  }
}

// --- Storage bar and home summary ---------------------------------------------

std::vector<StorageBarPiece> ScanModel::storageSegments() const {
  StorageBarInputs inputs;
  // Points into the report the storage part holds, so `inputs` must not outlive this call.
  inputs.storage = storage() ? &*storage() : nullptr;
  inputs.hasScanned = hasScanned();
  inputs.wasTruncated = wasTruncated();
  inputs.hasSavedHome = lastHome().has_value();
  // An unknown home size goes in as 0; the flags above tell the bar whether a scan or a saved
  // measurement stands behind it.
  inputs.home = knownHomeFootprintBytes().value_or(0);
  inputs.apps = appsOutsideHomeBytes();
  inputs.systemInHome = env_.systemInHomeBytes ? env_.systemInHomeBytes() : 0;
  // Handed over as a function, which may be empty, unlike the two figures above that are read
  // here.
  inputs.outside = env_.outsideHomeBytes;
  return storageBarPieces(inputs);
}

uint64_t ScanModel::appsOutsideHomeBytes() const {
  return env_.appsOutsideHomeBytes ? env_.appsOutsideHomeBytes() : 0;
}

void ScanModel::noteOutsideHomeChanged() {
  // These figures come from the environment's functions, so the model cannot see them change and
  // has to be told.
  emit outsideHomeChanged();
}

std::string ScanModel::homeSummary() const {
  // A report with zero capacity counts as not measured yet.
  if (!storage() || storage()->totalCapacity == 0) return tr("Measuring this volume…").toStdString();
  const QString volume = QString::fromStdString(volumeName());
  const QString capacity = QString::fromStdString(formatByteCount(storage()->totalCapacity));
  // The age of the measurement is named only while the figures come from an earlier run's saved
  // measurement; after a scan the line is just volume and capacity.
  if (hasScanned() || !lastHome()) return tr("%1 · %2").arg(volume, capacity).toStdString();
  // relativeTimeText() takes whole seconds, so the fraction is cut off.
  const auto seconds = static_cast<int64_t>(std::trunc(lastHome()->measuredAt.secondsSince1970));
  return tr("%1 · %2 · home folder measured %3")
      .arg(volume, capacity, QString::fromStdString(relativeTimeText(seconds, env_.now())))
      .toStdString();
}

}  // namespace bm
