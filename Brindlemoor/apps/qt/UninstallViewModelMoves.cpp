/*
 * Moves the checked items to the Trash, shows what happened, puts a result back and remembers
 * which left-behind apps to keep. `moveChecked` picks `uninstall` or `moveLeftBehind`; both freeze
 * their input in a work closure and pass it to `runMove`, which runs it in the background and
 * closes the job row. The matching landing then updates the lists, ticks and result, if the model
 * still exists. `isMoving` is set when a move or Put Back starts and cleared by its landing. A Put
 * Back ends with a new scan.
 */
#include <QPointer>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "apps/qt/UninstallViewModel.h"
#include "jobs/qt/WorkCenter.h"
#include "platform/Logging.h"
#include "platform/PreferenceStore.h"
#include "vault/JournalLabels.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

QString checkedAgain() {
  return UninstallViewModel::tr("Each item is checked again before it goes to the Trash.");
}

// The callers look up file paths in this set (`appPath`, `leftover.path`, `entry.path`), so an
// item's id has to equal its path to count as ticked.
std::set<std::string> checkedIDs(const std::vector<AppsDetailItem>& items) {
  std::set<std::string> ids;
  for (const AppsDetailItem& item : items) ids.insert(item.id);
  return ids;
}

}  // namespace

void UninstallViewModel::moveChecked() {
  if (!canMove()) return;
  if (std::optional<InstalledApp> app = selectedInstalledApp()) {
    uninstall(*app);
  } else if (std::optional<LeftBehindApp> gone = selectedLeftBehindApp()) {
    moveLeftBehind(*gone);
  }
}

namespace {

// A move's job, kept by the work center (or the model when there is none)
// rather than by the model: the move runs to its end and closes its row even
// when the model is gone meanwhile.
class MoveJobHolder : public QObject {
 public:
  MoveJobHolder(QObject* parent, const BMJob::Runner& runner) : QObject(parent), job(this, runner) {}
  BMJob job;
};

}  // namespace

void UninstallViewModel::runMove(const QString& jobTitle, MoveWork work, MoveLanding land) {
  setIsMoving(true);
  setErrorMessage(std::nullopt);
  WorkCenter* center = env_.workCenter;
  // Parenting the holder to the work center lets the move outlive the model. Without a center the
  // model is the parent, and the job goes with it.
  auto* holder = new MoveJobHolder(center ? static_cast<QObject*>(center) : this, env_.runInBackground);
  BMJobRow row;
  row.title = jobTitle;
  row.detail = checkedAgain();
  row.origin = BMSection::apps;
  row.canStop = false;
  row.endsOnLanding = true;  // the landing words what moved
  holder->job.showIn(center, std::move(row));
  using Outcome = UninstallService::RecycleOutcome;
  // The work ignores the job context, in keeping with a row that cannot be stopped.
  holder->job.start<Outcome>(
      [work = std::move(work)](const BMJob::Context&) { return work(); },
      [holder, land = std::move(land), model = QPointer<UninstallViewModel>(this),
       paths = shownPaths()](BMJob::Result<Outcome> result) {
        // Deferred deletion, because this lambda is being run by the holder's own job.
        holder->deleteLater();
        // A failed job lands as an empty outcome. With no moved paths, `landedSomething` treats it
        // as nothing moved and keeps the ticks.
        Outcome outcome = result.value ? std::move(*result.value) : Outcome{};
        if (holder->job.rowID()) {
          // `paths` was captured when the move started, so the row can be worded even after the
          // model is gone.
          const appsLists::JobClosing closing = appsLists::jobClosing(outcome, paths);
          // When the job itself failed, its error text replaces the closing line, and the row
          // counts as failed whatever `closing` says.
          const QString line = QString::fromStdString(result.value ? closing.line : result.error);
          const bool failed = closing.failed || !result.value;
          holder->job.finishRow(failed ? WorkCenter::Job::Outcome::failed(line) : WorkCenter::Job::Outcome::done(line));
        }
        // The row is finished first, so it closes whether or not there is a model left to land in.
        if (model) land(*model, outcome);
      });
}

void UninstallViewModel::uninstall(const InstalledApp& app) {
  const std::set<std::string> ticked = checkedIDs(checkedItems());
  // Decides the wording and the journal kind. With two leftovers ticked but not the bundle, the
  // job reads "Moving the data of" and is journaled as `leftovers`, not `uninstall`.
  const bool moveBundle = ticked.count(app.appPath) > 0;
  std::vector<Leftover> items;
  // Leftovers located under "extra" are left out of the move even when ticked.
  if (detailLeftovers_)
    for (const Leftover& leftover : detailLeftovers_->leftovers)
      if (ticked.count(leftover.path) && leftover.locationId != "extra") items.push_back(leftover);
  UninstallService::JournalRequest request;
  // The app is still installed when only its data moves: that is its data,
  // not what a removed app left.
  request.title = journalLabel(moveBundle ? JournalLabel::uninstalled : JournalLabel::dataOf, app.name);
  request.kind = moveBundle ? JournalEntry::Kind::uninstall : JournalEntry::Kind::leftovers;
  request.group = journalLabel(JournalLabel::itsData);
  const QString name = QString::fromStdString(app.name);
  const QString title = moveBundle ? tr("Uninstalling %1").arg(name) : tr("Moving the data of %1").arg(name);
  // Everything is captured by value, `copiesOf(app)` included, so the background work never reads
  // the model, whose selection and detail can change meanwhile.
  MoveWork work = [app, moveBundle, items = std::move(items), tokens = detailIdentities_, request,
                   copies = copiesOf(app), isRunning = env_.isRunning, move = env_.uninstallApp] {
    // Checked once more right before anything moves.
    if (isRunning && std::any_of(copies.begin(), copies.end(), isRunning)) {
      UninstallService::RecycleOutcome refused;
      refused.notes = {{UninstallService::Note::Kind::appOpen, app.appPath, app.name, {}, {}}};
      return refused;
    }
    return appsLists::withoutUnmoved(move(app, moveBundle, items, app.fileIdentity, tokens, request));
  };
  runMove(title, std::move(work), [app](UninstallViewModel& model, const UninstallService::RecycleOutcome& outcome) {
    model.landUninstall(app, outcome);
  });
}

// Shared first step of both landings. It ends the moving state either way; on false the caller
// must return and leave the lists and ticks as they are.
bool UninstallViewModel::landedSomething(const UninstallService::RecycleOutcome& outcome) {
  setIsMoving(false);
  if (!outcome.movedPaths.empty()) return true;
  setErrorMessage(appsLists::nothingMovedMessage(outcome, shownPaths()));  // the ticks stay for another try
  return false;
}

void UninstallViewModel::landUninstall(const InstalledApp& app, const UninstallService::RecycleOutcome& outcome) {
  if (!landedSomething(outcome)) return;
  // The app leaves the list only if its bundle moved. If three leftovers moved but the bundle did
  // not, the app stays listed and its detail is read again below.
  if (outcome.appMoved)
    changeApps([&app](std::vector<InstalledApp>& apps) {
      std::erase_if(apps, [&app](const InstalledApp& each) { return each.id == app.id; });
    });
  setToggled({});
  setResult(appsLists::moveResult(outcome, app.name, false, shownPaths()));
  if (!outcome.appMoved) {
    // Looked up again because `app` is a copy from before the move, and a scan may have changed
    // the list since.
    auto still =
        std::find_if(apps_.begin(), apps_.end(), [&app](const InstalledApp& each) { return each.id == app.id; });
    if (still != apps_.end()) loadDetailLeftovers(*still);
  }
  // Removing an app changes what counts as left behind, so the plan is made anew. The result is
  // set before this, which keeps `landPlan` from clearing the selection under it.
  planLeftBehind();
}

void UninstallViewModel::moveLeftBehind(const LeftBehindApp& app) {
  // The nonce arrives with a landed plan; without one there is no list to move from.
  if (!leftBehindNonce_) return;
  const std::set<std::string> ticked = checkedIDs(checkedItems());
  std::vector<OrphanLeftoverEntry> entries;
  for (const OrphanLeftoverEntry& entry : app.entries)
    if (ticked.count(entry.path)) entries.push_back(entry);
  UninstallService::JournalRequest request{"Leftovers of " + app.name, JournalEntry::Kind::leftovers, "Leftovers"};
  MoveWork work = [entries = std::move(entries), nonce = *leftBehindNonce_, request, move = env_.recycleLeftBehind] {
    return appsLists::withoutUnmoved(move(entries, nonce, request));
  };
  runMove(tr("Moving what %1 left").arg(QString::fromStdString(app.name)), std::move(work),
          [app](UninstallViewModel& model, const UninstallService::RecycleOutcome& outcome) {
            model.landLeftBehindMove(app, outcome);
          });
}

void UninstallViewModel::landLeftBehindMove(const LeftBehindApp& app, const UninstallService::RecycleOutcome& outcome) {
  if (!landedSomething(outcome)) return;
  // Edited as a copy, so `leftBehind_` changes only through its setter.
  std::vector<LeftBehindApp> apps = leftBehind_;
  auto listed = std::find_if(apps.begin(), apps.end(), [&app](const LeftBehindApp& each) { return each.id == app.id; });
  if (listed != apps.end()) {
    // Only moved entries go. If two of three moved, the app stays with one entry; if all three
    // moved, it is dropped from the list.
    std::erase_if(listed->entries,
                  [&outcome](const OrphanLeftoverEntry& entry) { return outcome.movedPaths.count(entry.path) > 0; });
    if (listed->entries.empty()) apps.erase(listed);
    setLeftBehind(std::move(apps));
  }
  setToggled({});
  setResult(appsLists::moveResult(outcome, app.name, true, shownPaths()));
}

// --- Put Back ---------------------------------------------------------------

void UninstallViewModel::putBack() {
  // Only a result with a journal entry can be put back, as that id is all the request carries.
  if (!result_ || !result_->journalEntryID || !env_.putBack) return;
  setIsMoving(true);
  QPointer<UninstallViewModel> model(this);
  // The result is copied along, so the landing annotates the one that was put back even if
  // `result_` has changed by then.
  env_.putBack(*result_->journalEntryID, [model, shown = *result_](const PutBackSummary& summary) {
    if (model) model->landPutBack(shown, summary);
  });
}

void UninstallViewModel::landPutBack(AppsMoveResult shown, const PutBackSummary& summary) {
  setIsMoving(false);
  // What left the Trash without getting back is said apart: it is not there.
  const QString left = leftOutsideSentence(summary.skippedReasons);
  const auto outside = std::count_if(summary.skippedReasons.begin(), summary.skippedReasons.end(), leftOutsideTheTrash);
  // Items outside the Trash are taken off the skipped count because `left` reports them. With five
  // skipped and two of them outside, the note counts three.
  shown.putBackNote =
      appsLists::putBackNote(summary.restoredCount, summary.restoredBytes,
                             static_cast<int64_t>(summary.skippedPaths.size()) - outside, summary.alreadyBackCount);
  if (!left.isEmpty()) *shown.putBackNote += " " + left.toStdString();
  // The result stays on screen: it must not go on saying that what came
  // back (by this Put Back or before it) is in the Trash.
  for (AppsMovedLine& line : shown.lines)
    line.cameBack = summary.restoredPaths.count(line.id) > 0 || summary.alreadyBackPaths.count(line.id) > 0;
  // True as soon as one item is back, now or from before. The headline also needs an empty skipped
  // list: four restored and one skipped keeps the old wording.
  const bool allBack = summary.restoredCount > 0 || !summary.alreadyBackPaths.empty();
  if (allBack && summary.skippedPaths.empty() && !shown.backHeadline.empty()) shown.headline = shown.backHeadline;
  setResult(std::move(shown));
  // The restored apps must reappear in the list, so it is read afresh. `landScan` sets the flag
  // again and keeps the selection while the result is showing.
  setHasScanned(false);
  scanApps();
}

// --- Left-behind apps kept for a reinstall ---------------------------------

void UninstallViewModel::loadKept() {
  if (!env_.preferences) return;
  keptLeftBehind_ = readKeptLeftBehind(*env_.preferences);
}

void UninstallViewModel::saveKeptLeftBehind() {
  // Saving is silently skipped when it is turned off or there is no store; the kept set then lasts
  // only as long as the model.
  if (!persistsKept_ || !env_.preferences) return;
  // A set iterates in ascending order.
  nlohmann::json array = nlohmann::json::array();
  for (const std::string& id : keptLeftBehind_) array.push_back(id);
  // A failed write is logged and goes no further, so the set in memory stays changed for this
  // session.
  try {
    env_.preferences->setJson(keptLeftBehindKey, array.dump());
  } catch (const std::exception& error) {
    logLine("apps", std::string("The kept left-behind apps were not saved: ") + error.what());
  }
}

void UninstallViewModel::keepLeftBehind() {
  const std::optional<LeftBehindApp> app = selectedLeftBehindApp();
  if (!app) return;
  std::set<std::string> kept = keptLeftBehind_;
  kept.insert(app->id);
  setKeptLeftBehind(std::move(kept));
  saveKeptLeftBehind();
  // The kept app is deselected and its ticks dropped before `ensureSelection`, so that call starts
  // from an empty selection.
  setSelection(std::nullopt);
  setToggled({});
  ensureSelection();
}

// Reverses `keepLeftBehind` for the selected app but leaves selection and ticks alone. Erasing an
// id that was not kept changes nothing.
void UninstallViewModel::stopKeeping() {
  const std::optional<LeftBehindApp> app = selectedLeftBehindApp();
  if (!app) return;
  std::set<std::string> kept = keptLeftBehind_;
  kept.erase(app->id);
  setKeptLeftBehind(std::move(kept));
  saveKeptLeftBehind();
}

}  // namespace bm
