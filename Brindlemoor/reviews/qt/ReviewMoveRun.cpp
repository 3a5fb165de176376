/*
 * Carries ticked review items through a vault move: plan, confirmation, move and landing. The
 * session's stage is the guard throughout: plan() starts only from browsing, confirm() only from
 * confirming, and reset() does nothing while working. Planning and moving run on workers, while
 * their landings run on the main thread and change the session there. landPlan() sorts the plan
 * into what may move and what is left out, and the plan's nonce is kept for the move that follows.
 * Optional callbacks let the owning review supply expected identities, trim copies, add checks and
 * hear of refusals and moves.
 */
#include "reviews/qt/ReviewMoveRun.h"

#include <stdexcept>
#include <utility>

#include "base/SaturatingAdd.h"
#include "jobs/qt/WorkCenter.h"
#include "reviews/qt/ReviewMoveWords.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/MoveWords.h"

namespace bm {

using Stage = VaultReviewSession::Stage;

QString stayedNotice(const MoveRecord& record) {
  const QStringList stayed = problemLines(record);
  if (stayed.isEmpty()) return {};
  // tr fills in the count and arg the first problem only: three lines give "3 stayed in place"
  // followed by the first of them.
  return ReviewMoveWords::tr("%n stayed in place \u2014 %1", nullptr, static_cast<int>(stayed.size()))
      .arg(stayed.front());
}

namespace {

// Throws while the members are being built, because planRun_ and moveRun_ dereference `workers`
// and a null must not get that far.
const ReviewMoveRun::Environment& checkedRunEnvironment(const ReviewMoveRun::Environment& env) {
  if (!env.workCenter || !env.journal || !env.workers)
    throw std::invalid_argument("A review's moves need a work center, a journal and a worker pool.");
  return env;
}

}  // namespace

ReviewMoveRun::ReviewMoveRun(QString title, std::string journalTitle, VaultReviewSession& session, Environment env,
                             QObject* parent)
    : QObject(parent),
      title_(std::move(title)),
      journalTitle_(std::move(journalTitle)),
      session_(session),
      env_(checkedRunEnvironment(env)),
      planRun_(this, *env_.workers),
      moveRun_(this, *env_.workers) {
  connect(&session_, &VaultReviewSession::moveConfirmed, this, &ReviewMoveRun::confirm);
}

WorkCenter& ReviewMoveRun::workCenter() const {
  return *env_.workCenter;
}

ReclaimJournal& ReviewMoveRun::journal() const {
  return *env_.journal;
}

void ReviewMoveRun::plan(const ExpectedMap& ticked) {
  if (session_.stage() != Stage::browsing || ticked.empty()) return;
  std::vector<std::string> paths;
  for (const auto& [path, expected] : ticked) paths.push_back(path);
  const auto total = static_cast<int64_t>(paths.size());
  // Set before the job starts, so a second request finds the stage no longer browsing and returns.
  session_.setStage(Stage::planning);
  session_.setNotice(std::nullopt);
  BMJobRow row;
  row.title = reviewMoveWords::planJobTitle(total);
  row.context = title_;
  row.detail = tr("Each one is checked before it may move…");
  row.canStop = false;
  row.endsOnLanding = true;
  planRun_.showIn(env_.workCenter, std::move(row));
  // Cleared for each plan, so a reset during an earlier one cannot drop this one.
  planDropped_ = false;
  // The job holds its own paths and a copy of the vault handle, and does not touch the session;
  // only the landing does.
  planRun_.start<VaultPlan>(
      [vault = env_.vault, paths = std::move(paths), roots = std::vector{env_.home}, total](const BMJob::Context& run) {
        auto meter = std::make_shared<VaultMeter>(total, [run](const VaultMeter::Reading& reading) {
          // The divisor is at least 1, so a total of zero gives a fraction and not a division by
          // zero.
          const double fraction =
              static_cast<double>(reading.done) / static_cast<double>(std::max<int64_t>(reading.total, 1));
          run.progress({fraction, reviewMoveWords::planJobDetail(reading.done, reading.total)});
        });
        return vault->plan(paths, roots, meter);
      },
      [this](BMJob::Result<VaultPlan> planned) {
        // A plan that went through hands over to the confirmation and its
        // move, which has a row of its own; one that threw says why.
        if (planned.value)
          planRun_.dropRow();
        else
          planRun_.finishRow(WorkCenter::Job::Outcome::failed(QString::fromStdString(planned.error)));
        // A plan that threw lands as an empty one, which leads back to browsing with nothing to
        // move.
        landPlan(planned.value ? *planned.value : VaultPlan{});
      });
}

void ReviewMoveRun::landPlan(const VaultPlan& plan) {
  // A reset since: the plan was for ticks that are gone.
  if (std::exchange(planDropped_, false)) {
    // The exchange above has already cleared the flag. Leaving planning here is what lets the next
    // plan start.
    if (session_.stage() == Stage::planning) session_.setStage(Stage::browsing);
    return;
  }
  // Asked for now and not when planning began, so items are held against the report as it stands
  // at landing. Without the callback the map is empty, and each item not denied counts as changed.
  const ExpectedMap expected = currentExpected ? currentExpected() : ExpectedMap{};
  const std::set<std::string>& ticked = session_.selection();
  std::map<std::string, Refusal> refusals;
  std::set<Refusal> reasons;
  std::vector<VaultPlanItem> accepted;
  int64_t changed = 0;
  int64_t gone = 0;
  for (const VaultPlanItem& item : plan.items) {
    if (item.denied) {
      refusals[item.requestedPath] = *item.denied;
      reasons.insert(*item.denied);
      continue;
    }
    auto recorded = expected.find(item.requestedPath);
    // A path the current report does not know has nothing to compare with.
    const bool same =
        recorded != expected.end() && recorded->second.device == item.dev && recorded->second.inode == item.ino &&
        (!recorded->second.changed || *recorded->second.changed == std::make_pair(item.ctimeSec, item.ctimeNsec)) &&
        (!recorded->second.size || *recorded->second.size == item.size);
    if (!same) {
      ++changed;
      // Also entered as a refusal, so the path loses its tick and onRefused hears of it.
      refusals[item.requestedPath] = RefusalKind::identityChanged;
      continue;
    }
    // Unticked meanwhile: it moved through the other review, or a report
    // change took its tick.
    if (!ticked.contains(item.requestedPath)) {
      // Counted apart because these are not refusals and must not enter the subtraction below.
      ++gone;
      continue;
    }
    accepted.push_back(item);
  }
  std::set<std::string> selection = session_.selection();
  for (const auto& [path, reason] : refusals) selection.erase(path);
  // One copy of a duplicate stays: the ticked copies beyond it are left out
  // and unticked now, and the confirmation says why.
  int64_t keptCopies = 0;
  if (trimMove && !accepted.empty()) {
    // trimMove gets only what passed the checks above, so a copy that cannot move does not count
    // among those leaving.
    std::vector<VaultPlanItem> trimmed = trimMove(accepted);
    std::set<std::string> moving;
    for (const VaultPlanItem& item : trimmed) moving.insert(item.requestedPath);
    for (const VaultPlanItem& item : accepted)
      if (!moving.contains(item.requestedPath)) {
        ++keptCopies;
        selection.erase(item.requestedPath);
      }
    accepted = std::move(trimmed);
  }
  session_.setSelection(std::move(selection));
  if (onRefused) onRefused(refusals);
  // `refusals` holds denied and changed paths, so the changed ones are taken off before `gone`
  // joins them. With 2 denied, 1 changed and 1 unticked: 3 - 1 = 2 refused, then changed becomes
  // 2, and leftOut is 4 when no copy was kept.
  const int64_t refusedCount = static_cast<int64_t>(refusals.size()) - changed;
  changed += gone;
  planNonce_ = plan.planNonce;
  VaultReviewSession::Confirmation confirmation;
  confirmation.itemCount = static_cast<int64_t>(accepted.size());
  confirmation.leftOut = refusedCount + changed + keptCopies;
  confirmation.refused = refusedCount;
  confirmation.changed = changed;
  confirmation.keptCopies = keptCopies;
  confirmation.items = std::move(accepted);
  const bool nothing = confirmation.items.empty();
  // Stored before the stage changes, so whoever reacts to confirming finds the new items. It is
  // stored even when empty, which replaces the last counts.
  session_.setConfirmation(std::move(confirmation));
  if (nothing) {
    session_.setStage(Stage::browsing);
    session_.setNotice(VaultReviewSession::NothingToMove{reasons, changed, keptCopies});
    return;
  }
  session_.setStage(Stage::confirming);
}

// Any other stage returns at once, so a second confirmation cannot start a second move.
void ReviewMoveRun::confirm() {
  if (session_.stage() != Stage::confirming) return;
  std::vector<VaultPlanItem> items = session_.confirmation().items;
  // Trimmed again, as the other copies may have changed while the confirmation was open.
  if (trimMove) items = trimMove(std::move(items));
  session_.setStage(Stage::working);
  const auto total = static_cast<int64_t>(items.size());
  // Totals and moving_ are taken from the trimmed list, before the items are handed to the
  // request.
  uint64_t totalBytes = 0;
  moving_.clear();
  for (const VaultPlanItem& item : items) {
    totalBytes = saturatingAdd(totalBytes, item.physicalBytes);
    moving_.insert(item.requestedPath);
  }
  // Until the mover's first report the bar says nothing has moved yet, not
  // what the last move moved.
  session_.setMoveProgress({0, total, 0, totalBytes});
  // The entry is opened before the job starts, so the request can carry its id and the move is
  // recorded under it.
  const Uuid entry = journal().beginEntry(journalTitle_, JournalEntry::Kind::findings);
  BMJobRow row;
  row.title = reviewMoveWords::moveJobTitle(total);
  row.context = title_;
  row.detail = tr("Checking each one again as it moves…");
  row.endsOnLanding = true;  // the landing words what moved
  moveRun_.showIn(env_.workCenter, std::move(row));
  VaultService::MoveRequest request;
  request.items = std::move(items);
  request.planNonce = planNonce_;
  request.context = JournalContext{entry, journalTitle_};
  request.journal = &journal();
  // Built from request.items, since `items` has been moved from by now.
  if (checkBeforeMove) request.alsoCheck = checkBeforeMove(request.items);
  moveRun_.start<VaultMoveResult>(
      [this, vault = env_.vault, request = std::move(request), total](const BMJob::Context& run) mutable {
        // The meter has no report of its own; it carries the run's stop token. Progress comes
        // through request.progress instead.
        request.meter = std::make_shared<VaultMeter>(total, VaultMeter::Report{}, run.stop());
        // Each batch's progress lands on the main thread, where the run lives.
        request.progress = [this, run](const VaultMoveProgress& progress) {
          run.onMainThread([this, progress] { showMoveProgress(progress); });
        };
        return vault->moveToTrash(request);
      },
      [this, total, totalBytes](BMJob::Result<VaultMoveResult> moved) {
        // A stopped run is not a failure and gets no error. Either way a missing value lands as an
        // empty result, so the session leaves the working stage.
        if (!moved.value && !moved.stopped) {
          moveRun_.finishRow(WorkCenter::Job::Outcome::failed(QString::fromStdString(moved.error)));
        }
        landMove(moved.value ? *moved.value : VaultMoveResult{}, total, totalBytes);
      });
}

void ReviewMoveRun::showMoveProgress(const VaultMoveProgress& progress) {
  session_.setMoveProgress({progress.moved, progress.total, progress.movedBytes, progress.totalBytes});
  if (const std::optional<Uuid>& row = moveRun_.rowID()) {
    // Measured in bytes, not items: 300 of 1200 bytes gives 0.25 however many files that is. Items
    // of no size at all keep the bar at 0.
    const double fraction = progress.totalBytes == 0
                                ? 0.0
                                : static_cast<double>(progress.movedBytes) / static_cast<double>(progress.totalBytes);
    workCenter().update(
        *row, std::nullopt,
        reviewMoveWords::moveJobDetail(progress.moved, progress.total, progress.movedBytes, progress.totalBytes),
        WorkCenter::FractionUpdate(fraction));
  }
}

void ReviewMoveRun::landMove(const VaultMoveResult& result, int64_t total, uint64_t totalBytes) {
  const auto moved = static_cast<int64_t>(result.movedPaths.size());
  if (moveRun_.rowID()) {
    const reviewMoveWords::MoveClosing closing =
        reviewMoveWords::moveClosing(moved, result.movedBytes, result.skippedCount, leftItsPlace(result.record));
    const QString& line = closing.line;
    using Outcome = WorkCenter::Job::Outcome;
    moveRun_.finishRow(closing.kind == reviewMoveWords::MoveClosing::Kind::done      ? Outcome::done(line)
                       : closing.kind == reviewMoveWords::MoveClosing::Kind::stopped ? Outcome::stopped(line)
                                                                                     : Outcome::failed(line));
  }
  moving_.clear();
  session_.setMoveProgress({moved, total, result.movedBytes, totalBytes});
  std::set<std::string> selection = session_.selection();
  // Only what moved loses its tick; items that stayed remain ticked and can be tried again.
  for (const std::string& path : result.movedPaths) selection.erase(path);
  session_.setSelection(std::move(selection));
  VaultReviewSession::Confirmation confirmation = session_.confirmation();
  // The items are spent and must not be confirmed again, while the left-out counts stay for the
  // closing words.
  confirmation.items.clear();
  confirmation.itemCount = 0;
  session_.setConfirmation(std::move(confirmation));
  // Nothing moved, so the review returns to browsing with the reason, and onMoved is not called.
  if (result.movedPaths.empty()) {
    session_.setStage(Stage::browsing);
    session_.setNotice(nothingMovedNotice(result.record));
    return;
  }
  // Called before the stage turns to done, so the owner has dealt with the moved paths by then.
  if (onMoved) onMoved(result.movedPaths);
  if (const QString stayed = stayedNotice(result.record); !stayed.isEmpty()) session_.setNotice(stayed);
  session_.setStage(Stage::done);
}

void ReviewMoveRun::reset() {
  // A move under way cannot be taken back here; its landing sets the stage.
  if (session_.stage() == Stage::working) return;
  // The plan still lands, and this flag tells landPlan to discard it.
  if (planRun_.isRunning()) planDropped_ = true;
  session_.setSelection({});
  session_.setConfirmation({});
  session_.setNotice(std::nullopt);
  // A plan under way keeps its stage until it lands (as nothing).
  if (session_.stage() != Stage::planning) session_.setStage(Stage::browsing);
}

}  // namespace bm
