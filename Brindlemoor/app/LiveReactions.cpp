/*
 * Turns change signals from the window's models into calls on the reactions, and carries out what
 * the reactions ask for in return. A watcher keeps the last value it saw and compares it with the
 * model's current one, so a signal that repeats a value causes no reaction. The Sweep and apps
 * models may be absent at first, so they are hooked up at construction if present and looked for
 * again when the models change. The journal's observer only requests a queued look, which then
 * compares counts of restored items. The remaining methods pass questions and commands on to the
 * models, the pipeline and the window state.
 */
#include "app/LiveReactions.h"

#include <QPointer>
#include <utility>

#include "app/WindowModels.h"
#include "app/WindowState.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "companion/qt/CompanionCenter.h"
#include "disk/qt/GrowthHistory.h"
#include "model/ScanModel.h"
#include "sweep/qt/SweepModel.h"
#include "sweep/qt/SweepPipeline.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"

namespace bm {

// The scan, review and section values are read here, before anything is connected, so the state
// the window starts with is not reported as a change. The Sweep stage, catalog date and apps total
// start empty instead, so a model that already exists is reported from watchSweep or watchApps.
LiveReactions::LiveReactions(WindowModels& models, WindowState& state, QObject* parent)
    : QObject(parent),
      models_(models),
      state_(state),
      reactions_(*this),
      isScanning_(models.scan().isScanning()),
      modeRevision_(models.assistantReview().modeRevision()),
      scanStage_(models.scan().stage()),
      section_(state.section()) {
  applicationsSave_.setSingleShot(true);
  applicationsSave_.setInterval(1000);
  connect(&applicationsSave_, &QTimer::timeout, this, &LiveReactions::saveApplicationsBytes);

  ScanModel& scan = models_.scan();
  connect(&scan, &ScanModel::isScanningChanged, this, [this] {
    const bool old = isScanning_;
    // Stored before the reaction runs, so a signal raised from inside the reaction is compared
    // with the new value. The other watchers keep the same order.
    isScanning_ = models_.scan().isScanning();
    if (old != isScanning_) reactions_.scanningChanged(old, isScanning_);
  });
  connect(&models_.assistantReview(), &AssistantReviewSeam::modeRevisionChanged, this, [this] {
    const int64_t now = models_.assistantReview().modeRevision();
    if (now == modeRevision_) return;
    modeRevision_ = now;
    reactions_.reviewModeChanged();
  });
  connect(&scan, &ScanModel::stageChanged, this, [this] {
    const ScanStage now = models_.scan().stage();
    if (now == scanStage_) return;
    scanStage_ = now;
    reactions_.scanStageChanged(now);
  });
  connect(&state_, &WindowState::sectionChanged, this, [this] {
    const BMSection now = state_.section();
    if (now == section_) return;
    section_ = now;
    reactions_.sectionChanged(now);
  });
  // May come many times for the same models; both watch methods return early for an object they
  // already follow, so no connection is doubled.
  connect(&models_, &WindowModels::modelsChanged, this, [this] {
    watchSweep();
    watchApps();
  });
  watchSweep();
  watchApps();
  // The companion empties the Trash on its own too.
  companionEmptyingTrash_ = models_.companion().isEmptyingTrash();
  connect(&models_.companion(), &CompanionCenter::emptyingTrashChanged, this, [this] {
    const bool now = models_.companion().isEmptyingTrash();
    // Only the step from true to false counts as emptied: false to true is merely remembered, and
    // false to false does nothing.
    const bool ended = companionEmptyingTrash_ && !now;
    companionEmptyingTrash_ = now;
    if (ended) reactions_.trashEmptied();
  });
  // The journal tells on the thread that wrote it.
  itemsBack_ = itemsBackIn(models_.journal().entries());
  // The count above is the baseline, taken before observing starts, so items already put back are
  // not taken for news.
  journalObserver_ = followJournalOnMainThread(
      models_.journal(), this, [](LiveReactions& reactions) { reactions.journalCheckLater_.request(); });
}

// Uses the journal through models_, so this object must be destroyed while the models are still
// alive.
LiveReactions::~LiveReactions() {
  if (journalObserver_) models_.journal().removeObserver(*journalObserver_);
}

void LiveReactions::journalChanged() {
  const std::vector<JournalEntry> entries = models_.journal().entries();
  // Suggestions a move took are offered again once it is all back.
  models_.assistantReview().offerAgainWhatCameBack(entries);
  // Stores the new counts before any reaction runs and keeps the old ones for comparison. From 3
  // back in all and 1 of apps to 5 and 1, only movesCameBack runs; from 3 and 1 to 4 and 2, both
  // run, apps first. A count that falls reports nothing but becomes the new baseline.
  const ItemsBack was = std::exchange(itemsBack_, itemsBackIn(entries));
  if (itemsBack_.apps > was.apps) reactions_.appsCameBack();
  if (itemsBack_.all > was.all) reactions_.movesCameBack();
}

// Counts items and not entries: an uninstall of five items with two restored adds 2 to both
// numbers, while a move of another kind adds 2 to all alone.
LiveReactions::ItemsBack LiveReactions::itemsBackIn(const std::vector<JournalEntry>& entries) {
  ItemsBack back;
  for (const JournalEntry& entry : entries) {
    const bool apps = entry.kind == JournalEntry::Kind::uninstall || entry.kind == JournalEntry::Kind::leftovers;
    for (const TrashedItem& item : entry.items)
      if (item.restored) {
        ++back.all;
        if (apps) ++back.apps;
      }
  }
  return back;
}

void LiveReactions::watchSweep() {
  SweepModel* sweep = models_.sweep();
  if (!sweep || sweep == watchedSweep_) return;
  watchedSweep_ = sweep;
  connect(sweep, &SweepModel::stageChanged, this, &LiveReactions::sweepStageMayHaveChanged);
  connect(sweep, &SweepModel::catalogMeasuredAtChanged, this, &LiveReactions::catalogDateMayHaveChanged);
  // Whatever the Trash held, journalled or not, is gone once it is emptied.
  emptyingTrash_ = sweep->isEmptyingTrash();
  // Asks the current Sweep model and not the one that signalled; having none counts as not
  // emptying.
  connect(sweep, &SweepModel::isEmptyingTrashChanged, this, [this] {
    const bool now = models_.sweep() && models_.sweep()->isEmptyingTrash();
    const bool ended = emptyingTrash_ && !now;
    emptyingTrash_ = now;
    if (ended) reactions_.trashEmptied();
  });
  // The signals tell only of later changes, so the values the model arrives with are checked by
  // hand. On the first watch the stage reaction gets an empty old value and the model's stage as
  // the new one.
  sweepStageMayHaveChanged();
  catalogDateMayHaveChanged();
}

void LiveReactions::watchApps() {
  AppsSeam* apps = models_.uninstall();
  if (!apps || apps == watchedApps_) return;
  watchedApps_ = apps;
  connect(apps, &AppsSeam::changed, this, &LiveReactions::appsTotalMayHaveChanged);
  appsTotalMayHaveChanged();
}

// An empty value stands for having no Sweep model, so its arrival counts as a change even though
// no stage signal was sent.
void LiveReactions::sweepStageMayHaveChanged() {
  std::optional<SweepStage> now;
  if (models_.sweep()) now = models_.sweep()->stage();
  if (now == sweepStage_) return;
  const std::optional<SweepStage> old = sweepStage_;
  sweepStage_ = now;
  reactions_.sweepStageChanged(old, now);
}

void LiveReactions::catalogDateMayHaveChanged() {
  std::optional<Date> now;
  if (models_.sweep()) now = models_.sweep()->catalogMeasuredAt();
  if (now == catalogMeasuredAt_) return;
  catalogMeasuredAt_ = now;
  reactions_.catalogMeasured(now);
}

void LiveReactions::appsTotalMayHaveChanged() {
  std::optional<uint64_t> now;
  if (models_.uninstall()) now = models_.uninstall()->totalAppSize();
  if (now == appsTotal_) return;
  appsTotal_ = now;
  reactions_.appsSizeChanged(now);
}

bool LiveReactions::isScanning() const {
  return models_.scan().isScanning();
}

bool LiveReactions::selectionIsEmpty() const {
  return models_.scan().selection().empty();
}

ScanStage LiveReactions::scanStage() const {
  return models_.scan().stage();
}

bool LiveReactions::hasSpaceTree() const {
  return models_.scan().spaceTree() != nullptr;
}

void LiveReactions::startHomeScan(double budgetSeconds) {
  models_.scan().startScan(DistributionMode::direct, true, budgetSeconds);
}

void LiveReactions::refreshStorage() {
  models_.scan().refreshStorage(true);
  // What the Sweep freed reaches every free-space figure, not Today's alone.
  models_.growth().takeReading();
}

// A running timer is not restarted, so a steady stream of sizes cannot put the save off. If 10, 12
// and 15 arrive within one second, only 15 is saved, one second after the 10.
void LiveReactions::recordApplicationsBytes(uint64_t bytes) {
  pendingApplicationsBytes_ = bytes;
  if (!applicationsSave_.isActive()) applicationsSave_.start();
}

void LiveReactions::saveApplicationsBytes() {
  if (!pendingApplicationsBytes_) return;
  // The scan model's setter saves the home measurement (the write itself
  // happens on the preference file's writer thread).
  models_.scan().setApplicationsBytes(*pendingApplicationsBytes_);
  pendingApplicationsBytes_.reset();
}

bool LiveReactions::fullRequested() const {
  return models_.pipeline().fullRequested();
}

bool LiveReactions::aiRequested() const {
  return models_.pipeline().aiRequested();
}

bool LiveReactions::stopped() const {
  return models_.pipeline().stopped();
}

void LiveReactions::beginPipeline() {
  models_.pipeline().begin();
}

void LiveReactions::setFullRequested() {
  models_.pipeline().setFullRequested(true);
}

void LiveReactions::setAiRequested() {
  models_.pipeline().setAiRequested(true);
}

void LiveReactions::startWorthALook() {
  models_.worth().start();
}

std::optional<AppStep> LiveReactions::cleanerStep() const {
  if (!models_.cleaner()) return std::nullopt;
  return models_.cleaner()->step();
}

void LiveReactions::rescanCleaner() {
  if (models_.cleaner()) models_.cleaner()->startScan();
}

// Needs the Sweep model, a catalog result in it and a cleaner; if one of them is absent the result
// is not applied.
void LiveReactions::applySweepCatalogResult(Date measuredAt) {
  SweepModel* sweep = models_.sweep();
  if (!sweep || !sweep->catalogResult() || !models_.cleaner()) return;
  models_.cleaner()->applyCatalogResult(*sweep->catalogResult(), measuredAt);
}

bool LiveReactions::hasApps() const {
  return models_.uninstall() != nullptr;
}

// False both without an apps model and with one that has not begun to scan; hasApps tells the two
// apart.
bool LiveReactions::appsScanningOrScanned() const {
  AppsSeam* apps = models_.uninstall();
  return apps && (apps->isScanning() || apps->hasScanned());
}

void LiveReactions::scanApps() {
  if (models_.uninstall()) models_.uninstall()->scanApps();
}

void LiveReactions::followEmptiedTrash() {
  models_.scan().followEmptiedTrash();
}

bool LiveReactions::assistantChosen() const {
  return models_.intelligence().provider().has_value();
}

std::optional<AssistantReviewSeam::Mode> LiveReactions::reviewMode() const {
  return models_.assistantReview().mode();
}

void LiveReactions::reviewBigFolders() {
  models_.assistantReview().reviewBigFoldersAfterScan(models_.scan().spaceTree());
}

void LiveReactions::clearAutomaticProgress() {
  models_.assistantReview().clearAutomaticProgress();
}

void LiveReactions::dropMovedPaths() {
  models_.assistantReview().dropMovedPaths(models_.scan().lastMovedPaths());
}

// If the state signals a change, it comes back through the section watcher and is reported like a
// section the user chose.
void LiveReactions::setSection(BMSection section) {
  state_.setSection(section);
}

void LiveReactions::setShowSystemData(bool show) {
  state_.setShowSystemData(show);
}

void LiveReactions::setCleanupShowsCatalog(bool show) {
  state_.setCleanupShowsCatalog(show);
}

}  // namespace bm
