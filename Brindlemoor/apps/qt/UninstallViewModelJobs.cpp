#include <algorithm>

#include "apps/qt/UninstallViewModel.h"

namespace bm {
namespace {

// At most this many apps are measured at once.
constexpr size_t kMeasuringWidth = 8;

struct MeasureRequest {
  std::string id;
  std::string appId;
  std::string name;
};

}  // namespace

struct UninstallViewModel::MeasureRun {
  std::vector<MeasureRequest> requests;
  size_t next = 0;
  size_t inFlight = 0;
  int64_t generation = 0;
  std::stop_token stop;
  bool abandoned = false;
};

// --- Scan of the installed apps -------------------------------------------

void UninstallViewModel::scanApps() {
  const std::stop_token stop = restartJob(scanStop_, scanGeneration_);
  const int64_t generation = scanGeneration_;
  setIsScanning(true);
  setErrorMessage(std::nullopt);
  env_.runInBackground([self = QPointer<UninstallViewModel>(this), this, generation, stop,
                        scan = env_.scanInstalledApps, movable = env_.bundleMovable] {
    std::vector<InstalledApp> found = scan(stop);
    std::set<std::string> unmovable;
    if (movable)
      for (const InstalledApp& app : found)
        if (!movable(app.appPath)) unmovable.insert(app.id);
    postToMainThread(self,
                     [this, generation, stop, found = std::move(found), unmovable = std::move(unmovable)]() mutable {
                       if (generation != scanGeneration_ || stop.stop_requested()) return;
                       landScan(std::move(found), std::move(unmovable));
                     });
  });
}

void UninstallViewModel::landScan(std::vector<InstalledApp> found, std::set<std::string> unmovable) {
  if (unmovableBundles_ != unmovable) {
    unmovableBundles_ = std::move(unmovable);
    invalidateDetail();
  }
  setApps(appsLists::markCopies(appsLists::keepMeasurements(std::move(found), apps_)));
  setIsScanning(false);
  setHasScanned(true);
  if (selection_ && selection_->kind == AppsSelection::Kind::installed) {
    if (std::optional<InstalledApp> app = selectedInstalledApp()) {
      loadDetailLeftovers(*app);
      refreshRunning();
    } else if (!result_) {
      setSelection(std::nullopt);
    }
  }
  measureData();
  planLeftBehind();
  ensureSelection();
}

// --- Measuring ------------------------------------------------------------

void UninstallViewModel::measureData() {
  measureStop_.request_stop();
  const bool remeasure = std::any_of(apps_.begin(), apps_.end(),
                                     [](const InstalledApp& app) { return app.data && app.data->unavailable; });
  if (remeasure)
    changeApps([](std::vector<InstalledApp>& apps) {
      for (InstalledApp& app : apps)
        if (app.data && app.data->unavailable) app.data.reset();
    });

  auto run = std::make_shared<MeasureRun>();
  for (const InstalledApp& app : sortedApps())
    if (!app.data) run->requests.push_back({app.id, app.appId, app.name});
  if (run->requests.empty()) {
    setMeasuring(std::nullopt);
    return;
  }
  run->stop = restartJob(measureStop_, measureGeneration_);
  run->generation = measureGeneration_;
  setMeasuring(MeasuringProgress{0, static_cast<int64_t>(run->requests.size())});
  while (run->inFlight < kMeasuringWidth && run->next < run->requests.size()) launchMeasuring(run);
}

void UninstallViewModel::launchMeasuring(const std::shared_ptr<MeasureRun>& run) {
  const MeasureRequest request = run->requests[run->next++];
  ++run->inFlight;
  env_.runInBackground([self = QPointer<UninstallViewModel>(this), this, run, request, measure = env_.measureAppData] {
    std::optional<LeftoverScanResult> measured;
    if (!run->stop.stop_requested()) measured = measure(request.appId, request.name, run->stop);
    postToMainThread(self, [this, run, id = request.id, measured = std::move(measured)]() mutable {
      landMeasured(run, id, std::move(measured));
    });
  });
}

void UninstallViewModel::landMeasured(const std::shared_ptr<MeasureRun>& run, const std::string& id,
                                      std::optional<LeftoverScanResult> measured) {
  --run->inFlight;
  if (run->generation != measureGeneration_ || run->stop.stop_requested()) run->abandoned = true;
  if (!run->abandoned) {
    if (measured) storeMeasuredData(AppData::fromScanResult(*measured), id);
    if (measuring_) setMeasuring(MeasuringProgress{measuring_->done + 1, measuring_->total});
    if (run->next < run->requests.size()) launchMeasuring(run);
  }
  const bool ended = run->inFlight == 0 && (run->abandoned || run->next >= run->requests.size());
  if (ended && run->generation == measureGeneration_ && measuring_) setMeasuring(std::nullopt);
}

void UninstallViewModel::storeMeasuredData(const AppData& data, const std::string& appID) {
  auto app = std::find_if(apps_.begin(), apps_.end(), [&](const InstalledApp& each) { return each.id == appID; });
  if (app == apps_.end() || app->isSecondaryCopy || app->data == data) return;
  const size_t index = static_cast<size_t>(app - apps_.begin());
  changeApps([index, &data](std::vector<InstalledApp>& apps) { apps[index].data = data; });
}

// --- The detail of an installed app ---------------------------------------

void UninstallViewModel::cancelDetailLoad() {
  restartJob(detailStop_, detailGeneration_);
  setIsLoadingLeftovers(false);
}

void UninstallViewModel::loadDetailLeftovers(const InstalledApp& app) {
  cancelDetailLoad();
  setIsLoadingLeftovers(true);
  const std::stop_token stop = restartJob(detailStop_, detailGeneration_);
  const int64_t generation = detailGeneration_;
  env_.runInBackground(
      [self = QPointer<UninstallViewModel>(this), this, generation, stop, app, scan = env_.scanLeftovers] {
        std::optional<LeftoverScanResult> found;
        std::optional<UninstallError> failure;
        std::string otherFailure;
        try {
          found = scan(app, stop);
        } catch (const UninstallError& error) {
          failure = error;
        } catch (const std::exception& error) {
          otherFailure = error.what();
        }
        // The identities come from the statuses the measuring read.
        std::map<std::string, std::string> identities;
        if (found)
          for (const Leftover& leftover : found->leftovers)
            if (leftover.identityToken) identities[leftover.path] = *leftover.identityToken;
        postToMainThread(self, [this, generation, stop, id = app.id, found = std::move(found), failure, otherFailure,
                                identities = std::move(identities)]() mutable {
          if (generation != detailGeneration_ || stop.stop_requested()) return;
          if (found) {
            if (selection_ != AppsSelection::installed(id)) return;
            const AppData data = AppData::fromScanResult(*found);
            setDetailLeftovers(std::move(found));
            setDetailIdentities(std::move(identities));
            storeMeasuredData(data, id);
            setIsLoadingLeftovers(false);
            return;
          }
          setIsLoadingLeftovers(false);
          if (failure && failure->kind() == UninstallError::Kind::cancelled) return;
          setErrorMessage(failure ? std::string(failure->what()) : otherFailure);
        });
      });
}

// --- The left-behind plan -------------------------------------------------

void UninstallViewModel::planLeftBehind() {
  const std::stop_token stop = restartJob(planStop_, planGeneration_);
  const int64_t generation = planGeneration_;
  setIsPlanningLeftBehind(true);
  env_.runInBackground([self = QPointer<UninstallViewModel>(this), this, generation, stop, plan = env_.planLeftBehind] {
    std::optional<LeftBehindPlan> made;
    std::optional<std::string> failure;
    try {
      made = plan(stop);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    postToMainThread(self, [this, generation, stop, made = std::move(made), failure = std::move(failure)]() mutable {
      landPlan(generation, stop, std::move(made), std::move(failure));
    });
  });
}

void UninstallViewModel::landPlan(int64_t generation, const std::stop_token& stop, std::optional<LeftBehindPlan> plan,
                                  std::optional<std::string> failure) {
  if (generation != planGeneration_ || stop.stop_requested()) return;
  setIsPlanningLeftBehind(false);
  setLeftBehindPlanned(true);
  if (plan) {
    const bool selectedGone = selection_ && selection_->kind == AppsSelection::Kind::leftBehind &&
                              std::none_of(plan->apps.begin(), plan->apps.end(),
                                           [this](const LeftBehindApp& app) { return app.id == selection_->id; });
    setLeftBehind(std::move(plan->apps));
    setLeftBehindNonce(plan->nonce);
    setLeftBehindNote(plan->complete ? std::nullopt
                                     : std::optional<std::string>(
                                           "Some installed app could not be read, so Brindlemoor can\u2019t tell what "
                                           "is left behind. Nothing is listed rather than guessed."));
    if (selectedGone && !result_) setSelection(std::nullopt);
  } else {
    setLeftBehindNote("Could not look for leftovers of removed apps: " + failure.value_or("unknown error"));
  }
  ensureSelection();
}

}  // namespace bm
