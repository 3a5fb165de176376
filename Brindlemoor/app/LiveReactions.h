#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/WindowReactions.h"
#include "platform/qt/QueuedOnce.h"

namespace bm {

class WindowModels;
class WindowState;
struct JournalEntry;

// Runs the window's reactions on its real models: watches each value the
// reactions name, remembers the last one seen, and calls the reaction with
// the old and the new value when it changes.
class LiveReactions : public QObject, public ReactionWorld {
  Q_OBJECT
 public:
  LiveReactions(WindowModels& models, WindowState& state, QObject* parent = nullptr);
  ~LiveReactions() override;

  WindowReactions& reactions() { return reactions_; }

  // ReactionWorld
  bool isScanning() const override;
  bool selectionIsEmpty() const override;
  ScanStage scanStage() const override;
  bool hasSpaceTree() const override;
  void startHomeScan(double budgetSeconds) override;
  void refreshStorage() override;
  void recordApplicationsBytes(uint64_t bytes) override;
  bool fullRequested() const override;
  bool aiRequested() const override;
  bool stopped() const override;
  void beginPipeline() override;
  void setFullRequested() override;
  void setAiRequested() override;
  void startWorthALook() override;
  std::optional<AppStep> cleanerStep() const override;
  void rescanCleaner() override;
  void applySweepCatalogResult(Date measuredAt) override;
  bool hasApps() const override;
  bool appsScanningOrScanned() const override;
  void scanApps() override;
  void followEmptiedTrash() override;
  bool assistantChosen() const override;
  std::optional<AssistantReviewSeam::Mode> reviewMode() const override;
  void reviewBigFolders() override;
  void clearAutomaticProgress() override;
  void dropMovedPaths() override;
  void setSection(BMSection section) override;
  void setShowSystemData(bool show) override;
  void setCleanupShowsCatalog(bool show) override;

 private:
  void watchSweep();
  void watchApps();
  void sweepStageMayHaveChanged();
  void catalogDateMayHaveChanged();
  void appsTotalMayHaveChanged();
  void saveApplicationsBytes();
  // Something was moved, put back or emptied.
  void journalChanged();

  WindowModels& models_;
  WindowState& state_;
  WindowReactions reactions_;
  std::optional<SweepStage> sweepStage_;
  bool isScanning_;
  int64_t modeRevision_;
  std::optional<Date> catalogMeasuredAt_;
  ScanStage scanStage_;
  BMSection section_;
  std::optional<uint64_t> appsTotal_;
  // The apps' size waits here for the next save (at most one a second).
  std::optional<uint64_t> pendingApplicationsBytes_;
  QTimer applicationsSave_;
  QObject* watchedSweep_ = nullptr;
  QObject* watchedApps_ = nullptr;
  // Items put back so far, in the journal: of every move, and of uninstall
  // and leftovers moves.
  struct ItemsBack {
    int64_t all = 0;
    int64_t apps = 0;
  };
  static ItemsBack itemsBackIn(const std::vector<JournalEntry>& entries);
  ItemsBack itemsBack_;
  bool emptyingTrash_ = false;
  bool companionEmptyingTrash_ = false;
  QueuedOnce journalCheckLater_{this, [this] { journalChanged(); }};  // one look per event-loop turn
  std::optional<uint64_t> journalObserver_;
};

}  // namespace bm
