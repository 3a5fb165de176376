/*
 * Runs the background reads that fill the apps screen and lands their results in the model. Each
 * job pairs a worker lambda, which holds copies of the `env_` functions and values it needs
 * instead of `this`, with a landing lambda that may change model state. A landed scan drives the
 * rest: `landScan` stores the new list, reloads the selected app's detail, then starts measuring
 * and the left-behind plan. Measuring spreads one shared queue over several lanes, so
 * `measureList_`, `measureNext_` and `measuring_` must stay in step.
 */
#include <algorithm>
#include <climits>

#include "apps/qt/UninstallViewModel.h"

namespace bm {

// --- Scan of the installed apps -------------------------------------------

void UninstallViewModel::scanApps() {
  setIsScanning(true);
  setErrorMessage(std::nullopt);
  using Found = std::pair<std::vector<InstalledApp>, std::set<std::string>>;
  scanJob_.start<Found>(
      [scan = env_.scanInstalledApps, movable = env_.bundleMovable](const BMJob::Context& context) {
        Found found{scan(context.stop()), {}};
        // Without a `movable` check the set stays empty, so no app is recorded as unmovable.
        if (movable)
          for (const InstalledApp& app : found.first)
            if (!movable(app.appPath)) found.second.insert(app.id);
        return found;
      },
      [this](BMJob::Result<Found> result) {
        if (result.stopped) return;
        // A failed scan only ends the scanning state: the previous list stays and `landScan` is
        // not reached.
        if (!result.value) {
          setIsScanning(false);
          return;
        }
        landScan(std::move(result.value->first), std::move(result.value->second));
      });
}

void UninstallViewModel::landScan(std::vector<InstalledApp> found, std::set<std::string> unmovable) {
  // The detail is invalidated only when the set differs, so a rescan that finds the same bundles
  // leaves it alone.
  if (unmovableBundles_ != unmovable) {
    unmovableBundles_ = std::move(unmovable);
    invalidateDetail();
  }
  // The old `apps_` is an input here, so this has to run before `setApps` replaces it. The
  // selection lookup below then searches the new list.
  setApps(appsLists::markCopies(appsLists::keepMeasurements(std::move(found), apps_)));
  setIsScanning(false);
  setHasScanned(true);
  // A selected app that is still listed gets its detail read again. One that vanished is
  // deselected, unless a move result is showing, which keeps the selection in place.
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
  // Lanes are abandoned before the queue is rebuilt, because a landing takes its next index from
  // `measureList_` and counts into `measuring_`.
  for (const std::unique_ptr<BMJob>& lane : measureLanes_)
    if (lane->isRunning()) lane->abandon();
  // An unavailable measurement still counts as data, and the queue below takes only apps without
  // data. Resetting it gives such an app another try; `changeApps` is skipped when there is none.
  const bool remeasure = std::any_of(apps_.begin(), apps_.end(),
                                     [](const InstalledApp& app) { return app.data && app.data->unavailable; });
  if (remeasure)
    changeApps([](std::vector<InstalledApp>& apps) {
      for (InstalledApp& app : apps)
        if (app.data && app.data->unavailable) app.data.reset();
    });

  measureList_.clear();
  measureNext_ = 0;
  for (const InstalledApp& app : sortedApps())
    if (!app.data) measureList_.push_back({app.id, app.appId, app.name});
  if (measureList_.empty()) {
    setMeasuring(std::nullopt);
    return;
  }
  // Progress is set before any lane starts, since each landing adds to it. With 10 apps and 3
  // lanes, indexes 0 to 2 start here, `measureNext_` becomes 3, and the landings take the other
  // seven.
  setMeasuring(MeasuringProgress{0, static_cast<int64_t>(measureList_.size())});
  for (const std::unique_ptr<BMJob>& lane : measureLanes_)
    if (measureNext_ < measureList_.size()) launchMeasuring(*lane);
}

// The caller must have checked that `measureNext_` is within the list. The request is copied
// because a new `measureData` can clear the list while the worker runs.
void UninstallViewModel::launchMeasuring(BMJob& lane) {
  const MeasureRequest request = measureList_[measureNext_++];
  using Measured = std::optional<LeftoverScanResult>;
  lane.start<Measured>(
      [request, measure = env_.measureAppData](const BMJob::Context& context) -> Measured {
        if (context.stopRequested()) return std::nullopt;
        return measure(request.appId, request.name, context.stop());
      },
      [this, &lane, id = request.id](BMJob::Result<Measured> result) {
        // A failed measurement lands as an empty one, so the lane still goes on to the next app.
        landMeasured(lane, id, result.value ? std::move(*result.value) : std::nullopt);
      });
}

void UninstallViewModel::landMeasured(BMJob& lane, const std::string& id, std::optional<LeftoverScanResult> measured) {
  if (measured) storeMeasuredData(AppData::fromScanResult(*measured), id);
  // Empty results count as done too, otherwise the progress would never reach its total.
  if (measuring_) setMeasuring(MeasuringProgress{measuring_->done + 1, measuring_->total});
  if (measureNext_ < measureList_.size()) {
    launchMeasuring(lane);
    return;
  }
  // Lanes run dry at different times, so the progress is cleared only by the landing that finds no
  // lane running.
  const bool ended = std::none_of(measureLanes_.begin(), measureLanes_.end(),
                                  [](const std::unique_ptr<BMJob>& each) { return each->isRunning(); });
  if (ended && measuring_) setMeasuring(std::nullopt);
}

void UninstallViewModel::storeMeasuredData(const AppData& data, const std::string& appID) {
  auto app = std::find_if(apps_.begin(), apps_.end(), [&](const InstalledApp& each) { return each.id == appID; });
  // A result is dropped when a later scan removed the app, when the app is a secondary copy, or
  // when nothing changed.
  if (app == apps_.end() || app->isSecondaryCopy || app->data == data) return;
  // An index is passed instead of the iterator, so the lambda relies only on the vector it is
  // handed.
  const size_t index = static_cast<size_t>(app - apps_.begin());
  changeApps([index, &data](std::vector<InstalledApp>& apps) { apps[index].data = data; });
}

// --- The detail of an installed app ---------------------------------------

void UninstallViewModel::cancelDetailLoad() {
  detailJob_.abandon();
  // The landing returns early on a stopped result without touching this flag, so it is cleared
  // here.
  setIsLoadingLeftovers(false);
}

void UninstallViewModel::loadDetailLeftovers(const InstalledApp& app) {
  // This clears the loading flag, so it must come before the flag is set for the new load.
  cancelDetailLoad();
  setIsLoadingLeftovers(true);
  // Exceptions are carried to the landing as values. A `UninstallError` is kept whole because its
  // kind tells a cancelled read from a failed one.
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
      [this, id = app.id, name = app.name](BMJob::Result<Detail> result) {
        if (result.stopped || !result.value) return;
        auto& [found, failure, otherFailure, identities] = *result.value;
        if (found) {
          // The selection may have moved on while the scan ran; the result then belongs to an app
          // no longer shown and is dropped.
          if (selection_ != AppsSelection::installed(id)) return;
          // Computed before `found` is moved into the model on the next line.
          const AppData data = AppData::fromScanResult(*found);
          setDetailLeftovers(std::move(found));
          setDetailIdentities(std::move(identities));
          setDetailUnread(false);
          // The same scan also refreshes the app's data in the list, without a separate measuring
          // run.
          storeMeasuredData(data, id);
          setIsLoadingLeftovers(false);
          return;
        }
        setIsLoadingLeftovers(false);
        // A cancelled read ends quietly, with no error message and no unread mark.
        if (failure && failure->kind() == UninstallError::Kind::cancelled) return;
        setDetailUnread(true);
        setErrorMessage(appsLists::detailFailedMessage(name, failure ? failure->message() : otherFailure));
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
  // Set before the note, whose change redraws what reads it.
  leftBehindCountKnown_ = plan && plan->complete;
  if (plan) {
    // Worked out while `plan->apps` is still intact, because the list is moved into the model
    // further down.
    const bool selectedGone = selection_ && selection_->kind == AppsSelection::Kind::leftBehind &&
                              std::none_of(plan->apps.begin(), plan->apps.end(),
                                           [this](const LeftBehindApp& app) { return app.id == selection_->id; });
    std::optional<std::string> note;
    // An incomplete plan takes precedence over the note on recent changes, which appears only when
    // a complete plan lists no app.
    if (!plan->complete)
      note = tr("Some installed app could not be read, so Brindlemoor can\u2019t tell what is left behind. Nothing "
                "is listed rather than guessed.")
                 .toStdString();
    else if (plan->apps.empty() && plan->changedRecently > 0)
      // Held back is not the same as nothing left.
      note = tr("Nothing to move yet: %n folder(s) left by removed apps changed in the last day and stay where "
                "they are until they have been still for a day.",
                nullptr, static_cast<int>(std::min<int64_t>(plan->changedRecently, INT_MAX)))
                 .toStdString();
    setLeftBehind(std::move(plan->apps));
    // The nonce belongs to the list just stored; `moveLeftBehind` hands it back together with
    // entries from that list.
    setLeftBehindNonce(plan->nonce);
    setLeftBehindNote(note);
    if (selectedGone && !result_) setSelection(std::nullopt);
  } else {
    // The reason goes in brackets after "apps", as in "removed apps (reason), so none"; without
    // one the placeholder becomes empty and the sentence still reads whole.
    const QString why =
        failure && !failure->empty() ? QStringLiteral(" (%1)").arg(QString::fromStdString(*failure)) : QString();
    setLeftBehindNote(tr("Brindlemoor couldn\u2019t look for leftovers of removed apps%1, so none are listed and "
                         "nothing was changed. Check that you can open your app folders in Files, then look again.")
                          .arg(why)
                          .toStdString());
  }
  ensureSelection();
}

}  // namespace bm
