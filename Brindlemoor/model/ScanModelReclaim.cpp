// The reclaim flow of ScanModel: vault planning, the checked move, its
// result, Put Back and the progress lines of their jobs.
#include <QPointer>
#include <algorithm>
#include <stdexcept>

#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/BMJob.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "model/ScanJobWords.h"
#include "model/ScanModel.h"
#include "model/ScanRules.h"
#include "platform/Logging.h"
#include "platform/Trash.h"
#include "platform/qt/MainThread.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/MoveWords.h"
#include "vault/qt/PlanWords.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

// Adds up the physical size of the given items with a saturating sum, so an extreme total stays at
// the top of the range and can't wrap round to a small number. An empty list gives 0, which later
// makes the move's progress fall back to counting items.
uint64_t physicalTotal(const std::vector<VaultPlanItem>& items) {
  uint64_t total = 0;
  for (const VaultPlanItem& item : items) total = saturatingAdd(total, item.physicalBytes);
  return total;
}

}  // namespace

// Dereferences the pointer in env_ without a check, so a work center must be set before a plan, a
// move or a Put Back starts or ends a job.
WorkCenter& ScanModel::workCenter() const {
  return *env_.workCenter;
}

ReclaimJournal& ScanModel::journal() const {
  return journal_;
}

// The generation tags readings that belong to one plan, so applyMeterReading can drop those of an
// earlier one. A move passes nullopt, and its readings are then accepted for as long as any work
// is shown.
VaultMeterRef ScanModel::makeMeter(int64_t total, std::optional<Uuid> generation, std::stop_token stop) {
  QPointer<ScanModel> self(this);
  // Called on the vault's threads: each reading becomes a queued call.
  return std::make_shared<VaultMeter>(
      total,
      [this, self, generation](const VaultMeter::Reading& reading) {
        // The reading is captured by value, so the queued call still has its numbers after the
        // vault's thread has gone on.
        postToMainThread(self, [this, reading, generation] {
          applyMeterReading(reading.done, reading.total, reading.entries, generation);
        });
      },
      std::move(stop));
}

// Opens the line in the work center and keeps its id in flow_, where the progress, finishing and
// removal code looks it up. An empty workJob() therefore means that there is no open line left to
// update.
void ScanModel::startJob(const std::string& title, const std::string& detail) {
  QPointer<ScanModel> model(this);
  const std::optional<QString> context = QString::fromStdString(workLabel());
  Uuid job =
      workCenter().start(QString::fromStdString(title), context, QString::fromStdString(detail), workOrigin(), [model] {
        // The work center may keep this callback longer than the model lives; the QPointer turns
        // null when the model is destroyed, and the stop then does nothing.
        if (model) model->stopJob();
      });
  flow_->setWorkJob(job);
}

// --- Vault planning -------------------------------------------------------------

void ScanModel::planReclaim(const std::vector<std::string>& paths, const std::string& workLabel,
                            std::optional<BMSection> origin) {
  // A plan starts only from browsing and with at least one path; otherwise the call returns with
  // no job, notice or change of stage.
  if (stage() != Stage::browsing || paths.empty()) return;
  flow_->setStage(Stage::planning);
  setPageNotice(std::nullopt);
  // Each plan gets its own random generation, so a reading still queued from a stopped plan can't
  // change the numbers of the next one.
  const Uuid generation = Uuid::random();
  const std::vector<std::string> roots = {env_.homeFolder};
  flow_->beginPlan(generation, workLabel, origin);
  const auto count = static_cast<int64_t>(paths.size());
  // A stop source can't be reset once a stop was requested, so each run needs a new one. The meter
  // and the vault call share its token.
  reclaimStop_ = std::stop_source();
  VaultMeterRef meter = makeMeter(count, generation, reclaimStop_.get_token());
  flow_->setMeter(meter);
  flow_->setWork(Work{Work::Phase::checking, 0, count, 0, 0, 0, 0, false});
  startJob(planJobTitle(count).toStdString(), tr("Reading each one whole before it may move…").toStdString());

  // A cancelled plan has no value and no failure.
  planJob_.start<std::optional<VaultPlan>>(
      [vault = vault_, paths, roots, meter, stop = reclaimStop_.get_token()](const BMJob::Context&) {
        // Only a cancellation becomes an empty plan here. Other errors leave the lambda and reach
        // the callback below as a result without a value.
        try {
          return std::optional<VaultPlan>(vault->plan(paths, roots, meter, stop));
        } catch (const CleanerError& error) {
          if (error.isCancellation()) return std::optional<VaultPlan>();
          throw;
        }
      },
      [this](BMJob::Result<std::optional<VaultPlan>> result) {
        // The outer optional tells whether the job ended without an error, the inner one whether
        // there is a plan. A cancelled check has the first without the second, and failPlan then
        // gets nullopt in place of an error text.
        if (result.value && *result.value)
          arrivePlan(**result.value);
        else
          failPlan(result.value ? std::nullopt : std::optional<std::string>(result.error));
      });
}

// Signals the shared token and both jobs, so callers needn't know whether a plan or a move is
// running. It leaves the stage alone; that is up to the caller.
void ScanModel::stopReclaimRun() {
  reclaimStop_.request_stop();
  planJob_.stop();
  moveJob_.stop();
}

// Splits the plan into items that may move and refused ones, then either asks for confirmation or
// goes back to browsing. A plan that arrives after stopWork has left the planning stage is
// ignored.
void ScanModel::arrivePlan(const VaultPlan& plan) {
  if (stage() != Stage::planning) return;
  std::vector<VaultPlanItem> allowed;
  std::set<Refusal> reasons;
  for (const VaultPlanItem& item : plan.items) {
    if (item.denied)
      reasons.insert(*item.denied);
    else
      allowed.push_back(item);
  }
  // With 5 items of which 2 are refused for the same reason, allowed holds 3, deniedCount is 5 - 3
  // = 2 and reasons holds a single entry, because it is a set.
  const auto deniedCount = static_cast<int64_t>(plan.items.size() - allowed.size());
  // The nonce is stored next to the allowed items because confirmReclaim must hand both to the
  // move together.
  flow_->setChecked(allowed, deniedCount, reasons, plan.planNonce);
  scanFindings_->deny(plan.items);
  flow_->setWork(std::nullopt);
  // This also covers a plan with no items at all. The job ends as failed and the confirming stage
  // is skipped, as there is nothing to confirm.
  if (allowed.empty()) {
    setPageNotice(PageNotice::nothingMayMove(reasons, deniedCount));
    if (workJob()) {
      workCenter().finish(*workJob(), WorkCenter::Job::Outcome::failed(refusedPlanJobLine(reasons, deniedCount)));
      flow_->setWorkJob(std::nullopt);
    }
    flow_->setStage(Stage::browsing);
    return;
  }
  const QString line = planClosingLine(static_cast<int64_t>(allowed.size()), physicalTotal(allowed));
  if (workJob()) {
    workCenter().finish(*workJob(), WorkCenter::Job::Outcome::done(line));
    // The finished line's id moves to checkedJob_, so stopWork can still remove it if the user
    // backs out. Clearing the work job keeps later progress and abandonPlan away from it.
    checkedJob_ = workJob();
    flow_->setWorkJob(std::nullopt);
  }
  flow_->setStage(Stage::confirming);
}

// A nullopt failure means a cancelled check, whose job line is simply removed by abandonPlan. With
// a failure text the line is finished and its id cleared first, so abandonPlan finds no job and
// only resets the stage.
void ScanModel::failPlan(const std::optional<std::string>& failure) {
  flow_->setWork(std::nullopt);
  if (failure && workJob()) {
    // The vault itself failed: the job says why rather than vanishing.
    logLine("ScanModel", "Checking before the move failed: " + *failure);
    workCenter().finish(*workJob(), WorkCenter::Job::Outcome::failed(QString::fromStdString(*failure)));
    flow_->setWorkJob(std::nullopt);
  }
  abandonPlan();
}

void ScanModel::abandonPlan() {
  if (workJob()) {
    workCenter().remove(*workJob());
    flow_->setWorkJob(std::nullopt);
  }
  flow_->setStage(Stage::browsing);
}

void ScanModel::stopWork() {
  // Backing out is possible while checking or waiting for confirmation. A running move is not
  // handled here, since items may already have left their places; stopJob only asks it to stop.
  if (stage() != Stage::planning && stage() != Stage::confirming) return;
  // Nothing waits for a confirmation any more.
  if (stage() == Stage::confirming && checkedJob_) workCenter().remove(*checkedJob_);
  checkedJob_.reset();
  flow_->dropPlan();
  planJob_.abandon();
  stopReclaimRun();
  flow_->clearConfirmItems();
  flow_->setWork(std::nullopt);
  // From confirming, the work job is already empty and this only resets the stage; from planning,
  // it also removes the running job's line.
  abandonPlan();
}

// Runs when the job's line is stopped. A move stays in the working stage until finishMove has
// recorded what was moved, while a plan has changed nothing on disk and is dropped at once.
void ScanModel::stopJob() {
  if (stage() == Stage::working) {
    stopReclaimRun();
    if (work()) {
      Work work = *this->work();
      work.stopping = true;
      flow_->setWork(work);
    }
  } else if (stage() == Stage::planning) {
    stopWork();
  }
}

// --- Progress lines ---------------------------------------------------------------

void ScanModel::applyMeterReading(int64_t done, int64_t, int64_t entries, std::optional<Uuid> generation) {
  // Readings are queued, so some can arrive after the work was cleared; they are dropped here.
  if (!this->work()) return;
  if (generation && *generation != planningGeneration()) return;
  Work work = *this->work();
  // While moving, done comes from applyMoveProgress, so the meter adds only its entry count and
  // can't overwrite the number of finished items.
  if (work.phase == Work::Phase::checking) work.done = done;
  work.entries = entries;
  flow_->setWork(work);
  if (!workJob()) return;
  if (work.phase == Work::Phase::checking) {
    // The lower bound of 1 avoids a division by zero. For example, 3 of 12 checked gives 0.25.
    const double fraction = static_cast<double>(work.done) / static_cast<double>(std::max<int64_t>(work.total, 1));
    workCenter().update(*workJob(), std::nullopt, checkingDetail(work), WorkCenter::FractionUpdate(fraction));
  } else {
    workCenter().update(*workJob(), std::nullopt, movingDetail(work));
  }
}

void ScanModel::applyMoveProgress(const VaultMoveProgress& progress) {
  // A batch reported after finishMove has cleared the work is ignored, so it can't bring the
  // progress back.
  if (!this->work() || this->work()->phase != Work::Phase::moving) return;
  Work work = *this->work();
  work.done = progress.finished;
  work.moved = progress.moved;
  work.movedBytes = progress.movedBytes;
  work.totalBytes = progress.totalBytes;
  flow_->setWork(work);
  if (!workJob()) return;
  // Bytes are preferred because items differ in size: 300 of 1200 bytes gives 0.25 even when 9 of
  // 10 items are finished. If the total is 0 bytes, items are counted, so 2 of 4 gives 0.5.
  const double fraction =
      progress.totalBytes > 0
          ? static_cast<double>(progress.movedBytes) / static_cast<double>(progress.totalBytes)
          : static_cast<double>(progress.finished) / static_cast<double>(std::max<int64_t>(progress.total, 1));
  workCenter().update(*workJob(), std::nullopt, movedLine(work), WorkCenter::FractionUpdate(fraction));
}

// --- The checked move -----------------------------------------------------------

void ScanModel::confirmReclaim(const std::string& title) {
  if (stage() != Stage::confirming) return;
  // From here the finished check keeps its line in the work center, as stopWork no longer has an
  // id to remove.
  checkedJob_.reset();
  flow_->setStage(Stage::working);
  std::vector<VaultPlanItem> items = confirmItems();
  std::string nonce = planNonce();
  // The journal entry is opened before the move starts, and its id goes to both the result and the
  // move. Put Back later finds the moved items through this same id.
  const Uuid entry = journal().beginEntry(title, JournalEntry::Kind::findings);
  result_->setEntry(entry);
  const uint64_t totalBytes = physicalTotal(items);
  const auto count = static_cast<int64_t>(items.size());
  reclaimStop_ = std::stop_source();
  VaultMeterRef meter = makeMeter(count, std::nullopt, reclaimStop_.get_token());
  flow_->setMeter(meter);
  flow_->setWork(Work{Work::Phase::moving, 0, count, 0, 0, 0, totalBytes, false});
  startJob(moveJobTitle(count).toStdString(), tr("Checking each one again as it moves…").toStdString());
  runMove(std::move(items), std::move(nonce), entry, title, std::move(meter));
}

// The items are needed twice: the request takes a copy to the worker, and the completion callback
// keeps its own for finishMove.
void ScanModel::runMove(std::vector<VaultPlanItem> items, std::string nonce, Uuid entry, std::string title,
                        VaultMeterRef meter) {
  QPointer<ScanModel> model(this);
  VaultService::MoveRequest request;
  request.items = items;
  request.planNonce = std::move(nonce);
  request.context = JournalContext{entry, std::move(title)};
  request.journal = &journal();
  request.meter = std::move(meter);
  // Every step of the move runs on the worker; each batch's progress lands
  // on the main thread, where the model lives.
  request.progress = [model](const VaultMoveProgress& progress) {
    postToMainThread(model, [model, progress] { model->applyMoveProgress(progress); });
  };
  // Answers false when there is no pool or the pool doesn't take the task, so the vault can tell
  // that nothing was started.
  request.startElsewhere = [pool = env_.workers](const std::function<void()>& task) {
    return pool && pool->tryStart(task);
  };
  moveJob_.start<VaultMoveResult>(
      [vault = vault_, request = std::move(request)](const BMJob::Context&) { return vault->moveToTrash(request); },
      [this, items = std::move(items)](BMJob::Result<VaultMoveResult> result) {
        if (!result.value) {
          // The mover failed outright: nothing is counted as moved.
          logLine("ScanModel", "The move failed: " + result.error);
          // An empty result lets a failure take the same path through finishMove as a move that
          // moved nothing, so the job and the stage are still closed properly.
          result.value = VaultMoveResult{};
        }
        finishMove(*result.value, items);
      });
}

void ScanModel::finishMove(const VaultMoveResult& outcome, const std::vector<VaultPlanItem>& items) {
  flow_->setWork(std::nullopt);
  const auto moved = static_cast<int64_t>(outcome.movedPaths.size());
  const int64_t left = outcome.skippedCount;
  WorkCenter::Job::Outcome ending;
  // Moved and skipped counts choose the ending: 0 moved with 3 left is a failure by stopping, 0
  // and 0 a failure explained by the record, 5 with 2 left is stopped, and 5 with 0 left is done.
  if (moved == 0 && left > 0)
    ending = WorkCenter::Job::Outcome::failed(tr("Stopped before anything moved."));
  else if (moved == 0)
    ending = WorkCenter::Job::Outcome::failed(nothingMovedNotice(QStringList(), leftItsPlace(outcome.record)));
  else if (left > 0)
    ending = WorkCenter::Job::Outcome::stopped(moveClosingLine(moved, outcome.movedBytes, left));
  else
    ending = WorkCenter::Job::Outcome::done(moveClosingLine(moved, outcome.movedBytes, 0));
  if (workJob()) {
    workCenter().finish(*workJob(), ending);
    flow_->setWorkJob(std::nullopt);
  }
  // Recorded before the early return below, so the outcome is kept even when nothing moved.
  result_->recordMove(outcome, items);

  if (outcome.movedPaths.empty()) {
    flow_->setStage(Stage::browsing);
    setPageNotice(PageNotice::nothingMoved(outcome.record, homeContext_.home));
    return;
  }
  const std::vector<JournalEntry> entries = journal().entries();
  followTrashedFindings(entries);
  result_->setCanPutBack(true);

  // Free space is read again on a job, and the result stage is set only in its callback. Until
  // then the stage stays at working although the work is already cleared, which is why stopJob
  // checks work() first.
  afterMove_.start<std::optional<StorageReport>>([read = readStorage_](const BMJob::Context&) { return read(true); },
                                                 [this](BMJob::Result<std::optional<StorageReport>> result) {
                                                   const std::optional<StorageReport> report =
                                                       result.value ? *result.value : std::nullopt;
                                                   homeStorage_->setStorage(report);
                                                   // Without a report, the free space is set to 0 and
                                                   // the result stage is still reached.
                                                   result_->setFreeAfterReclaim(report ? report->available : 0);
                                                   refreshFullStorage(true);
                                                   flow_->setStage(Stage::result);
                                                 });
}

void ScanModel::rereadFreeSpace() {
  if (stage() != Stage::result) return;
  freeNow_.start<std::optional<StorageReport>>([read = readStorage_](const BMJob::Context&) { return read(true); },
                                               [this](BMJob::Result<std::optional<StorageReport>> result) {
                                                 const std::optional<StorageReport> report =
                                                     result.value ? *result.value : std::nullopt;
                                                 // The stage is checked again because the user may
                                                 // have left the result during the read. A failed
                                                 // read keeps the earlier number here, unlike the
                                                 // first read after the move.
                                                 if (!report || stage() != Stage::result) return;
                                                 // A running scan stores its own report when it ends.
                                                 if (isScanning())
                                                   result_->setFreeAfterReclaim(report->available);
                                                 else
                                                   homeStorage_->setStorage(report);  // the result follows it
                                               });
}

// --- Put Back ---------------------------------------------------------------------

void ScanModel::putBack(std::function<void(const PutBackSummary&)> done) {
  // The callback is answered with an empty summary even when no Put Back can start, so a caller
  // waiting for it isn't left hanging.
  if (stage() != Stage::result || !canPutBack() || isPuttingBack() || !reclaimEntryID()) {
    if (done) done(PutBackSummary{});
    return;
  }
  // Thrown before the flag below is set, so the model isn't left marked as putting back.
  if (!env_.workers) throw std::logic_error("Put Back was given no worker pool.");
  result_->setPuttingBack(true);
  const Uuid entry = *reclaimEntryID();
  QPointer<ScanModel> model(this);
  // The qualifier is needed: inside the class, a plain putBack would find this method and not the
  // free function.
  bm::putBack(
      journal(), entry, std::nullopt,
      [model, entry, done = std::move(done)](const PutBackSummary& summary) {
        // If the model is gone by then, the caller's callback isn't run either.
        if (model) model->finishPutBack(summary, entry, done);
      },
      workCenter(), *env_.trash, homeContext_.paths, *env_.workers);
}

// Compares the result with the journal, for items that left the Trash by another way than this
// model's Put Back. It stays out of the way while a Put Back runs, since finishPutBack settles the
// result itself.
void ScanModel::followReclaimEntry() {
  if (stage() != Stage::result || isPuttingBack() || !reclaimEntryID()) return;
  const std::optional<JournalEntry> recorded = journal().entry(*reclaimEntryID());
  if (!recorded) return;
  // Read before followEntry, which updates the result, so the two counts can be compared.
  const int64_t before = reclaimedCount();
  const int64_t remaining = result_->followEntry(*recorded);
  // Only a fall to zero closes the result: from 3 to 0 goes on, while 3 to 1 or 0 to 0 returns
  // here.
  if (remaining > 0 || remaining == before) return;
  // Nothing of this move is in the Trash any more.
  flow_->setStage(Stage::browsing);
  const int64_t emptied = recorded->emptiedCount();
  // Whatever wasn't emptied counts as back: 5 recorded items with 2 emptied gives 3.
  const int64_t back = static_cast<int64_t>(recorded->items.size()) - emptied;
  if (emptied > 0)
    setPageNotice(PageNotice::counted(PageNotice::Kind::trashEmptied, back, emptied));
  else
    setPageNotice(PageNotice::counted(PageNotice::Kind::putBack, back));
}

void ScanModel::finishPutBack(const PutBackSummary& summary, const Uuid& entry,
                              const std::function<void(const PutBackSummary&)>& done) {
  // Back by this Put Back or before it: either way at its place again, on
  // the map and in the list.
  followTrashedFindings(journal().entries());
  // Read after the Put Back has ended, so it shows the entry as it stands now. It can be empty,
  // which the notices below tell apart.
  const std::optional<JournalEntry> recorded = journal().entry(entry);
  const int64_t remainingCount = result_->recordPutBack(summary, recorded);

  using Kind = PageNotice::Kind;
  // The order of the cases matters, as only the first match is shown. The first three keep the
  // result stage because something is still unsettled; the last three return to browsing. With 4
  // restored and 1 left outside the Trash, the notice is about the 1, even if others were emptied.
  const int64_t restored = summary.restoredCount;
  const auto emptied = std::count_if(summary.skippedReasons.begin(), summary.skippedReasons.end(),
                                     [](const PutBackReason& why) { return why.kind == PutBackReason::Kind::emptied; });
  const auto outside = std::count_if(summary.skippedReasons.begin(), summary.skippedReasons.end(), leftOutsideTheTrash);
  if (outside > 0) {
    // Out of the Trash and not back: said before anything else.
    setPageNotice(PageNotice::counted(Kind::leftOutside, restored, outside));
  } else if (!recorded && remainingCount > 0) {
    setPageNotice(PageNotice::counted(Kind::journalLost, restored, remainingCount));
  } else if (remainingCount > 0) {
    setPageNotice(PageNotice::counted(Kind::notRestored, restored, remainingCount));
  } else if (emptied > 0) {
    flow_->setStage(Stage::browsing);
    setPageNotice(PageNotice::counted(Kind::trashEmptied, restored, emptied));
  } else if (summary.restoredCount == 0 && !summary.alreadyBackPaths.empty()) {
    flow_->setStage(Stage::browsing);
    setPageNotice(PageNotice::counted(Kind::alreadyBack, summary.alreadyBackCount));
  } else {
    flow_->setStage(Stage::browsing);
    setPageNotice(PageNotice::counted(Kind::putBack, restored));
  }
  // Called last, so the caller finds the stage and the notice already settled.
  if (done) done(summary);
}

}  // namespace bm
