/*
 * Carries one Sweep through its later stages by reacting to changes, not by waiting. Results start
 * Worth a look, the home scan and the apps scan; the end of the home scan can then start the
 * assistant's review. What has been requested or stopped is kept in the ReactionWorld, and the
 * only state here is whether a home scan waits.
 */
#include "app/WindowReactions.h"

namespace bm {

void WindowReactions::sweepStageChanged(std::optional<SweepStage> old, std::optional<SweepStage> now) {
  if (now == SweepStage::sweeping && old != SweepStage::sweeping) {
    world_.beginPipeline();
    fullScanWaiting_ = false;
    return;
  }
  if (now == SweepStage::results && old == SweepStage::sweeping) {
    if (world_.stopped()) return;
    world_.setFullRequested();
    world_.startWorthALook();
    startFullScanStage();
    return;
  }
  if (now == SweepStage::done) {
    world_.refreshStorage();
    if (!world_.isScanning()) startFullScanStage();
    if (world_.cleanerStep() == AppStep::scanned) world_.rescanCleaner();
  }
}

void WindowReactions::startHomeScanIfFree() {
  if (world_.isScanning()) return;
  // Starting a scan ends whatever the scan model is doing: a reclaim being
  // planned, confirmed or shown waits for it to be back to browsing.
  if (world_.scanStage() != ScanStage::browsing) {
    fullScanWaiting_ = true;
    return;
  }
  fullScanWaiting_ = false;
  // With something selected no scan starts, and none is left waiting either.
  if (world_.selectionIsEmpty()) world_.startHomeScan(fullScanBudget);
}

void WindowReactions::startFullScanStage() {
  startHomeScanIfFree();
  if (world_.hasApps() && !world_.appsScanningOrScanned()) world_.scanApps();
}

void WindowReactions::scanningChanged(bool old, bool now) {
  if (old && !now) startAssistantStage();
}

void WindowReactions::startAssistantStage() {
  if (!world_.fullRequested() || world_.aiRequested() || world_.stopped()) return;
  if (!world_.assistantChosen() || world_.reviewMode() != AssistantReviewSeam::Mode::automatic) return;
  // Marked before the work starts, so that a later end of scan or change of review mode stops at
  // the first test instead of asking for a second review.
  world_.setAiRequested();
  if (world_.hasSpaceTree())
    world_.reviewBigFolders();
  else
    world_.clearAutomaticProgress();
}

void WindowReactions::reviewModeChanged() {
  if (world_.fullRequested() && !world_.isScanning()) startAssistantStage();
}

void WindowReactions::catalogMeasured(std::optional<Date> now) {
  if (now) world_.applySweepCatalogResult(*now);
}

void WindowReactions::scanStageChanged(ScanStage now) {
  if (now == ScanStage::result) world_.dropMovedPaths();
  if (now == ScanStage::browsing && fullScanWaiting_) {
    // Cleared even when the pipeline was stopped, so a dropped scan does not start at some later
    // return to browsing. Only the home scan waits: startFullScanStage() has already dealt with
    // the apps.
    fullScanWaiting_ = false;
    if (!world_.stopped()) startHomeScanIfFree();
  }
}

void WindowReactions::sectionChanged(BMSection now) {
  if (now == BMSection::overview) {
    world_.setSection(BMSection::today);
    world_.setShowSystemData(true);
  } else if (now == BMSection::caches) {
    world_.setSection(BMSection::cleanup);
    world_.setCleanupShowsCatalog(true);
  }
}

void WindowReactions::appsCameBack() {
  if (world_.hasApps() && world_.appsScanningOrScanned()) world_.scanApps();
}

void WindowReactions::movesCameBack() {
  if (world_.cleanerStep() == AppStep::scanned) world_.rescanCleaner();
}

void WindowReactions::trashEmptied() {
  world_.followEmptiedTrash();
  if (world_.hasApps() && world_.appsScanningOrScanned()) world_.scanApps();
}

void WindowReactions::appsSizeChanged(std::optional<uint64_t> now) {
  // Zero is treated like no value, so it does not overwrite a recorded size.
  if (!now || *now == 0) return;
  world_.recordApplicationsBytes(*now);
}

}  // namespace bm
