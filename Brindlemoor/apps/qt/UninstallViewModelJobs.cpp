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
  setIsScanning(true);
  setErrorMessage(std::nullopt);
  using Found = std::pair<std::vector<InstalledApp>, std::set<std::string>>;
  scanJob_.start<Found>(
      [scan = env_.scanInstalledApps, movable = env_.bundleMovable](const BMJob::Context& context) {
        Found found{scan(context.stop()), {}};
        if (movable)
          for (const InstalledApp& app : found.first)
            if (!movable(app.appPath)) found.second.insert(app.id);
        return found;
      },
      [this](BMJob::Result<Found> result) {
        if (result.stopped) return;
        if (!result.value) {
          setIsScanning(false);
          return;
        }
        landScan(std::move(result.value->first), std::move(result.value->second));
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
  measureStop_ = std::stop_source();
  ++measureGeneration_;
  run->stop = measureStop_.get_token();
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
  detailJob_.abandon();
  setIsLoadingLeftovers(false);
}

void UninstallViewModel::loadDetailLeftovers(const InstalledApp& app) {
  cancelDetailLoad();
  setIsLoadingLeftovers(true);
  struct Detail {
    std::optional<LeftoverScanResult> found;
    std::optional<UninstallError> failure;
    std::string otherFailure;
    std::map<std::string, std::string> identities;
  };
  detailJob_.start<Detail>(
      [app, scan = env_.scanLeftovers](const BMJob::Context& context) {
        Detail detail;
        try {
          detail.found = scan(app, context.stop());
        } catch (const UninstallError& error) {
          detail.failure = error;
        } catch (const std::exception& error) {
          detail.otherFailure = error.what();
        }
        // The identities come from the statuses the measuring read.
        if (detail.found)
          for (const Leftover& leftover : detail.found->leftovers)
            if (leftover.identityToken) detail.identities[leftover.path] = *leftover.identityToken;
        return detail;
      },
      [this, id = app.id](BMJob::Result<Detail> result) {
        if (result.stopped || !result.value) return;
        auto& [found, failure, otherFailure, identities] = *result.value;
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
}

// --- The left-behind plan -------------------------------------------------

void UninstallViewModel::planLeftBehind() {
  setIsPlanningLeftBehind(true);
  planJob_.start<LeftBehindPlan>(
      [plan = env_.planLeftBehind](const BMJob::Context& context) { return plan(context.stop()); },
      [this](BMJob::Result<LeftBehindPlan> result) {
        if (result.stopped) return;
        std::optional<std::string> failure;
        if (!result.value) failure = result.error;
        landPlan(std::move(result.value), std::move(failure));
      });
}

void UninstallViewModel::landPlan(std::optional<LeftBehindPlan> plan, std::optional<std::string> failure) {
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
