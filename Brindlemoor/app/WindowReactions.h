#pragma once

#include <cstdint>
#include <optional>

#include "app/Seams.h"
#include "base/BMSection.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "model/ScanModelTypes.h"
#include "platform/Date.h"
#include "sweep/SweepStage.h"

namespace bm {

// What the window's reactions read and do; the live one works on the
// window's models, tests record.
class ReactionWorld {
 public:
  virtual ~ReactionWorld() = default;

  // The home scan.
  virtual bool isScanning() const = 0;
  virtual bool selectionIsEmpty() const = 0;
  virtual ScanStage scanStage() const = 0;
  virtual bool hasSpaceTree() const = 0;
  virtual void startHomeScan(double budgetSeconds) = 0;
  virtual void refreshStorage() = 0;
  // Sets the Applications size (observers hear only of a change) and saves
  // the home measurement, at most once a second.
  virtual void recordApplicationsBytes(uint64_t bytes) = 0;

  // The pipeline of the Sweep's stages.
  virtual bool fullRequested() const = 0;
  virtual bool aiRequested() const = 0;
  virtual bool stopped() const = 0;
  virtual void beginPipeline() = 0;
  virtual void setFullRequested() = 0;
  virtual void setAiRequested() = 0;

  // Worth a look, the caches page, the apps model.
  virtual void startWorthALook() = 0;
  virtual std::optional<AppStep> cleanerStep() const = 0;  // nothing: no cleaner
  virtual void rescanCleaner() = 0;
  virtual void applySweepCatalogResult(Date measuredAt) = 0;  // when the Sweep has one and a cleaner exists
  virtual bool hasApps() const = 0;
  virtual bool appsScanningOrScanned() const = 0;
  virtual void scanApps() = 0;
  virtual void followEmptiedTrash() = 0;  // the map and the list drop what the Trash lost

  // The assistant.
  virtual bool assistantChosen() const = 0;
  virtual std::optional<AssistantReviewSeam::Mode> reviewMode() const = 0;
  virtual void reviewBigFolders() = 0;  // over the scan's space tree
  virtual void clearAutomaticProgress() = 0;
  virtual void dropMovedPaths() = 0;  // the scan's last moved paths

  // The window.
  virtual void setSection(BMSection section) = 0;
  virtual void setShowSystemData(bool show) = 0;
  virtual void setCleanupShowsCatalog(bool show) = 0;
};

// The main window's reactions to changes of its models: they run the later
// stages of a Sweep, keep the caches page's measurement and the assistant's
// suggestions current, record the apps' size and turn the two request
// sections into a page plus a flag. Each is called with the old and the new
// value of what it watches, never for the initial value.
class WindowReactions {
 public:
  static constexpr double fullScanBudget = 300;

  explicit WindowReactions(ReactionWorld& world) : world_(world) {}

  void sweepStageChanged(std::optional<SweepStage> old, std::optional<SweepStage> now);
  void scanningChanged(bool old, bool now);
  void reviewModeChanged();
  void catalogMeasured(std::optional<Date> now);
  void scanStageChanged(ScanStage now);
  void sectionChanged(BMSection now);
  void appsSizeChanged(std::optional<uint64_t> now);
  // What an uninstall or a leftovers move took came back out of the Trash
  // (from any page): the apps list read before no longer holds.
  void appsCameBack();
  // Something a move took came back out of the Trash (a Sweep, caches, any
  // page's Put Back): the caches page measured before no longer holds.
  void movesCameBack();
  // Emptying the Trash ended: an app the list saw in the Trash may be gone
  // for good.
  void trashEmptied();

  void startFullScanStage();
  void startAssistantStage();

  // A full scan was asked for while the scan model was busy with a reclaim;
  // it starts when the model is back to browsing.
  bool fullScanWaiting() const { return fullScanWaiting_; }

 private:
  void startHomeScanIfFree();

  ReactionWorld& world_;
  bool fullScanWaiting_ = false;
};

}  // namespace bm
