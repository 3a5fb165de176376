#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "apps/OrphanLeftoverRecords.h"
#include "base/BMSection.h"
#include "cleanup/CleanMode.h"
#include "companion/CompanionPreferences.h"
#include "companion/CompanionRules.h"
#include "companion/CompanionStore.h"
#include "companion/DiskWatcher.h"
#include "companion/InstalledAppsSnapshot.h"
#include "companion/qt/CompanionNoticeWords.h"
#include "disk/qt/LeftoverAppsSource.h"
#include "jobs/qt/BMJob.h"
#include "platform/Date.h"

namespace bm {

class GrowthHistory;
struct AppServices;
class Notifier;
class PathPolicy;
class PreferenceStore;
class PutBackQueue;
class StateFile;
class SweepModel;
struct GrowthSample;

// The tray companion: what the tray item, its popup and the companion's
// notifications show, its store (companion.json) and its clock. While
// "companion.tray" is on it watches the home and application folders,
// notices apps that leave and measures what they left, keeps the Trash size
// and ticks every 15 minutes; independently of it, every free-space reading
// reaches the low-disk check. Main thread only; long work runs through the
// environment's background runner and comes back as whole main-thread steps.
class CompanionCenter : public LeftoverAppsSource {
  Q_OBJECT
  Q_PROPERTY(bool trayShown READ trayShown NOTIFY trayShownChanged)
  Q_PROPERTY(bool isWatching READ isWatching NOTIFY isWatchingChanged)

 public:
  // What the companion needs of its surroundings; tests give their own.
  struct Environment {
    PreferenceStore* preferences = nullptr;
    // Starts the growth history's readings (once at launch).
    std::function<void()> startReadings;
    // The shared Sweep, made on first demand.
    std::function<SweepModel*(DistributionMode, QObject* parent)> makeSweep;

    std::function<Date()> now;
    // companion.json; nothing: the companion works from memory only.
    std::optional<std::string> storePath;
    // Runs the jobs' work off the main thread.
    BMJob::Runner runInBackground;
    // Starts watching; the handler runs on the watcher's thread. Nothing
    // (and why) when the system refused. Dropping the handle stops it.
    std::function<std::shared_ptr<DiskWatcher>(DiskWatcher::Handler, std::string& problem)> startWatcher;
    // Off the main thread: the installed apps, and whether the Trash holds
    // an app that was at a path (nothing when the Trash cannot be read).
    std::function<InstalledAppsSnapshot()> captureApps;
    std::function<std::optional<bool>(const std::string& appPath)> trashHoldsApp;
    // Main thread: whether this app's own uninstall moved that path.
    std::function<bool(const std::string& appPath)> uninstalledHere;
    // Off the main thread: what removed apps left; nothing when it failed or
    // no planner is there.
    std::function<std::optional<OrphanLeftoverPlan>(std::stop_token)> planLeftovers;
    // Off the main thread: the Trash's size within its bounds, and emptying
    // it of what it held when the user confirmed (the errors of what stayed).
    std::function<std::optional<uint64_t>(std::stop_token)> measureTrash;
    std::function<std::vector<TrashEmptyError>(const TrashEmptying&)> emptyTrash;
    // The Put Backs of the run's work center: while any runs, the Trash is
    // not emptied. Nothing: none are ever run.
    PutBackQueue* putBacks = nullptr;
    // The free-space readings, their hook and what they say.
    GrowthHistory* growth = nullptr;
    // The run's notifier, asked when needed (the app installs the desktop's
    // after the center is made); the live environment has none.
    std::function<Notifier*()> notifier;
    std::function<LocalTime(Date)> localTime;

    // The real machine, for the home of `paths`, the run's journal and
    // preferences, its `growth` history, the center's state kept in
    // `storePath` (nothing: not kept).
    static Environment live(std::shared_ptr<const PathPolicy> paths, const AppServices& services, GrowthHistory& growth,
                            std::optional<std::string> storePath);
  };

  static constexpr int tickInterval = 900;        // seconds
  static constexpr double trashRefreshAge = 120;  // seconds
  // Why the watcher could not start; the popover words it.
  enum class WatchProblem {
    refused,       // Linux refused the watches
    budgetRanOut,  // the file-watch budget ran out (ENOSPC)
  };

  explicit CompanionCenter(Environment environment, QObject* parent = nullptr);
  ~CompanionCenter() override;

  // The live planner of what removed apps left in the home of `paths`,
  // judging recency by `now`.
  static std::function<std::optional<OrphanLeftoverPlan>(std::stop_token)> plannedLeftovers(
      std::shared_ptr<const PathPolicy> paths, std::function<Date()> now);

  bool trayShown() const { return trayShown_; }
  bool isWatching() const override { return isWatching_; }
  const std::optional<WatchProblem>& watchProblem() const { return watchProblem_; }
  // The inotify watches the companion holds while it watches (a few dozen
  // at most, from the budget the user's programs share); 0 when it does not.
  size_t watchCount() const { return watcher_ ? watcher_->watchCount() : 0; }
  const std::optional<uint64_t>& trashBytes() const { return trashBytes_; }
  const std::vector<DepartedApp>& departed() const { return departed_; }
  const std::optional<BMSection>& requestedSection() const { return requestedSection_; }
  SweepModel* sweep() const { return sweep_; }
  bool launched() const { return launched_; }
  bool isEmptyingTrash() const { return emptyingTrash_; }
  // Why the last emptying left something behind; cleared by the next.
  const std::optional<QString>& trashProblem() const { return trashProblem_; }
  // Why the Trash may not be emptied now: a Put Back runs. Nothing when it
  // may.
  const std::optional<QString>& emptyTrashRefusal() const { return emptyTrashRefusal_; }
  // The last failed save of companion.json, until one succeeds.
  const std::optional<QString>& storeProblem() const { return storeProblem_; }
  const CompanionStore& store() const { return store_; }
  // "companion.tray", absent reads as off.
  bool traySetting() const;
  // The tray shows the free space (in its tooltip).
  bool showsFreeText() const;

  // Once per process: the preference defaults, the reading hook, the
  // readings, the notification answers, then the tray setting.
  void launch();
  // Reads "companion.tray" again and follows it.
  void applyTraySetting();
  // Writes the setting and applies it (the tray item's own off switch).
  void setTraySetting(bool on);
  // The policy a closing window leaves; nothing until launched.
  std::optional<ActivationPolicy> policyAfterWindowCloses(bool anotherNormalWindowVisible) const;

  void startWatching();
  void stopWatching();
  void tick();
  // One batch of the watcher, on the main thread.
  void handleDiskChanges(bool applicationsChanged, bool trashChanged);

  SweepModel* ensureSweep(DistributionMode distribution);
  std::optional<ReadySweepSummary> readySweepSummary() const;

  void checkDepartedApps(Date now);
  void sendWeeklyDigest(Date now);
  void notifyLowDisk(const GrowthSample& sample);
  void dismissDeparted(const std::string& lowercasedIdentifier);
  std::optional<DepartedApp> leftoverApps() const;
  std::optional<LeftoverApp> leftoverApp() const override;

  void refreshTrash();
  // The popup came on screen.
  void popoverAppeared();
  // Empties the Trash on a worker, one emptying at a time, then measures it
  // again. Refused (nothing happens) while emptyTrashRefusal holds.
  void emptyTrash();

  // Asks for the main window on a page (the app shows and raises it).
  void showMainWindow(std::optional<BMSection> section);
  // The main window took the requested page.
  void clearRequestedSection();
  // An answer to a companion notification: (identifier it was posted
  // under, action).
  void route(const std::string& identifier, const std::string& action);

  void saveStore();
  // Waits until every save asked for has landed (tests, quit).
  void flushSaves();

 signals:
  void trayShownChanged();
  void isWatchingChanged();
  void watchProblemChanged();
  void trashBytesChanged();
  void departedChanged();
  void requestedSectionChanged();
  void sweepChanged();
  void emptyingTrashChanged();
  void trashProblemChanged();
  void emptyTrashRefusalChanged();
  void storeProblemChanged();
  // The tray setting was applied after launch: the windows' policy may change.
  void activationPolicyCheckRequested();
  void mainWindowRequested();

 private:
  void setIsWatching(bool on);
  void setWatchProblem(std::optional<WatchProblem> problem);
  void setTrashBytes(const std::optional<uint64_t>& bytes);
  void setDeparted(std::vector<DepartedApp> departed);
  void setStoreProblem(const std::optional<QString>& problem);
  void setTrashProblem(const std::optional<QString>& problem);
  void refreshEmptyTrashRefusal();
  void readInstalledApps();
  void applyInstalledApps(const InstalledAppsSnapshot& snapshot, const std::vector<Departure>& departures);
  void applyLeftoverPlan(const std::optional<OrphanLeftoverPlan>& plan, const std::set<std::string>& due);
  void notifyLeftovers(const DepartedApp& app);
  bool notifyEnabled(const char* key) const;
  void post(const std::string& identifier, const NotificationText& text, const char* category,
            const std::string& bundle);
  Date now() const;

  Environment env_;
  bool launched_ = false;
  bool trayShown_ = false;
  bool isWatching_ = false;
  std::optional<WatchProblem> watchProblem_;
  std::optional<uint64_t> trashBytes_;
  std::vector<DepartedApp> departed_;
  std::optional<BMSection> requestedSection_;
  SweepModel* sweep_ = nullptr;
  CompanionStore store_;
  std::unique_ptr<StateFile> storeFile_;
  std::optional<QString> storeProblem_;
  bool storeFolderMade_ = false;
  std::shared_ptr<DiskWatcher> watcher_;
  QTimer* tickTimer_ = nullptr;
  std::optional<Date> trashMeasuredAt_;
  // One job per kind of run; a newer Trash measuring drops the older one.
  BMJob appsRead_{this, env_.runInBackground};
  BMJob leftovers_{this, env_.runInBackground};
  BMJob trashMeasure_{this, env_.runInBackground};
  BMJob emptying_{this, env_.runInBackground};
  std::optional<Date> lastLeftoverRefresh_;
  bool emptyingTrash_ = false;
  std::optional<QString> trashProblem_;
  std::optional<QString> emptyTrashRefusal_;
  // What each posted notification was, by the identifier it was posted under.
  struct Posted {
    std::string category;
    std::string bundle;
  };
  std::map<std::string, Posted> posted_;
};

}  // namespace bm
