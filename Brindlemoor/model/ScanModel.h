#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "base/BMSection.h"
#include "base/ProgressEvent.h"
#include "base/Uuid.h"
#include "cleanup/CleanMode.h"
#include "disk/StorageReport.h"
#include "jobs/qt/BMJob.h"
#include "model/HomeMeasurement.h"
#include "model/HomeStorage.h"
#include "model/PageNotice.h"
#include "model/ReclaimFlow.h"
#include "model/ReclaimResult.h"
#include "model/ScanFindings.h"
#include "model/ScanModelTypes.h"
#include "model/ScanSession.h"
#include "model/ScanSpaceTree.h"
#include "model/StorageBar.h"
#include "platform/Date.h"
#include "scan/Finding.h"
#include "scan/SpaceScanService.h"
#include "scan/SpaceTree.h"
#include "scan/Verdicts.h"
#include "vault/JournalEntry.h"
#include "vault/MeasuredWalk.h"
#include "vault/VaultMeter.h"
#include "vault/VaultPlanItem.h"

namespace bm {

struct AppServices;
class PathPolicy;

class PreferenceStore;
class ReclaimJournal;
class Trash;
class VaultService;
class WorkCenter;
class WorkerPool;
struct PutBackSummary;
struct VaultMoveProgress;
struct VaultMoveResult;

// The observable model behind the findings page, the space map, the storage
// bar and the reclaim screens: the last home scan (findings, home sizes, the
// space tree), the progress of a running scan, the user's selection, the
// reclaim flow (vault planning, confirmation, the checked move, the result,
// Put Back), the storage report and the last home measurement.
//
// Each job is a part of its own (ScanSession, ScanFindings, HomeStorage,
// ScanSpaceTree, ReclaimFlow, ReclaimResult) whose properties this model
// shows under the same names and signals.
//
// Lives on the main thread; every property changes there and notifies only
// when its value changes. The scan, the storage probes, vault planning and
// the vault's checks run as jobs on worker threads and hand their results
// back as queued calls; a plan's results are dropped once a newer plan
// started or the plan was stopped. The planning generation names the plan
// (the assistant knows its own move by it).
class ScanModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::vector<bm::Finding> findings READ findings NOTIFY findingsChanged)
  Q_PROPERTY(std::optional<bm::StorageReport> storage READ storage NOTIFY storageChanged)
  Q_PROPERTY(uint64_t homeBytes READ homeBytes NOTIFY homeBytesChanged)
  Q_PROPERTY(uint64_t homeFootprintBytes READ homeFootprintBytes NOTIFY homeFootprintBytesChanged)
  Q_PROPERTY(bool cloneFiguresPending READ cloneFiguresPending NOTIFY cloneFiguresPendingChanged)
  Q_PROPERTY(std::optional<uint64_t> applicationsBytes READ applicationsBytes WRITE setApplicationsBytes NOTIFY
                 applicationsBytesChanged)
  Q_PROPERTY(std::optional<bm::HomeMeasurement> lastHome READ lastHome NOTIFY lastHomeChanged)
  Q_PROPERTY(bool holdsPreview READ holdsPreview WRITE setHoldsPreview NOTIFY holdsPreviewChanged)
  Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
  Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
  Q_PROPERTY(int64_t scannedCount READ scannedCount NOTIFY scannedCountChanged)
  Q_PROPERTY(std::optional<std::string> currentPath READ currentPath NOTIFY currentPathChanged)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
  Q_PROPERTY(double budgetSeconds READ budgetSeconds NOTIFY budgetSecondsChanged)
  Q_PROPERTY(std::vector<bm::StreamedItem> biggestSoFar READ biggestSoFar NOTIFY biggestSoFarChanged)
  Q_PROPERTY(bool wasTruncated READ wasTruncated NOTIFY wasTruncatedChanged)
  Q_PROPERTY(std::vector<std::string> skippedPaths READ skippedPaths NOTIFY skippedPathsChanged)
  Q_PROPERTY(std::optional<bm::PageNotice> pageNotice READ pageNotice WRITE setPageNotice NOTIFY pageNoticeChanged)
  Q_PROPERTY(bool rootUnreadable READ rootUnreadable NOTIFY rootUnreadableChanged)
  Q_PROPERTY(std::set<std::string> selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(std::optional<std::string> expandedPath READ expandedPath WRITE setExpandedPath NOTIFY expandedPathChanged)
  Q_PROPERTY(bm::ScanStage stage READ stage NOTIFY stageChanged)
  Q_PROPERTY(std::vector<bm::VaultPlanItem> confirmItems READ confirmItems NOTIFY confirmItemsChanged)
  Q_PROPERTY(int64_t deniedCount READ deniedCount NOTIFY deniedCountChanged)
  Q_PROPERTY(std::set<bm::Refusal> deniedReasons READ deniedReasons NOTIFY deniedReasonsChanged)
  Q_PROPERTY(std::string planNonce READ planNonce NOTIFY planNonceChanged)
  Q_PROPERTY(uint64_t reclaimedBytes READ reclaimedBytes NOTIFY reclaimedBytesChanged)
  Q_PROPERTY(uint64_t reclaimedFreeableBytes READ reclaimedFreeableBytes NOTIFY reclaimedFreeableBytesChanged)
  Q_PROPERTY(int64_t reclaimedCount READ reclaimedCount NOTIFY reclaimedCountChanged)
  Q_PROPERTY(uint64_t freeAfterReclaim READ freeAfterReclaim NOTIFY freeAfterReclaimChanged)
  Q_PROPERTY(bool canPutBack READ canPutBack NOTIFY canPutBackChanged)
  Q_PROPERTY(std::set<std::string> lastMovedPaths READ lastMovedPaths NOTIFY lastMovedPathsChanged)
  Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)
  Q_PROPERTY(std::optional<bm::Uuid> reclaimEntryID READ reclaimEntryID NOTIFY reclaimEntryIDChanged)
  Q_PROPERTY(std::vector<bm::VaultPlanItem> movedPlanItems READ movedPlanItems NOTIFY movedPlanItemsChanged)
  Q_PROPERTY(std::optional<bm::ScanWork> work READ work NOTIFY workChanged)
  Q_PROPERTY(std::optional<bm::Uuid> workJob READ workJob NOTIFY workJobChanged)
  Q_PROPERTY(bm::VaultMeterRef meter READ meter NOTIFY meterChanged)
  Q_PROPERTY(std::string workLabel READ workLabel NOTIFY workLabelChanged)
  Q_PROPERTY(std::optional<bm::BMSection> workOrigin READ workOrigin NOTIFY workOriginChanged)
  Q_PROPERTY(bm::Uuid planningGeneration READ planningGeneration NOTIFY planningGenerationChanged)
  Q_PROPERTY(std::set<std::string> deniedPaths READ deniedPaths NOTIFY deniedPathsChanged)
  Q_PROPERTY(std::shared_ptr<const bm::SpaceTree> spaceTree READ spaceTree NOTIFY spaceTreeChanged)
  Q_PROPERTY(int64_t spaceTreeGeneration READ spaceTreeGeneration NOTIFY spaceTreeGenerationChanged)
  Q_PROPERTY(bool spaceTreeIsStale READ spaceTreeIsStale NOTIFY spaceTreeIsStaleChanged)
  Q_PROPERTY(std::vector<bm::SpaceTreeMove> lastSpaceMoves READ lastSpaceMoves NOTIFY lastSpaceMovesChanged)

 public:
  using Stage = ScanStage;
  using Work = ScanWork;
  using HomeMeasurement = bm::HomeMeasurement;
  // (home access available) → the report of
  // the data volume, nothing when it cannot be read. Blocking; runs on a
  // worker thread.
  using ReadStorage = std::function<std::optional<StorageReport>(bool)>;
  // Measures a folder as SpaceScanService::scan does; reports come on the
  // scanner's threads.
  using ScanFolder =
      std::function<SpaceScanResult(const std::string& folder, DistributionMode distribution, double budget,
                                    SpaceScanService::ProgressHandler progress, const std::stop_token& stop)>;

  static constexpr const char* lastMeasurementKey = "bm.home.lastMeasurement";

  // What the model needs of its surroundings; tests give their own.
  struct Environment {
    // The storage probe that scans and the quick refresh call directly.
    ReadStorage probeStorage;
    PreferenceStore* preferences = nullptr;  // none: the last home measurement is not kept
    WorkCenter* workCenter = nullptr;        // required
    // Bytes of the volume known to lie outside the home folder, besides the
    // apps.
    std::function<uint64_t()> outsideHomeBytes;
    // The installed apps' files on the volume outside the home folder, as
    // System Data measured them: the storage bar's Apps. None: no Apps.
    std::function<uint64_t()> appsOutsideHomeBytes;
    // What System Data counts inside the home folder (a swap file Linux uses
    // there): the bar's Home leaves it out. None: nothing.
    std::function<uint64_t()> systemInHomeBytes;
    std::function<Date()> now;
    // The home folder and its rules, which the verdicts ask when the
    // scanned folder is that home; its Trash is where moved items are
    // credited in the space tree. Required.
    std::shared_ptr<const PathPolicy> paths;
    // Scanned, and the vault's one granted root: the home of `paths`, unless
    // a test or tour scans another folder in its place.
    std::string homeFolder;
    Trash* trash = nullptr;  // where Put Back finds moved items
    // Runs blocking work off the main thread: the model's jobs run there.
    BMJob::Runner runInBackground;
    // The pool a move may spread its work over; none: the move's own thread
    // does it all.
    WorkerPool* workers = nullptr;
    // Access to the scanned folder around each scan; the space scan
    // service's own stand-in when none.
    std::optional<SpaceScanService::FolderAccess> folderAccess;
    // Where that service reads extent maps; the machine's reader when none.
    CloneAttributeReader* clones = nullptr;
    // Measures the scanned folder as SpaceScanService::scan does (that
    // service, with folderAccess, when none); tests and tours feed a scan's
    // reports through their own.
    ScanFolder scanFolder;

    // The app's, for the home of `paths` and its Trash, over the run's work
    // center and preferences (outsideHomeBytes is left to the one who holds
    // System Data).
    static Environment live(std::shared_ptr<const PathPolicy> paths, const AppServices& services);
  };

  // Moves and Put Back are written to `journal`, which outlives the model.
  ScanModel(std::shared_ptr<VaultService> vault, ReclaimJournal& journal, ReadStorage readStorage,
            Environment environment, QObject* parent = nullptr);
  ~ScanModel() override;

  // The name of the volume at "/", read once per process.
  static const std::string& volumeName();

  // The home folder this model scans with its Trash, and the vault's rules
  // for it: what every verdict of its findings and map is judged against.
  const HomeContext& homeContext() const { return homeContext_; }
  // Starts blocking work off the main thread, where the model's own jobs run.
  const BMJob::Runner& backgroundRunner() const { return env_.runInBackground; }
  // The verdict shown for one of its findings.
  BMVerdict verdict(const Finding& finding) const;

  // Stored properties, kept by the parts below.
  const std::vector<Finding>& findings() const { return scanFindings_->findings(); }
  const std::optional<StorageReport>& storage() const { return homeStorage_->storage(); }
  // How this model reads the volume (blocking): for a fresh look after a clean.
  const ReadStorage& storageReader() const { return readStorage_; }
  uint64_t homeBytes() const { return homeStorage_->homeBytes(); }
  uint64_t homeFootprintBytes() const { return homeStorage_->homeFootprintBytes(); }
  // The tree is shown and the clone figures (footprint, the extent ledger
  // that "frees" figures trust) are still being read; figures measured
  // meanwhile are the lower ones and are measured again once they come.
  bool cloneFiguresPending() const { return homeStorage_->cloneFiguresPending(); }
  const std::optional<uint64_t>& applicationsBytes() const { return homeStorage_->applicationsBytes(); }
  // Every assignment, even of the same value, saves the home measurement.
  void setApplicationsBytes(std::optional<uint64_t> bytes);
  const std::optional<HomeMeasurement>& lastHome() const { return homeStorage_->lastHome(); }
  bool holdsPreview() const { return homeStorage_->holdsPreview(); }
  void setHoldsPreview(bool holds) { homeStorage_->setHoldsPreview(holds); }
  bool isScanning() const { return session_->isScanning(); }
  bool hasScanned() const { return session_->hasScanned(); }
  int64_t scannedCount() const { return session_->scannedCount(); }
  const std::optional<std::string>& currentPath() const { return session_->currentPath(); }
  double elapsed() const { return session_->elapsed(); }
  double budgetSeconds() const { return session_->budgetSeconds(); }
  const std::vector<StreamedItem>& biggestSoFar() const { return session_->biggestSoFar(); }
  bool wasTruncated() const { return session_->wasTruncated(); }
  const std::vector<std::string>& skippedPaths() const { return session_->skippedPaths(); }
  const std::optional<PageNotice>& pageNotice() const { return pageNotice_; }
  void setPageNotice(std::optional<PageNotice> notice);  // views dismiss it with nothing
  bool rootUnreadable() const { return session_->rootUnreadable(); }
  const std::set<std::string>& selection() const { return scanFindings_->selection(); }
  void setSelection(std::set<std::string> selection) { scanFindings_->setSelection(std::move(selection)); }
  const std::optional<std::string>& expandedPath() const { return scanFindings_->expandedPath(); }
  void setExpandedPath(std::optional<std::string> path) { scanFindings_->setExpandedPath(std::move(path)); }
  Stage stage() const { return flow_->stage(); }
  const std::vector<VaultPlanItem>& confirmItems() const { return flow_->confirmItems(); }
  int64_t deniedCount() const { return flow_->deniedCount(); }
  const std::set<Refusal>& deniedReasons() const { return flow_->deniedReasons(); }
  const std::string& planNonce() const { return flow_->planNonce(); }
  uint64_t reclaimedBytes() const { return result_->reclaimedBytes(); }
  uint64_t reclaimedFreeableBytes() const { return result_->reclaimedFreeableBytes(); }
  int64_t reclaimedCount() const { return result_->reclaimedCount(); }
  uint64_t freeAfterReclaim() const { return result_->freeAfterReclaim(); }
  bool canPutBack() const { return result_->canPutBack(); }
  const std::set<std::string>& lastMovedPaths() const { return result_->lastMovedPaths(); }
  bool isPuttingBack() const { return result_->isPuttingBack(); }
  const std::optional<Uuid>& reclaimEntryID() const { return result_->reclaimEntryID(); }
  const std::vector<VaultPlanItem>& movedPlanItems() const { return result_->movedPlanItems(); }
  const std::optional<Work>& work() const { return flow_->work(); }
  const std::optional<Uuid>& workJob() const { return flow_->workJob(); }
  const VaultMeterRef& meter() const { return flow_->meter(); }
  const std::string& workLabel() const { return flow_->workLabel(); }
  const std::optional<BMSection>& workOrigin() const { return flow_->workOrigin(); }
  const Uuid& planningGeneration() const { return flow_->planningGeneration(); }
  const std::set<std::string>& deniedPaths() const { return scanFindings_->deniedPaths(); }
  std::optional<Refusal> denial(const std::string& path) const { return scanFindings_->denial(path); }
  const std::shared_ptr<const SpaceTree>& spaceTree() const { return tree_->spaceTree(); }
  int64_t spaceTreeGeneration() const { return tree_->spaceTreeGeneration(); }
  bool spaceTreeIsStale() const { return tree_->spaceTreeIsStale(); }
  const std::vector<SpaceTreeMove>& lastSpaceMoves() const { return tree_->lastSpaceMoves(); }

  // Home scan. Each scan gets a fresh stop source, made here on the main
  // thread, so a Stop pressed right after the start is never lost.
  void startScan(DistributionMode distribution, bool homeAccessAvailable, double budgetSeconds);
  // Stops the running scan (what every Stop of the screens calls); it ends
  // at its next check and keeps the previous results.
  void stopScan();
  // Estimated progress of a running scan, at most 0.97; nothing when idle.
  std::optional<double> scanFraction() const;

  // Home measurement and storage.
  static std::optional<HomeMeasurement> loadHomeMeasurement(const PreferenceStore& preferences);
  void saveHomeMeasurement();
  std::optional<uint64_t> knownHomeFootprintBytes() const;
  std::optional<uint64_t> knownApplicationsBytes() const;
  void refreshStorage(bool homeAccessAvailable);
  void refreshFullStorage(bool homeAccessAvailable);
  // The current free-space reading: the storage report shows its free space
  // once it is newer than the report's own.
  void setVolumeReading(const GrowthSample& reading);
  // An emptying of the Trash ended: what it erased leaves the map and the
  // list, journalled or not.
  void followEmptiedTrash();

  // Selection of findings.
  std::vector<Finding> rankedFindings() const;
  uint64_t selectedBytes() const;
  void toggleSelection(const Finding& finding);
  void clearSelection();
  void planSelectedFindings();
  void returnToBrowsing();

  // Vault planning, the checked move and Put Back.
  void planReclaim(const std::vector<std::string>& paths, const std::string& workLabel,
                   std::optional<BMSection> origin);
  void stopWork();
  void stopJob();
  // `journalTitle`: the entry's title as the journal stores it (JournalLabels.h).
  void confirmReclaim(const std::string& journalTitle);
  // `done` gets what came back; a call that cannot start gets an empty
  // summary at once.
  void putBack(std::function<void(const PutBackSummary&)> done = {});
  // While a move's result shows, its free space is read again on a worker:
  // the result screen asks each time it is shown. The result also follows
  // every newer storage report.
  void rereadFreeSpace();

  // Storage bar and home summary. The pieces name their colour's role; the
  // view that draws them picks the colour (bmStorageSegments).
  std::vector<StorageBarPiece> storageSegments() const;
  std::string homeSummary() const;
  // The bar's Apps: the apps' files outside the home folder (the home
  // folder's own figure holds those inside it).
  uint64_t appsOutsideHomeBytes() const;
  // What lies outside the home folder was measured again (System Data's
  // holder calls it): the bar's figures follow.
  void noteOutsideHomeChanged();

  // Progress reports of the vault (main thread).
  void applyMeterReading(int64_t done, int64_t total, int64_t entries, std::optional<Uuid> generation);
  void applyMoveProgress(const VaultMoveProgress& progress);

 signals:
  void findingsChanged();
  void storageChanged();
  void homeBytesChanged();
  void homeFootprintBytesChanged();
  void cloneFiguresPendingChanged();
  void applicationsBytesChanged();
  void outsideHomeChanged();
  void lastHomeChanged();
  void holdsPreviewChanged();
  void isScanningChanged();
  void hasScannedChanged();
  void scannedCountChanged();
  void currentPathChanged();
  void elapsedChanged();
  void budgetSecondsChanged();
  void biggestSoFarChanged();
  void wasTruncatedChanged();
  void skippedPathsChanged();
  void pageNoticeChanged();
  void rootUnreadableChanged();
  void selectionChanged();
  void expandedPathChanged();
  void stageChanged();
  void confirmItemsChanged();
  void deniedCountChanged();
  void deniedReasonsChanged();
  void planNonceChanged();
  void reclaimedBytesChanged();
  void reclaimedFreeableBytesChanged();
  void reclaimedCountChanged();
  void freeAfterReclaimChanged();
  void canPutBackChanged();
  void lastMovedPathsChanged();
  void isPuttingBackChanged();
  void reclaimEntryIDChanged();
  void movedPlanItemsChanged();
  void workChanged();
  void workJobChanged();
  void meterChanged();
  void workLabelChanged();
  void workOriginChanged();
  void planningGenerationChanged();
  void deniedPathsChanged();
  void spaceTreeChanged();
  void spaceTreeGenerationChanged();
  void spaceTreeIsStaleChanged();
  void lastSpaceMovesChanged();

 private:
  // The ending of a scan, as the worker saw it.
  struct ScanEnding;

  // Scan steps.
  void runScan(DistributionMode distribution, bool homeAccessAvailable, const std::string& folder, double budget);
  void finishScan(ScanEnding ending, bool homeAccessAvailable);
  // The clone figures of the latest scan came: `cloneSharedBytes` in all.
  void arriveCloneFigures(uint64_t totalBytes, uint64_t cloneSharedBytes);
  // Asks the vault about every finding the user could tick, so a row offers
  // a move exactly when the vault would allow it: refused ones are marked,
  // ones that are gone leave the list.
  void checkFindings();
  void arriveFindingsCheck(const VaultPlan& plan);
  // Findings a mover elsewhere (Apps, the Sweep) took to the Trash since
  // they were listed leave the list.
  void followJournal();
  // The map's tree and then the list follow the journal as `entries` holds it.
  void followTrashedFindings(const std::vector<JournalEntry>& entries);
  // The result of the last move follows its journal entry: what another
  // page put back or an emptied Trash took is no longer in the Trash.
  void followReclaimEntry();

  // Reclaim steps.
  WorkCenter& workCenter() const;
  ReclaimJournal& journal() const;
  void startJob(const std::string& title, const std::string& detail);
  void arrivePlan(const VaultPlan& plan);
  // `failure`: what went wrong when it was no stop.
  void failPlan(const std::optional<std::string>& failure);
  void abandonPlan();
  void runMove(std::vector<VaultPlanItem> items, std::string nonce, Uuid entry, std::string title, VaultMeterRef meter);
  // Stops the plan or move in flight: its vault call ends with a cancellation.
  void stopReclaimRun();
  void finishMove(const VaultMoveResult& outcome, const std::vector<VaultPlanItem>& items);
  void finishPutBack(const PutBackSummary& summary, const Uuid& entry,
                     const std::function<void(const PutBackSummary&)>& done);
  VaultMeterRef makeMeter(int64_t total, std::optional<Uuid> generation, std::stop_token stop);
  // Each part's signals become this model's own of the same name.
  void relayParts();

  // Constants.
  std::shared_ptr<VaultService> vault_;
  ReclaimJournal& journal_;
  ReadStorage readStorage_;
  Environment env_;
  HomeContext homeContext_;

  // The parts, one job each; children of this model.
  ScanSession* session_;
  ScanFindings* scanFindings_;
  HomeStorage* homeStorage_;
  ScanSpaceTree* tree_;
  ReclaimFlow* flow_;
  ReclaimResult* result_;

  std::optional<PageNotice> pageNotice_;
  // The running scan, and then its clone figures; a new scan drops the last
  // one's.
  BMJob scanJob_{this, env_.runInBackground};
  BMJob quickStorage_{this, env_.runInBackground};
  BMJob fullStorage_{this, env_.runInBackground};
  // The plan in flight (results of a dropped plan never land), the move, and
  // the storage read after it.
  BMJob planJob_{this, env_.runInBackground};
  BMJob moveJob_{this, env_.runInBackground};
  BMJob afterMove_{this, env_.runInBackground};
  BMJob freeNow_{this, env_.runInBackground};
  // The journal as the latest scan's walk began: the tree is measured
  // against it, and what changed while it walked is followed after.
  std::vector<JournalEntry> journalAtScanStart_;
  std::stop_source reclaimStop_;  // the plan or move in flight's; its meter reads it
  // The finished plan's job, whose line waits for the confirmation: it goes
  // when the confirmation is cancelled.
  std::optional<Uuid> checkedJob_;
  BMJob findingsCheck_{this, env_.runInBackground};
  // What the last scan measured below its folder findings: their check
  // plans from it instead of walking them again.
  MeasuredFolders findingWalks_;
  uint64_t journalObserver_ = 0;
  std::set<std::string> journalItemsSeen_;  // trash paths of the items known as the findings' walk began
};

}  // namespace bm
