/*
 * Keeps the tray companion's state on the main thread and lets background jobs do the slow work. A
 * watcher batch or a timer tick starts reads of the installed apps, the Trash and the leftovers of
 * departed apps; their results come back through setters that signal real changes, and most are
 * saved to the store file. Departures lead to a leftover plan, which leads to a notification,
 * whose answer comes back through route. departed_ is the working list and is copied into store_
 * at each save. launch must run before the tray setting can start the watcher.
 */
#include "companion/qt/CompanionCenter.h"

#include <QPointer>
#include <algorithm>
#include <climits>
#include <stdexcept>

#include "apps/AppFolders.h"
#include "apps/AppsEnvironment.h"
#include "apps/InstallerService.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "base/HomePath.h"
#include "companion/DepartedApps.h"
#include "disk/GrowthHistoryRules.h"
#include "disk/qt/GrowthHistory.h"
#include "fs/PathPolicy.h"
#include "fs/SystemAccess.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "platform/Notifier.h"
#include "platform/PreferenceStore.h"
#include "platform/StateFile.h"
#include "platform/Trash.h"
#include "platform/qt/MainThread.h"
#include "sweep/qt/SweepModel.h"
#include "vault/Nonce.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"
#include "vault/qt/AppServices.h"
#include "vault/qt/MoveWords.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {

CompanionCenter::Environment CompanionCenter::Environment::live(std::shared_ptr<const PathPolicy> paths,
                                                                const AppServices& services, GrowthHistory& growth,
                                                                std::optional<std::string> storePath) {
  Environment env;
  // The closures below hold references to the Trash, the preferences, the journal and the growth
  // history, so these must outlive the environment.
  Trash& trash = services.trash;
  env.preferences = &services.preferences;
  env.startReadings = [&growth] {
    growth.startTimer();
    growth.startChecking();
  };
  env.makeSweep = [paths, services](DistributionMode distribution, QObject* parent) {
    PreferenceStore& store = services.preferences;
    return new SweepModel(
        distribution, &store, [&store] { return SweepModel::loadSkippedTargets(store); },
        SweepModel::Environment::live(paths, services), parent);
  };
  env.now = [] { return Date::now(); };
  env.storePath = std::move(storePath);
  env.runInBackground = services.workers.runner();
  // The watched folders are worked out at each start, not once here, so turning the tray off and
  // on again takes in changed app and Trash folders.
  env.startWatcher = [home = paths->paths(), &trash](DiskWatcher::Handler handler,
                                                     std::string& problem) -> std::shared_ptr<DiskWatcher> {
    auto watcher = std::make_shared<DiskWatcher>(
        DiskWatcher::Options::standard(InstalledAppsSnapshot::roots(AppFolders::live(home)), trash.trashDirectories()),
        std::move(handler));
    if (!watcher->start(&problem)) return nullptr;
    return watcher;
  };
  env.captureApps = [home = paths->paths()] { return InstalledAppsSnapshot::capture(AppFolders::live(home)); };
  // Three answers: true, false, and nothing when listing the Trash threw, so that an unreadable
  // Trash is not taken for one without the app.
  env.trashHoldsApp = [&trash](const std::string& appPath) -> std::optional<bool> {
    try {
      return bm::trashHoldsApp(appPath, trash.list());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  ReclaimJournal& journal = services.journal;
  // True when the journal has an uninstall entry with an item whose original path is exactly this
  // one; entries of other kinds don't count.
  env.uninstalledHere = [&journal](const std::string& appPath) {
    for (const JournalEntry& entry : journal.entries()) {
      if (entry.kind != JournalEntry::Kind::uninstall) continue;
      for (const TrashedItem& item : entry.items)
        if (item.originalPath == appPath) return true;
    }
    return false;
  };
  env.planLeftovers = plannedLeftovers(paths, AppsEnvironment::live(paths, trash).now);
  env.measureTrash = [&trash](std::stop_token stop) {
    TrashMeasureBounds bounds;
    bounds.stop = std::move(stop);
    return trash.measure(bounds);
  };
  env.emptyTrash = [&journal, &trash, home = paths->home()](const TrashEmptying& asked) {
    // What was erased is noted in the journal even when other items failed, and the failures are
    // returned afterwards with their paths shortened.
    TrashEmptied emptied = emptyTrashOneAtATime(trash, asked);
    noteEmptiedTrash(journal, emptied.erased);
    // The popover names what stayed from the home, as the app does.
    for (TrashEmptyError& error : emptied.errors) error.path = abbreviatedHomePath(error.path, home);
    return std::move(emptied.errors);
  };
  env.putBacks = &PutBackQueue::of(services.workCenter);
  env.growth = &growth;
  env.notifier = [] { return &Notifier::unavailable(); };
  env.localTime = localTimeOf;
  return env;
}

std::function<std::optional<OrphanLeftoverPlan>(std::stop_token)> CompanionCenter::plannedLeftovers(
    std::shared_ptr<const PathPolicy> paths, std::function<Date()> now) {
  // Folders, planner and registry are built anew for each plan, so it sees the apps as they are at
  // that moment. An exception is logged and becomes nothing, which the caller treats like any
  // missing plan.
  return [paths = std::move(paths), now = std::move(now)](std::stop_token stop) -> std::optional<OrphanLeftoverPlan> {
    try {
      const AppFolders folders = AppFolders::live(paths->paths());
      const OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(folders, paths, now());
      RegisteredApps registry(folders);
      return planForApps(planner, makeNonce(), std::move(stop), registry);
    } catch (const std::exception& error) {
      logLine("companion", std::string("Measuring leftovers: ") + error.what());
      return std::nullopt;
    }
  };
}

// Loads settings and the saved store but starts no reading, timer or watcher; that waits for
// launch. With no store path, the state lives in memory and saveStore does nothing.
CompanionCenter::CompanionCenter(Environment environment, QObject* parent)
    : LeftoverAppsSource(parent), env_(std::move(environment)) {
  if (env_.preferences) registerCompanionDefaults(*env_.preferences);
  // Set directly, without a signal. applyTraySetting later compares against this value, so a tray
  // already on at the start causes no change signal at launch.
  trayShown_ = traySetting();
  if (env_.putBacks)
    connect(env_.putBacks, &PutBackQueue::puttingBackChanged, this, &CompanionCenter::refreshEmptyTrashRefusal);
  refreshEmptyTrashRefusal();
  if (env_.storePath) {
    storeFile_ = std::make_unique<StateFile>(*env_.storePath);
    StateFile::LoadResult loaded = storeFile_->load();
    if (loaded.contents) {
      std::string why;
      if (std::optional<CompanionStore> decoded = decodeCompanionStore(*loaded.contents, &why)) {
        store_ = std::move(*decoded);
        departed_ = store_.departed;
      } else {
        // Kept aside, never overwritten: the next save starts afresh.
        storeFile_->markUndecodable(why);
        logLine("companion", "companion.json could not be read: " + why);
      }
    }
  }
}

CompanionCenter::~CompanionCenter() {
  // The jobs are let go first and the watcher next, so that no new work comes in while the last
  // step flushes the saves already asked for.
  trashMeasure_.abandon();
  leftovers_.abandon();
  watcher_.reset();
  flushSaves();
}

Date CompanionCenter::now() const {
  return env_.now ? env_.now() : Date::now();
}

bool CompanionCenter::traySetting() const {
  return env_.preferences && env_.preferences->boolValue(companionKeys::tray).value_or(false);
}

bool CompanionCenter::showsFreeText() const {
  // Free text is shown unless the preference says otherwise, also without preferences; the tray
  // setting above falls back to off instead.
  return !env_.preferences || env_.preferences->boolValue(companionKeys::showFreeText).value_or(true);
}

void CompanionCenter::launch() {
  if (launched_) return;
  // Set before anything else, since applyTraySetting at the end returns early, without starting
  // the watcher, while this is false.
  launched_ = true;
  if (env_.preferences) registerCompanionDefaults(*env_.preferences);
  if (env_.growth) {
    QPointer<CompanionCenter> self(this);
    // The handler is in place before the readings start, so the first one can already lead to a
    // low-disk notification.
    env_.growth->setOnReading([self](const GrowthSample& sample) {
      if (self) self->notifyLowDisk(sample);
    });
  }
  if (env_.startReadings) env_.startReadings();
  if (Notifier* notifier = env_.notifier ? env_.notifier() : nullptr) {
    QPointer<CompanionCenter> self(this);
    notifier->setResponseHandler([self](const std::string& identifier, const std::string& action) {
      // Answers may come on another thread; they are handled on the main one.
      postToMainThread(self, [self, identifier, action] { self->route(identifier, action); });
    });
  }
  applyTraySetting();
}

// Brings the tray and the watcher in line with the stored setting. Before launch it updates the
// flag and signals, but starts nothing. It may be called again at no cost: startWatching returns
// when a watcher exists.
void CompanionCenter::applyTraySetting() {
  const bool on = traySetting();
  if (trayShown_ != on) {
    trayShown_ = on;
    emit trayShownChanged();
  }
  if (!launched_) return;
  if (on)
    startWatching();
  else
    stopWatching();
  emit activationPolicyCheckRequested();
}

void CompanionCenter::setTraySetting(bool on) {
  if (on == trayShown_) return;
  // applyTraySetting reads the setting back from the preferences, so without preferences the call
  // changes nothing.
  if (env_.preferences) env_.preferences->setBool(companionKeys::tray, on);
  applyTraySetting();
}

std::optional<ActivationPolicy> CompanionCenter::policyAfterWindowCloses(bool anotherNormalWindowVisible) const {
  if (!launched_) return std::nullopt;
  return activationPolicyAfterClose(traySetting(), anotherNormalWindowVisible);
}

void CompanionCenter::setIsWatching(bool on) {
  if (isWatching_ == on) return;
  isWatching_ = on;
  emit isWatchingChanged();
  emit changed();
}

void CompanionCenter::setWatchProblem(std::optional<WatchProblem> problem) {
  if (watchProblem_ == problem) return;
  watchProblem_ = problem;
  emit watchProblemChanged();
}

// Does nothing when a watcher exists. After a refusal watcher_ stays empty, so a later call, such
// as the one from popoverAppeared, tries again.
void CompanionCenter::startWatching() {
  if (watcher_) return;
  std::string problem;
  std::shared_ptr<DiskWatcher> watcher;
  if (env_.startWatcher) {
    QPointer<CompanionCenter> self(this);
    watcher = env_.startWatcher(
        [self](const DiskChangeBatch& batch) {
          // The batch comes on the watcher's thread and is handled on the main one. Two flags are
          // enough to carry over: a batch that asks for a rescan has both of them set.
          postToMainThread(self, [self, apps = batch.applicationsChanged, trash = batch.trashChanged] {
            self->handleDiskChanges(apps, trash);
          });
        },
        problem);
  }
  if (!watcher) {
    if (!problem.empty()) logLine("companion", "Not watching: " + problem);
    setIsWatching(false);
    setWatchProblem(isWatchBudgetRefusal(problem) ? WatchProblem::budgetRanOut : WatchProblem::refused);
    return;
  }
  watcher_ = std::move(watcher);
  setIsWatching(true);
  setWatchProblem(std::nullopt);
  tickTimer_ = new QTimer(this);
  // tickInterval is in seconds and the timer wants milliseconds. A very coarse timer keeps to
  // whole seconds, which is enough for work that checks its own due times.
  tickTimer_->setInterval(tickInterval * 1000);
  tickTimer_->setTimerType(Qt::VeryCoarseTimer);
  connect(tickTimer_, &QTimer::timeout, this, &CompanionCenter::tick);
  tickTimer_->start();
  // Changes made while nothing was watching brought no batch, so the apps, the Trash and the due
  // work are looked at once now instead of waiting for the first event or tick.
  if (!appsRead_.isRunning()) readInstalledApps();
  refreshTrash();
  tick();
}

void CompanionCenter::stopWatching() {
  // Stopping joins the watcher's thread: no batch arrives after this.
  watcher_.reset();
  delete tickTimer_;
  tickTimer_ = nullptr;
  // A stopped measurement or plan reports itself as stopped, and its handler then leaves the last
  // figures and times untouched.
  trashMeasure_.stop();
  leftovers_.stop();
  setIsWatching(false);
  setWatchProblem(std::nullopt);
}

// Starts due leftover checks, sends a due digest, then drops entries that have expired. Pruning
// works on a copy, so that setDeparted can compare it with the current list and signal; nothing is
// saved when nothing was pruned.
void CompanionCenter::tick() {
  checkDepartedApps(now());
  sendWeeklyDigest(now());
  std::vector<DepartedApp> kept = departed_;
  if (departedApps::prune(kept, now())) {
    setDeparted(std::move(kept));
    saveStore();
  }
}

// Each batch leads to a new disk reading, whichever flags it has. The Trash is measured and the
// apps are read just when their own flag is set.
void CompanionCenter::handleDiskChanges(bool applicationsChanged, bool trashChanged) {
  if (env_.growth) env_.growth->takeReading();
  if (trashChanged) refreshTrash();
  if (applicationsChanged && !appsRead_.isRunning()) readInstalledApps();
}

SweepModel* CompanionCenter::ensureSweep(DistributionMode distribution) {
  // Made at the first request and kept, with this object as parent; the distribution given in
  // later calls has no effect.
  if (!sweep_ && env_.makeSweep) {
    sweep_ = env_.makeSweep(distribution, this);
    emit sweepChanged();
  }
  return sweep_;
}

std::optional<ReadySweepSummary> CompanionCenter::readySweepSummary() const {
  // Asking for the summary doesn't create a sweep: until ensureSweep has been called there is
  // nothing to sum up.
  if (!sweep_) return std::nullopt;
  return bm::readySweepSummary(sweep_->stage(), sweep_->tiles());
}

void CompanionCenter::setDeparted(std::vector<DepartedApp> departed) {
  if (departed == departed_) return;
  departed_ = std::move(departed);
  emit departedChanged();
  emit changed();
}

void CompanionCenter::readInstalledApps() {
  struct Read {
    InstalledAppsSnapshot snapshot;
    std::vector<Departure> departures;
  };
  // The job works on copies of the known apps and of the two functions, so the background thread
  // doesn't touch members that the main thread may change meanwhile.
  auto known = store_.knownApps;
  auto capture = env_.captureApps;
  auto inTrash = env_.trashHoldsApp;
  appsRead_.start<Read>(
      [known, capture, inTrash](const BMJob::Context&) {
        Read read;
        if (capture) read.snapshot = capture();
        // No departures can be told from an incomplete read or without an earlier one. The
        // snapshot is still returned, and applyInstalledApps decides what to do with it.
        if (!read.snapshot.rootsReadable || known.empty()) return read;
        // The list is cut to one more than the limit, not to the limit itself, so the receiver can
        // still tell that there were too many. With a limit of 5, 40 missing apps would become 6.
        std::vector<InstalledAppsSnapshot::App> missing = missingApps(known, read.snapshot);
        // More than this are not recorded: no need to look in the Trash.
        if (missing.size() > departedApps::maxDeparturesPerRead) missing.resize(departedApps::maxDeparturesPerRead + 1);
        for (InstalledAppsSnapshot::App& app : missing) {
          // Looked up before the next line moves the app away, since the path is read from it.
          std::optional<bool> trashed = inTrash ? inTrash(app.path) : std::nullopt;
          read.departures.push_back({std::move(app), trashed});
        }
        return read;
      },
      [this](BMJob::Result<Read> read) {
        // A read that failed has no value and leaves the store and the departed list as they were.
        if (read.value) applyInstalledApps(read.value->snapshot, read.value->departures);
      });
}

void CompanionCenter::applyInstalledApps(const InstalledAppsSnapshot& snapshot,
                                         const std::vector<Departure>& departures) {
  std::vector<DepartedApp> departed = departed_;
  const departedApps::ReadOutcome outcome =
      departedApps::applyInstalledApps(store_, departed, snapshot, departures, env_.uninstalledHere, now());
  // An ignored read ends here: no signal, no save, no leftover check.
  if (outcome == departedApps::ReadOutcome::ignored) return;
  setDeparted(std::move(departed));
  saveStore();
  // Newly recorded departures are checked for leftovers at once rather than at the next tick.
  if (outcome == departedApps::ReadOutcome::recorded) checkDepartedApps(now());
}

void CompanionCenter::checkDepartedApps(Date at) {
  // One plan at a time. Apps that fall due meanwhile are picked up by a later tick.
  if (leftovers_.isRunning()) return;
  std::set<std::string> due = departedApps::dueIdentifiers(departed_, at, lastLeftoverRefresh_);
  if (due.empty()) return;
  using Plan = std::optional<OrphanLeftoverPlan>;
  leftovers_.start<Plan>(
      [plan = env_.planLeftovers](const BMJob::Context& context) -> Plan {
        if (!plan) return std::nullopt;
        return plan(context.stop());
      },
      [this, due](BMJob::Result<Plan> result) {
        // A stopped plan doesn't count as a refresh, so the same apps can be due again. A failed
        // one does set the time below, and is applied as a missing plan.
        if (result.stopped) return;
        lastLeftoverRefresh_ = now();
        // There are two layers of nothing: the outer one when the job failed, the inner one when
        // the planner gave no plan. Both reach applyLeftoverPlan as nothing, with the identifiers
        // that were due when the job started.
        applyLeftoverPlan(result.value ? *result.value : std::nullopt, due);
      });
}

void CompanionCenter::applyLeftoverPlan(const std::optional<OrphanLeftoverPlan>& plan,
                                        const std::set<std::string>& due) {
  std::vector<DepartedApp> departed = departed_;
  std::vector<size_t> announce = departedApps::applyLeftoverPlan(departed, plan, due, now());
  // Passed as a copy, not moved, because the indexes in announce point into this local list and
  // are used right after.
  setDeparted(departed);
  for (size_t index : announce) notifyLeftovers(departed[index]);
  saveStore();
}

std::optional<DepartedApp> CompanionCenter::leftoverApps() const {
  return departedApps::latestWithLeftovers(departed_);
}

std::optional<LeftoverAppsSource::LeftoverApp> CompanionCenter::leftoverApp() const {
  std::optional<DepartedApp> app = leftoverApps();
  if (!app) return std::nullopt;
  return LeftoverApp{QString::fromStdString(CompanionNoticeWords::leftovers(*app).title), app->bytes, app->places,
                     isAppImageIdentifier(app->appId)};
}

void CompanionCenter::dismissDeparted(const std::string& lowercasedIdentifier) {
  std::vector<DepartedApp> departed = departed_;
  // False means the list wasn't changed, so there is nothing to signal or save.
  if (!departedApps::dismiss(departed, lowercasedIdentifier)) return;
  setDeparted(std::move(departed));
  saveStore();
}

bool CompanionCenter::notifyEnabled(const char* key) const {
  // A notification needs the tray switched on as well as its own setting, and a setting with no
  // value counts as off.
  if (!env_.preferences || !traySetting()) return false;
  return env_.preferences->boolValue(key).value_or(false);
}

void CompanionCenter::post(const std::string& identifier, const NotificationText& text, const char* category,
                           const std::string& bundle) {
  Notifier* notifier = env_.notifier ? env_.notifier() : nullptr;
  if (!notifier) return;
  // Remembered before posting, so that an answer finds its category and app. A later post with the
  // same identifier replaces the entry.
  posted_[identifier] = Posted{category, bundle};
  Notifier::Request request;
  request.identifier = identifier;
  request.title = text.title;
  request.body = text.body;
  request.category = category;
  // Leftover notices get the two buttons; the other categories are posted without actions.
  if (request.category == companionNotifications::leftoversCategory)
    request.actions = {{companionNotifications::reviewAction, CompanionNoticeWords::tr("Review").toStdString()},
                       {companionNotifications::keepAction, CompanionNoticeWords::tr("Keep them").toStdString()}};
  notifier->post(request);
}

void CompanionCenter::notifyLeftovers(const DepartedApp& app) {
  if (!notifyEnabled(companionKeys::notifyLeftovers)) return;
  const std::string id = app.id();
  post(companionNotifications::leftoversPrefix + id, CompanionNoticeWords::leftovers(app),
       companionNotifications::leftoversCategory, id);
}

void CompanionCenter::notifyLowDisk(const GrowthSample& sample) {
  // The step is worked out from what was last notified, the free space and the setting. Its state
  // is saved whenever it changed, also when nothing gets posted.
  const LowDiskStep step =
      lowDiskStep(store_.lowDiskNotified, sample.free, notifyEnabled(companionKeys::notifyLowDisk));
  if (step.changed) {
    store_.lowDiskNotified = step.notified;
    saveStore();
  }
  if (!step.post) return;
  // Stays empty unless a sweep exists and has a summary, and the notice is then worded without a
  // figure from it.
  std::optional<uint64_t> ready;
  if (std::optional<ReadySweepSummary> summary = readySweepSummary()) ready = summary->bytes;
  const std::string volume = env_.growth ? env_.growth->volumeName().toStdString() : std::string();
  const ForecastStatus status = env_.growth ? env_.growth->forecastStatus() : ForecastStatus{};
  post(companionNotifications::lowDiskIdentifier,
       CompanionNoticeWords::lowDisk(lowDiskNotice(sample.free, volume, status, ready)),
       companionNotifications::lowDiskCategory, {});
}

void CompanionCenter::sendWeeklyDigest(Date at) {
  if (!notifyEnabled(companionKeys::notifyDigest) || !env_.growth) return;
  const LocalTime local = env_.localTime ? env_.localTime(at) : localTimeOf(at);
  const std::optional<WeekGrowth>& week = env_.growth->weekGrowth();
  // Using the week further down relies on digestDue having turned down a missing one.
  if (!digestDue(at, local, store_.lastDigest, week)) return;
  const std::optional<int64_t> typical = typicalWeek(
      at, env_.growth->samples(),
      [](const std::vector<GrowthSample>& samples, Date end) { return computeWeekGrowth(samples, {}, end); });
  // Recorded and handed to the store before posting, so the next tick already counts this digest
  // as sent.
  store_.lastDigest = at;
  saveStore();
  post(companionNotifications::digestIdentifier, CompanionNoticeWords::digest(weeklyDigest(*week, typical)),
       companionNotifications::digestCategory, {});
}

void CompanionCenter::route(const std::string& identifier, const std::string& action) {
  auto it = posted_.find(identifier);
  // Answers to notifications not posted by this object since it was made are dropped, as their
  // category and app are unknown.
  if (it == posted_.end()) return;
  const Posted posted = it->second;
  switch (routeNotificationAnswer(posted.category, action)) {
    case NotificationRoute::nothing:
      return;
    case NotificationRoute::keepLeftovers:
      // Keeping the leftovers dismisses the departed app that the notification was about, without
      // opening the window.
      if (!posted.bundle.empty()) dismissDeparted(posted.bundle);
      return;
    case NotificationRoute::showApps:
      return showMainWindow(BMSection::apps);
    case NotificationRoute::showCleanup:
      return showMainWindow(BMSection::cleanup);
    case NotificationRoute::showToday:
      return showMainWindow(BMSection::today);
  }
}

void CompanionCenter::showMainWindow(std::optional<BMSection> section) {
  // The section is set before the window is asked for, so it is in place when the window opens.
  // With no section, an earlier request stays as it is.
  if (section && requestedSection_ != section) {
    requestedSection_ = section;
    emit requestedSectionChanged();
  }
  emit mainWindowRequested();
}

void CompanionCenter::clearRequestedSection() {
  // Clearing lets the same section be asked for again: apps, cleared, then apps signals twice,
  // whereas apps twice in a row signals once.
  if (!requestedSection_) return;
  requestedSection_.reset();
  emit requestedSectionChanged();
}

void CompanionCenter::setTrashBytes(const std::optional<uint64_t>& bytes) {
  if (trashBytes_ == bytes) return;
  trashBytes_ = bytes;
  emit trashBytesChanged();
}

void CompanionCenter::refreshTrash() {
  using Bytes = std::optional<uint64_t>;
  trashMeasure_.start<Bytes>(
      [measure = env_.measureTrash](const BMJob::Context& context) -> Bytes {
        if (!measure) return std::nullopt;
        return measure(context.stop());
      },
      [this](BMJob::Result<Bytes> result) {
        if (result.stopped) return;
        // A failed or missing measurement clears the figure instead of leaving an old one. The
        // time is set all the same, so opening the popover soon after doesn't measure again.
        setTrashBytes(result.value ? *result.value : std::nullopt);
        trashMeasuredAt_ = now();
      });
}

void CompanionCenter::popoverAppeared() {
  // Gives a watcher that was refused earlier another try, as long as the tray setting is on.
  if (launched_ && !isWatching_ && traySetting()) startWatching();
  if (env_.growth) env_.growth->takeReading();
  // Taken once, so both age checks below use the same moment. A measurement exactly
  // trashRefreshAge old still counts as fresh.
  const Date at = now();
  // A measurement dated in the future (the clock went back) is too old.
  if (!trashMeasuredAt_ || *trashMeasuredAt_ > at || at.secondsSince(*trashMeasuredAt_) > trashRefreshAge)
    refreshTrash();
}

void CompanionCenter::refreshEmptyTrashRefusal() {
  std::optional<QString> refusal = env_.putBacks ? env_.putBacks->emptyingRefusal() : std::nullopt;
  if (refusal == emptyTrashRefusal_) return;
  emptyTrashRefusal_ = std::move(refusal);
  emit emptyTrashRefusalChanged();
}

void CompanionCenter::setTrashProblem(const std::optional<QString>& problem) {
  if (trashProblem_ == problem) return;
  trashProblem_ = problem;
  emit trashProblemChanged();
}

void CompanionCenter::emptyTrash() {
  // The flag is set before the job starts and cleared in its result handler, so a second request
  // in between has no effect.
  if (emptyingTrash_) return;
  // Asked from a confirmation opened before a Put Back began: the popup
  // shows the refusal while it holds.
  if (emptyTrashRefusal_) return;
  emptyingTrash_ = true;
  emit emptyingTrashChanged();
  // Asked now: what arrives in the Trash from here on stays.
  const TrashEmptying asked{Date::now()};
  emptying_.start<std::vector<TrashEmptyError>>(
      [empty = env_.emptyTrash, asked](const BMJob::Context&) -> std::vector<TrashEmptyError> {
        return empty ? empty(asked) : std::vector<TrashEmptyError>{};
      },
      [this](BMJob::Result<std::vector<TrashEmptyError>> result) {
        const std::vector<TrashEmptyError> errors =
            result.value ? std::move(*result.value) : std::vector<TrashEmptyError>{};
        emptyingTrash_ = false;
        emit emptyingTrashChanged();
        // Stays empty after a complete emptying, which clears an earlier problem. A failed job
        // gives its own error text. Otherwise the first item left is named and the rest counted: 3
        // errors give the first one and 2 more.
        std::optional<QString> problem;
        if (!result.value) problem = QString::fromStdString(result.error);
        if (!errors.empty()) {
          for (const TrashEmptyError& error : errors)
            logLine("companion", "Emptying the Trash left " + error.path + ": " +
                                     (error.error ? systemErrorText(error.error) : "another file system"));
          problem = trashEmptyErrorSentence(errors.front(), errors.size() - 1);
        }
        setTrashProblem(problem);
        // Measured again after failures too, since part of the Trash may be gone.
        refreshTrash();
        if (env_.growth) env_.growth->takeReading();
      });
}

void CompanionCenter::setStoreProblem(const std::optional<QString>& problem) {
  if (storeProblem_ == problem) return;
  storeProblem_ = problem;
  emit storeProblemChanged();
}

void CompanionCenter::saveStore() {
  if (!storeFile_) return;
  // Tried again at the next save if it fails, while this save still goes ahead and reports its own
  // error. The folder is the path up to its last slash: /a/b/companion.json gives /a/b.
  if (!storeFolderMade_) {
    // The data folder is made with the first save.
    const std::string& path = storeFile_->path();
    try {
      makeDirectories(path.substr(0, path.rfind('/')));
      storeFolderMade_ = true;
    } catch (const std::exception& error) {
      logLine("companion", error.what());
    }
  }
  // The working list goes into the store here, so callers must update departed_ before they save.
  store_.departed = departed_;
  QPointer<CompanionCenter> self(this);
  // The store is encoded now, on the calling thread, so later changes don't reach this write. The
  // outcome goes back to the main thread, where a successful save clears an earlier problem.
  storeFile_->saveAsync(encodeCompanionStore(store_), [self](std::optional<std::string> error) {
    postToMainThread(self, [self, error] {
      self->setStoreProblem(error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt);
    });
  });
}

void CompanionCenter::flushSaves() {
  if (storeFile_) storeFile_->flush();
}

}  // namespace bm
