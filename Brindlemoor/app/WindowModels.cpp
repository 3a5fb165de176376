/*
 * Builds and wires the models behind one window, and turns their many signals into a few outcomes.
 * The constructor makes what is needed from the start and connects it; setUp() adds the rest and
 * may run again, since it fills only gaps. Progress signals go through a queued check that
 * compares freshly computed stages with the last ones before telling listeners. Finished scans and
 * Sweeps take a second path, into the growth history, which in turn feeds its volume readings back
 * to the scan model.
 */
#include "app/WindowModels.h"

#include <QPointer>

#include "app/AppContext.h"
#include "app/Seams.h"
#include "app/pages/Plugs.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "cleanup/qt/DefaultCleaningService.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/SystemDataCenter.h"
#include "disk/qt/SystemDataScanSource.h"
#include "jobs/qt/WorkCenter.h"
#include "model/AppState.h"
#include "model/ScanModel.h"
#include "model/ScanModelSystemData.h"
#include "platform/PreferenceStore.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepPipeline.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {

// The paths and services are captured by value, so the factories hold on to them, while the
// context is captured by reference and asked again at each call.
WindowModels::Dependencies WindowModels::Dependencies::live(AppContext& context) {
  const std::shared_ptr<const PathPolicy> paths = context.paths();
  const AppServices services = context.services();
  Dependencies deps;
  deps.makeScan = [paths, services, &context](QObject* parent) {
    ScanModel::Environment env = ScanModel::Environment::live(paths, services);
    useSystemDataOutsideHome(env, context.systemData());
    return new ScanModel(std::make_shared<VaultService>(VaultService::makeDefault(paths, services.trash)),
                         services.journal, {}, std::move(env), parent);
  };
  deps.makeCleaner = [paths, services](AppState& appState, QObject* parent) {
    // The two lambdas ask the AppState each time they are called instead of freezing today's
    // preferences; it is held by reference, so it must outlive the cleaner.
    CleanupPreferences preferences{&appState, [&appState] { return appState.scanPrefs(); },
                                   [&appState] { return appState.cleanPrefs(); }};
    auto* cleaner = new CleanerViewModel(std::move(preferences), defaultCleaningServiceFactory(paths, services.trash),
                                         services.workers);
    // The constructor call above passes no parent, so without this the cleaner would have no
    // QObject owner to delete it.
    cleaner->setParent(parent);
    return cleaner;
  };
  deps.makeApps = [paths, services](QObject* parent) { return makeAppsModel(paths, services, parent); };
  deps.makeWorth = [paths, services](QObject* parent) { return makeWorthALook(paths, services, parent); };
  deps.makeSpaceMap = [paths, &context](QObject* parent) {
    return makeSpaceMapModel(paths, context.reviews(), context.intelligence(), context.workers(), parent);
  };
  deps.assistantReview = [&context]() -> AssistantReviewSeam& { return context.assistantReview(); };
  deps.journal = [&context]() -> ReclaimJournal& { return context.journal(); };
  deps.workCenter = [&context]() -> WorkCenter& { return context.workCenter(); };
  deps.growth = [&context]() -> GrowthHistory& { return context.growth(); };
  deps.systemData = [&context]() -> SystemDataCenter& { return context.systemData(); };
  deps.intelligence = [&context]() -> IntelligenceCenter& { return context.intelligence(); };
  deps.companion = [&context]() -> CompanionCenter& { return context.companion(); };
  deps.notifier = [&context]() -> CompanionNotifier& { return context.notifier(); };
  deps.preferences = [&context]() -> PreferenceStore& { return context.preferences(); };
  deps.workers = [&context]() -> WorkerPool& { return context.workers(); };
  deps.files = [&context]() -> FileManager& { return context.files(); };
  deps.trash = [&context]() -> Trash& { return context.trash(); };
  deps.now = context.clock();
  return deps;
}

// deps_ is declared before the models, so it is already filled when their initialisers call its
// factories; the parameter has been moved from by then. Of the factories used here only
// makeSpaceMap may be empty.
WindowModels::WindowModels(AppState& appState, Dependencies dependencies, QObject* parent)
    : QObject(parent),
      appState_(appState),
      deps_(std::move(dependencies)),
      scan_(deps_.makeScan(this)),
      pipeline_(new SweepPipeline([this] { return now(); }, this)),
      worth_(deps_.makeWorth(this)),
      spaceMap_(deps_.makeSpaceMap ? deps_.makeSpaceMap(this) : nullptr),
      systemDataSource_(new SystemDataScanSource(this)) {
  followScanModel(*scan_, *systemDataSource_);
  // An empty std::function throws when called, hence the test; growth, assistantReview and
  // intelligence are called below without one and must be set.
  if (deps_.systemData) followOutsideHome(*scan_, deps_.systemData());
  followFreeSpace();
  // Read before connecting, so a scan the model already has is not recorded again: only a later
  // change from false to true takes a snapshot.
  hasScanned_ = scan_->hasScanned();
  connect(scan_, &ScanModel::hasScannedChanged, this, [this] {
    const bool old = hasScanned_;
    hasScanned_ = scan_->hasScanned();
    if (!old && hasScanned_) recordScanSnapshot();
  });
  for (auto changed : {&ScanModel::isScanningChanged, &ScanModel::elapsedChanged, &ScanModel::scannedCountChanged})
    connect(scan_, changed, this, &WindowModels::scheduleStagesCheck);
  for (auto changed : {&SweepPipeline::startedAtChanged, &SweepPipeline::fullRequestedChanged,
                       &SweepPipeline::aiRequestedChanged, &SweepPipeline::stoppedChanged})
    connect(pipeline_, changed, this, &WindowModels::scheduleStagesCheck);
  connect(worth_, &WorthALookSeam::changed, this, &WindowModels::scheduleStagesCheck);
  connect(&assistantReview(), &AssistantReviewSeam::changed, this, &WindowModels::scheduleStagesCheck);
  connect(&assistantReview(), &AssistantReviewSeam::modeRevisionChanged, this, &WindowModels::scheduleStagesCheck);
  connect(&intelligence(), &IntelligenceCenter::providerChanged, this, &WindowModels::scheduleStagesCheck);
  // The baseline for checkStages(): the first check emits only if something has moved since.
  // sweep_ is still null at this point.
  lastStages_ = stages();
}

// The id stays 0 until followSweep() registers the observer. deps_ is still alive in the
// destructor body, so the journal can be reached through it.
WindowModels::~WindowModels() {
  if (journalObserver_) journal().removeObserver(journalObserver_);
}

// Each part has its own test, so a repeated call replaces nothing that exists, and modelsChanged()
// goes out once, after the parts are in place.
void WindowModels::setUp() {
  bool changed = false;
  if (!cleaner_) {
    cleaner_ = deps_.makeCleaner(appState_, this);
    changed = true;
  }
  if (!sweep_) {
    sweep_ = companion().ensureSweep(DistributionMode::direct);
    if (sweep_) followSweep();
    changed = true;
  }
  // A measurement the cleaner already has is kept; the Sweep's is used only when both its result
  // and its time exist, as both are dereferenced.
  if (cleaner_ && sweep_ && !cleaner_->measuredAt() && sweep_->catalogResult() && sweep_->catalogMeasuredAt())
    cleaner_->applyCatalogResult(*sweep_->catalogResult(), *sweep_->catalogMeasuredAt());
  if (spaceMap_ && !spaceMap_->hasGrowth()) spaceMap_->setGrowth(&growth());
  if (!uninstall_ && deps_.makeApps) {
    uninstall_ = deps_.makeApps(this);
    changed = changed || uninstall_;
  }
  if (!scan_->storage()) scan_->refreshStorage(true);
  if (changed) emit modelsChanged();
  scheduleStagesCheck();
}

void WindowModels::followFreeSpace() {
  // Today's ring and bar show the one current reading, as the tray does.
  GrowthHistory& history = growth();
  auto show = [this, &history] {
    if (history.current()) scan_->setVolumeReading(*history.current());
  };
  // The signal reports only later changes, so show() also runs once directly for a reading already
  // there. With scan_ as the context object, the connection ends when the scan model goes.
  connect(&history, &GrowthHistory::currentChanged, scan_, show);
  show();
  // A move from the map read the volume for its result: the tray and the
  // sidebar take the same news at once rather than at the next look.
  connect(scan_, &ScanModel::stageChanged, &history, [this, &history] {
    if (scan_->stage() == ScanStage::result) history.takeReading();
  });
}

// Runs once, when sweep_ first becomes non-null; a second call would double the connections and
// lose the first observer's id.
void WindowModels::followSweep() {
  for (auto changed : {&SweepModel::stageChanged, &SweepModel::fractionChanged, &SweepModel::finishedKindsChanged,
                       &SweepModel::moduleFractionsChanged})
    connect(sweep_, changed, this, &WindowModels::scheduleStagesCheck);
  // The stage too: the last kind may finish before the stage turns to
  // results.
  for (auto changed : {&SweepModel::sweptAtChanged, &SweepModel::finishedKindsChanged, &SweepModel::stageChanged})
    connect(sweep_, changed, this, &WindowModels::recordSweepSnapshot);
  // A Put Back from Activity takes out of the Trash what the Sweep moved: the
  // Trash tile measured after the reclaim is stale again.
  journalObserver_ = followJournalOnMainThread(journal(), this, [](WindowModels& models) {
    if (models.sweep_) models.sweep_->remeasureTrash();
  });
}

void WindowModels::recordScanSnapshot() {
  // An incomplete scan would read as shrinking folders.
  if (scan_->wasTruncated()) return;
  growth().recordScanFolders(scan_->spaceTree().get(), scan_->findings(), scan_->homeContext().home, now());
}

void WindowModels::recordSweepSnapshot() {
  // Several signals of one Sweep land in one snapshot: the history replaces
  // a snapshot of the same source taken minutes before.
  if (!sweep_ || sweep_->stage() != SweepStage::results || sweep_->tiles().empty()) return;
  // The Sweep's own time dates the snapshot, so a later signal of the same Sweep does not shift
  // it; the clock serves only when there is none.
  growth().recordSweepFolders(*scan_->homeContext().paths, sweep_->tiles(), sweep_->sweptAt().value_or(now()));
}

BMSweepStages WindowModels::stages() const {
  SweepPipelineReadings readings;
  readings.isScanning = scan_->isScanning();
  readings.scanFraction = scan_->scanFraction();
  readings.worthALookRunning = worth_->isRunning();
  const AssistantReviewSeam& review = assistantReview();
  readings.assistantChosen = intelligence().provider().has_value();
  // Without a mode the reading keeps its default, and a mode other than automatic counts as on
  // request.
  if (std::optional<AssistantReviewSeam::Mode> mode = review.mode())
    readings.reviewMode = *mode == AssistantReviewSeam::Mode::automatic ? SweepPipelineReadings::ReviewMode::automatic
                                                                        : SweepPipelineReadings::ReviewMode::onRequest;
  readings.isAutomaticRunning = review.isAutomaticRunning();
  readings.automaticTotal = review.automaticTotal();
  readings.automaticDone = review.automaticDone();
  readings.automaticFinishedAt = review.automaticFinishedAt();
  return pipeline_->currentPhase(sweep_, readings);
}

void WindowModels::scheduleStagesCheck() {
  stagesCheckLater_.request();
}

void WindowModels::checkStages() {
  BMSweepStages now = stages();
  if (now == lastStages_) return;
  // Stored before the signal, so a slot that leads to another check compares with the new stages.
  lastStages_ = now;
  emit stagesChanged();
}

}  // namespace bm
