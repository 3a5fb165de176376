#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/AppScanner.h"
#include "apps/AppsEnvironment.h"
#include "apps/KeptLeftBehind.h"
#include "apps/LeftoverModel.h"
#include "apps/UninstallService.h"
#include "apps/qt/AppsLists.h"
#include "apps/qt/AppsScreenValues.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/QueuedOnce.h"
#include "vault/TrashRestore.h"

namespace bm {

struct AppServices;
class PreferenceStore;
class WorkCenter;

// The model behind the Apps screen: the installed apps and the apps that
// left data behind, the filter and the selected row, the detail of that row
// with its ticks, the moves to the Trash with their result and Put Back, and
// the left-behind apps kept for a reinstall.
//
// Lives on the main thread; every property notifies only when its value
// changes (`measuring` and `result` on every write). Its jobs (scan of the
// installed apps, measuring of their data, the left-behind plan, the detail
// load, the running check) each drop an older run when a newer one starts.
class UninstallViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::vector<bm::InstalledApp> apps READ apps NOTIFY appsChanged)
  Q_PROPERTY(std::vector<bm::LeftBehindApp> leftBehind READ leftBehind NOTIFY leftBehindChanged)
  Q_PROPERTY(std::set<std::string> keptLeftBehind READ keptLeftBehind NOTIFY keptLeftBehindChanged)
  Q_PROPERTY(bm::AppsFilter filter READ filter NOTIFY filterChanged)
  Q_PROPERTY(
      bool showSmallLeftBehind READ showSmallLeftBehind WRITE setShowSmallLeftBehind NOTIFY showSmallLeftBehindChanged)
  Q_PROPERTY(std::optional<bm::AppsSelection> selection READ selection NOTIFY selectionChanged)
  Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
  Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
  Q_PROPERTY(std::optional<bm::MeasuringProgress> measuring READ measuring NOTIFY measuringChanged)
  Q_PROPERTY(bool isPlanningLeftBehind READ isPlanningLeftBehind NOTIFY isPlanningLeftBehindChanged)
  Q_PROPERTY(bool leftBehindPlanned READ leftBehindPlanned NOTIFY leftBehindPlannedChanged)
  Q_PROPERTY(std::optional<std::string> leftBehindNote READ leftBehindNote NOTIFY leftBehindNoteChanged)
  Q_PROPERTY(std::optional<std::string> leftBehindNonce READ leftBehindNonce NOTIFY leftBehindNonceChanged)
  Q_PROPERTY(std::optional<bm::LeftoverScanResult> detailLeftovers READ detailLeftovers NOTIFY detailLeftoversChanged)
  Q_PROPERTY(bool isLoadingLeftovers READ isLoadingLeftovers NOTIFY isLoadingLeftoversChanged)
  Q_PROPERTY(bool detailUnread READ detailUnread NOTIFY detailUnreadChanged)
  Q_PROPERTY(std::set<std::string> toggled READ toggled NOTIFY toggledChanged)
  Q_PROPERTY(bool isMoving READ isMoving NOTIFY isMovingChanged)
  Q_PROPERTY(std::optional<bm::AppsMoveResult> result READ result NOTIFY resultChanged)
  Q_PROPERTY(std::optional<std::string> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
  Q_PROPERTY(std::map<std::string, std::string> detailIdentities READ detailIdentities NOTIFY detailIdentitiesChanged)
  Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

 public:
  static constexpr const char* keptLeftBehindKey = kKeptLeftBehindKey;

  // What the model needs of its surroundings; tests give fakes and the
  // fixture's services. Every operation but the last four runs on a worker.
  struct Environment {
    // The installed apps of the application folders.
    std::function<std::vector<InstalledApp>(std::stop_token)> scanInstalledApps;
    // What one app keeps, quietly: nothing when it failed or was stopped.
    std::function<std::optional<LeftoverScanResult>(const std::string& appId, const std::string& name, std::stop_token)>
        measureAppData;
    // What the selected app keeps; throws UninstallError.
    std::function<LeftoverScanResult(const InstalledApp&, std::stop_token)> scanLeftovers;
    // The removed apps with what they left; throws.
    std::function<LeftBehindPlan(std::stop_token)> planLeftBehind;
    std::function<UninstallService::RecycleOutcome(
        const InstalledApp& app, bool moveBundle, const std::vector<Leftover>& items,
        const std::optional<std::string>& bundleToken, const std::map<std::string, std::string>& itemTokens,
        const UninstallService::JournalRequest& journal)>
        uninstallApp;
    std::function<UninstallService::RecycleOutcome(const std::vector<OrphanLeftoverEntry>&, const std::string& nonce,
                                                   const UninstallService::JournalRequest& journal)>
        recycleLeftBehind;
    // Whether a program inside the bundle runs.
    std::function<bool(const std::string& appPath)> isRunning;
    // Whether the bundle can be moved by this user (its folder is writable).
    std::function<bool(const std::string& appPath)> bundleMovable;
    // Where the jobs' blocking work runs: the services' pool, or the
    // test's own workers.
    BMJob::Runner runInBackground;

    // On the main thread: puts an entry's items back as its own job and
    // calls `done` there.
    std::function<void(const Uuid& entry, std::function<void(const PutBackSummary&)> done)> putBack;
    PreferenceStore* preferences = nullptr;
    WorkCenter* workCenter = nullptr;
    std::string home;  // paths below it are shown with "~"
    // Paths below it are shown as the system paths it stands for: "" on a
    // real system, a fixture's folder in the tour and in tests.
    std::string systemRoot;

    // The services over these surroundings: the scan, measuring, plan and
    // moves, the running check and who may move a bundle. The rest is left
    // to the caller. The scanner must judge by the services' own policy
    // (std::logic_error otherwise).
    static Environment over(const AppsEnvironment& apps, AppScanner::Environment scanning);
    // The application folders of the home of `paths`, its Trash, the run's
    // journal, work center, preferences and worker pool.
    static Environment live(std::shared_ptr<const PathPolicy> paths, const AppServices& services);
    // The same over other apps surroundings.
    static Environment live(const AppsEnvironment& apps, const AppServices& services);
  };

  explicit UninstallViewModel(Environment environment, QObject* parent = nullptr);
  ~UninstallViewModel() override;

  // Stored properties.
  const std::vector<InstalledApp>& apps() const { return apps_; }
  // The home folder paths are shown against.
  const std::string& home() const { return env_.home; }
  const std::vector<LeftBehindApp>& leftBehind() const { return leftBehind_; }
  const std::set<std::string>& keptLeftBehind() const { return keptLeftBehind_; }
  AppsFilter filter() const { return filter_; }
  bool showSmallLeftBehind() const { return showSmallLeftBehind_; }
  void setShowSmallLeftBehind(bool show);
  const std::optional<AppsSelection>& selection() const { return selection_; }
  bool isScanning() const { return isScanning_; }
  bool hasScanned() const { return hasScanned_; }
  const std::optional<MeasuringProgress>& measuring() const { return measuring_; }
  bool isPlanningLeftBehind() const { return isPlanningLeftBehind_; }
  bool leftBehindPlanned() const { return leftBehindPlanned_; }
  // The newest landing was a whole plan, so its count is true; it changes
  // only with the note.
  bool leftBehindCountKnown() const { return leftBehindCountKnown_; }
  const std::optional<std::string>& leftBehindNote() const { return leftBehindNote_; }
  const std::optional<std::string>& leftBehindNonce() const { return leftBehindNonce_; }
  const std::optional<LeftoverScanResult>& detailLeftovers() const { return detailLeftovers_; }
  bool isLoadingLeftovers() const { return isLoadingLeftovers_; }
  // The last look at what the selected app keeps failed: its list holds
  // nothing of that look. Cleared by a look that lands and by a new
  // selection.
  bool detailUnread() const { return detailUnread_; }
  const std::set<std::string>& toggled() const { return toggled_; }
  bool isMoving() const { return isMoving_; }
  const std::optional<AppsMoveResult>& result() const { return result_; }
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }
  void setErrorMessage(std::optional<std::string> message);  // views dismiss it with nothing
  const std::map<std::string, std::string>& detailIdentities() const { return detailIdentities_; }
  bool persistsKept() const { return persistsKept_; }
  void setPersistsKept(bool persists);
  bool isPreview() const { return isPreview_; }
  void setPreview(bool preview);

  int64_t scanGeneration() const { return static_cast<int64_t>(scanJob_.generation()); }
  // The newest measuring's: its first lane starts with every measuring.
  int64_t measureGeneration() const { return static_cast<int64_t>(measureLanes_.front()->generation()); }
  int64_t planGeneration() const { return static_cast<int64_t>(planJob_.generation()); }
  int64_t detailGeneration() const { return static_cast<int64_t>(detailJob_.generation()); }
  const Environment& environment() const { return env_; }

  // Derived values, each computed at most once per change of what it reads.
  const std::vector<InstalledApp>& sortedApps() const;
  uint64_t totalAppBytes() const;
  // The bundles alone: what the application folders take.
  uint64_t totalBundleBytes() const;
  int64_t unusedCount() const;
  // Absent while measuring and before the first scan landed.
  std::optional<int64_t> bigDataCount() const;
  // The removed apps that left files behind, as every screen counts them:
  // neither kept for a reinstall nor small traces.
  const std::vector<LeftBehindApp>& leftBehindForList() const;
  const std::vector<LeftBehindApp>& smallLeftBehind() const;
  uint64_t smallLeftBehindBytes() const;
  const std::vector<LeftBehindApp>& keptLeftBehindApps() const;
  std::vector<LeftBehindApp> leftBehindNotKept() const;
  const std::vector<AppsRow>& rows() const;
  std::optional<InstalledApp> selectedInstalledApp() const;
  std::optional<LeftBehindApp> selectedLeftBehindApp() const;
  // The selected installed app, or another installed copy of it, runs: the
  // last answer of the check made on a worker (on selection, every 2 s while
  // the detail shows, and before a move).
  bool isRunning() const;
  const std::vector<AppsDetailItem>& detailItems() const;
  std::vector<AppsDetailItem> installedDetailItems(const InstalledApp& app) const;
  appsLists::ShownPaths shownPaths() const { return {env_.home, env_.systemRoot}; }
  std::vector<AppsDetailItem> checkedItems() const;
  uint64_t checkedBytes() const;
  bool canMove() const;
  bool isTicked(const AppsDetailItem& item) const;

  // Jobs.
  void scanApps();
  void measureData();
  void storeMeasuredData(const AppData& data, const std::string& appID);
  void loadDetailLeftovers(const InstalledApp& app);
  void cancelDetailLoad();
  void planLeftBehind();

  // User actions.
  void select(const std::optional<AppsSelection>& selection);
  void setFilter(AppsFilter filter);
  void toggleItem(const AppsDetailItem& item);
  void moveChecked();
  void uninstall(const InstalledApp& app);
  void moveLeftBehind(const LeftBehindApp& app);
  void keepLeftBehind();
  void stopKeeping();
  void putBack();
  // "Done" under a result: leaves it and selects a row again.
  void dismissResult();
  void ensureSelection();
  void saveKeptLeftBehind();

  // The detail pane is on screen: the running check repeats while it is.
  void setDetailVisible(bool visible);

 signals:
  void appsChanged();
  void leftBehindChanged();
  void keptLeftBehindChanged();
  void filterChanged();
  void showSmallLeftBehindChanged();
  void selectionChanged();
  void isScanningChanged();
  void hasScannedChanged();
  void measuringChanged();
  void isPlanningLeftBehindChanged();
  void leftBehindPlannedChanged();
  void leftBehindNoteChanged();
  void leftBehindNonceChanged();
  void detailLeftoversChanged();
  void isLoadingLeftoversChanged();
  void detailUnreadChanged();
  void toggledChanged();
  void isMovingChanged();
  void resultChanged();
  void errorMessageChanged();
  void detailIdentitiesChanged();
  void isRunningChanged();
  void persistsKeptChanged();
  void isPreviewChanged();
  // Something the views show changed; at most once per event-loop turn.
  void changed();

 private:
  // At most this many apps are measured at once.
  static constexpr size_t measuringWidth = 8;
  struct MeasureRequest {
    std::string id;
    std::string appId;
    std::string name;
  };

  void setApps(std::vector<InstalledApp> apps);
  void changeApps(const std::function<void(std::vector<InstalledApp>&)>& change);
  void setLeftBehind(std::vector<LeftBehindApp> apps);
  void setKeptLeftBehind(std::set<std::string> kept);
  void setSelection(std::optional<AppsSelection> selection);
  void setIsScanning(bool scanning);
  void setHasScanned(bool scanned);
  void setMeasuring(std::optional<MeasuringProgress> progress);
  void setIsPlanningLeftBehind(bool planning);
  void setLeftBehindPlanned(bool planned);
  void setLeftBehindNote(std::optional<std::string> note);
  void setLeftBehindNonce(std::optional<std::string> nonce);
  void setDetailLeftovers(std::optional<LeftoverScanResult> leftovers);
  void setIsLoadingLeftovers(bool loading);
  void setDetailUnread(bool unread);
  void setToggled(std::set<std::string> toggled);
  void setIsMoving(bool moving);
  void setResult(std::optional<AppsMoveResult> result);
  void setDetailIdentities(std::map<std::string, std::string> identities);
  void setRunning(bool running);
  void setFilterValue(AppsFilter filter);

  void landScan(std::vector<InstalledApp> found, std::set<std::string> unmovable);
  void launchMeasuring(BMJob& lane);
  void landMeasured(BMJob& lane, const std::string& id, std::optional<LeftoverScanResult> measured);
  void landPlan(std::optional<LeftBehindPlan> plan, std::optional<std::string> failure);
  void landUninstall(const InstalledApp& app, const UninstallService::RecycleOutcome& outcome);
  void landLeftBehindMove(const LeftBehindApp& app, const UninstallService::RecycleOutcome& outcome);
  void landPutBack(AppsMoveResult shown, const PutBackSummary& summary);
  void refreshRunning();
  std::vector<std::string> copiesOf(const InstalledApp& app) const;
  // Starts a move job in the work center; its outcome finishes the row
  // whether or not the model is still there.
  using MoveWork = std::function<UninstallService::RecycleOutcome()>;
  using MoveLanding = std::function<void(UninstallViewModel&, const UninstallService::RecycleOutcome&)>;
  void runMove(const QString& jobTitle, MoveWork work, MoveLanding land);
  void loadKept();
  // What a change of a stored property makes stale.
  enum class Derived { none, lists, detail };
  void announce(void (UninstallViewModel::*signal)(), Derived affects = Derived::none);
  // A move's landing: false (and the screen's error line) when nothing moved.
  bool landedSomething(const UninstallService::RecycleOutcome& outcome);
  void invalidateLists();
  void invalidateDetail();
  void noteChange();

  Environment env_;

  std::vector<InstalledApp> apps_;
  std::vector<LeftBehindApp> leftBehind_;
  std::set<std::string> keptLeftBehind_;
  AppsFilter filter_ = AppsFilter::all;
  bool showSmallLeftBehind_ = false;
  std::optional<AppsSelection> selection_;
  bool isScanning_ = false;
  bool hasScanned_ = false;
  std::optional<MeasuringProgress> measuring_;
  bool isPlanningLeftBehind_ = false;
  bool leftBehindPlanned_ = false;
  bool leftBehindCountKnown_ = false;
  std::optional<std::string> leftBehindNote_;
  std::optional<std::string> leftBehindNonce_;
  std::optional<LeftoverScanResult> detailLeftovers_;
  bool isLoadingLeftovers_ = false;
  bool detailUnread_ = false;
  std::set<std::string> toggled_;
  bool isMoving_ = false;
  std::optional<AppsMoveResult> result_;
  std::optional<std::string> errorMessage_;
  std::map<std::string, std::string> detailIdentities_;
  bool persistsKept_ = true;
  bool isPreview_ = false;
  bool running_ = false;
  std::set<std::string> unmovableBundles_;  // ids of apps whose folder belongs to another user

  BMJob scanJob_{this, env_.runInBackground};
  // Measuring fans out over lanes, each measuring one app of the run's list
  // at a time; a new measuring restarts them all.
  std::vector<std::unique_ptr<BMJob>> measureLanes_;
  std::vector<MeasureRequest> measureList_;
  size_t measureNext_ = 0;
  BMJob planJob_{this, env_.runInBackground};
  BMJob detailJob_{this, env_.runInBackground};
  BMJob runningJob_{this, env_.runInBackground};
  bool detailVisible_ = false;
  QTimer runningTimer_;
  QueuedOnce changeLater_{this, [this] { emit changed(); }};

  // Derived lists, rebuilt on the first read after a change.
  mutable bool listsValid_ = false;
  mutable std::vector<InstalledApp> sortedApps_;
  mutable appsLists::LeftBehindLists lists_;
  mutable std::vector<AppsRow> rows_;
  mutable uint64_t totalAppBytes_ = 0;
  mutable uint64_t totalBundleBytes_ = 0;
  mutable int64_t unusedCount_ = 0;
  mutable int64_t bigDataAppCount_ = 0;
  mutable bool detailValid_ = false;
  mutable std::vector<AppsDetailItem> detailItems_;
  void rebuildLists() const;
};

}  // namespace bm

Q_DECLARE_METATYPE(bm::AppsFilter)
