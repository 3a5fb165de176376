#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "platform/Date.h"
#include "platform/qt/QueuedOnce.h"
#include "sweep/BMSweepStages.h"

namespace bm {

class AppContext;
class AppState;
class AppsSeam;
class AssistantReviewSeam;
class CleanerViewModel;
class CompanionCenter;
class CompanionNotifier;
class GrowthHistory;
class IntelligenceCenter;
class PreferenceStore;
class ReclaimJournal;
class ScanModel;
class SpaceMapSeam;
class SweepModel;
class SweepPipeline;
class SystemDataCenter;
class SystemDataScanSource;
class WorkCenter;
class FileManager;
class Trash;
class WorkerPool;
class WorthALookSeam;

// The models of one main window, the one object a page, the sidebar and the
// reactions reach them through. The scan model, the pipeline, Worth a look
// and the space map belong to the window; setUp() adds the cleaner and apps
// models and takes the companion's shared Sweep. The app's centres are
// reached here too, so tests can hand in their own. Finished home
// scans and Sweeps leave their folder sizes in the growth history.
class WindowModels : public QObject {
  Q_OBJECT

 public:
  struct Dependencies {
    std::function<ScanModel*(QObject* parent)> makeScan;
    std::function<CleanerViewModel*(AppState&, QObject* parent)> makeCleaner;
    std::function<AppsSeam*(QObject* parent)> makeApps;
    std::function<WorthALookSeam*(QObject* parent)> makeWorth;
    std::function<SpaceMapSeam*(QObject* parent)> makeSpaceMap;
    std::function<AssistantReviewSeam&()> assistantReview;
    std::function<ReclaimJournal&()> journal;
    std::function<WorkCenter&()> workCenter;
    std::function<GrowthHistory&()> growth;
    std::function<SystemDataCenter&()> systemData;
    std::function<IntelligenceCenter&()> intelligence;
    std::function<CompanionCenter&()> companion;
    std::function<CompanionNotifier&()> notifier;
    std::function<PreferenceStore&()> preferences;
    std::function<WorkerPool&()> workers;
    std::function<FileManager&()> files;
    std::function<Trash&()> trash;
    // The clock the pages and the Sweep's stages read.
    std::function<Date()> now;

    // The app's models, the screens' plugs included, over the centres of
    // `context` (which outlives the window).
    static Dependencies live(AppContext& context);
  };

  WindowModels(AppState& appState, Dependencies dependencies, QObject* parent = nullptr);
  ~WindowModels() override;

  AppState& appState() const { return appState_; }
  ScanModel& scan() const { return *scan_; }
  SweepPipeline& pipeline() const { return *pipeline_; }
  WorthALookSeam& worth() const { return *worth_; }
  SpaceMapSeam* spaceMap() const { return spaceMap_; }
  SystemDataScanSource& systemDataSource() const { return *systemDataSource_; }
  // Present once setUp() has run (apps: once its screen is plugged in).
  SweepModel* sweep() const { return sweep_; }
  CleanerViewModel* cleaner() const { return cleaner_; }
  AppsSeam* uninstall() const { return uninstall_; }

  AssistantReviewSeam& assistantReview() const { return deps_.assistantReview(); }
  ReclaimJournal& journal() const { return deps_.journal(); }
  WorkCenter& workCenter() const { return deps_.workCenter(); }
  GrowthHistory& growth() const { return deps_.growth(); }
  SystemDataCenter& systemData() const { return deps_.systemData(); }
  IntelligenceCenter& intelligence() const { return deps_.intelligence(); }
  CompanionCenter& companion() const { return deps_.companion(); }
  CompanionNotifier& notifier() const { return deps_.notifier(); }
  PreferenceStore& preferences() const { return deps_.preferences(); }
  WorkerPool& workers() const { return deps_.workers(); }
  FileManager& files() const { return deps_.files(); }
  Trash& trash() const { return deps_.trash(); }
  Date now() const { return deps_.now ? deps_.now() : Date::now(); }

  // Fills in only what is missing: the cleaner, the shared Sweep (with its
  // last catalogue measurement handed to the cleaner), the space map's
  // growth source, the apps model, and a storage report when there is none.
  void setUp();

  // The three Sweep stages, worked out now.
  BMSweepStages stages() const;

 signals:
  // sweep, cleaner or uninstall appeared.
  void modelsChanged();
  // The stages differ from the last ones told; at most once per event-loop turn.
  void stagesChanged();

 private:
  void followSweep();
  void followFreeSpace();
  // Folder sizes for the growth history after a complete home scan and
  // after a Sweep with results.
  void recordScanSnapshot();
  void recordSweepSnapshot();
  void scheduleStagesCheck();
  void checkStages();

  AppState& appState_;
  Dependencies deps_;
  ScanModel* scan_;
  SweepPipeline* pipeline_;
  WorthALookSeam* worth_;
  SpaceMapSeam* spaceMap_;
  SystemDataScanSource* systemDataSource_;
  SweepModel* sweep_ = nullptr;
  uint64_t journalObserver_ = 0;
  CleanerViewModel* cleaner_ = nullptr;
  AppsSeam* uninstall_ = nullptr;
  bool hasScanned_ = false;
  BMSweepStages lastStages_;
  QueuedOnce stagesCheckLater_{this, [this] { checkStages(); }};
};

}  // namespace bm
