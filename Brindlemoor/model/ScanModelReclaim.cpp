// The reclaim flow of ScanModel: vault planning, the checked move, its
// result, Put Back and the progress lines of their jobs.
#include <QPointer>
#include <algorithm>
#include <map>

#include "base/ByteFormat.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "model/ScanModel.h"
#include "model/ScanRules.h"
#include "platform/Logging.h"
#include "platform/SystemNames.h"
#include "platform/Trash.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/WorkerPool.h"
#include "vault/FormatCompactCount.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"
#include "vault/qt/PutBack.h"
#include "vault/qt/WorkCenter.h"

namespace bm {
namespace {

uint64_t physicalTotal(const std::vector<VaultPlanItem>& items) {
  uint64_t total = 0;
  for (const VaultPlanItem& item : items) total = saturatingAdd(total, item.physicalBytes);
  return total;
}

}  // namespace

WorkCenter& ScanModel::workCenter() const {
  return env_.workCenter ? *env_.workCenter : WorkCenter::shared();
}

ReclaimJournal& ScanModel::journal() const {
  return journalStore_ ? *journalStore_ : ReclaimJournal::shared();
}

VaultMeterRef ScanModel::makeMeter(int64_t total, std::optional<Uuid> generation) {
  QPointer<ScanModel> self(this);
  // Called on the vault's threads: each reading becomes a queued call.
  return std::make_shared<VaultMeter>(total, [this, self, generation](const VaultMeter::Reading& reading) {
    postToMainThread(self, [this, reading, generation] {
      applyMeterReading(reading.done, reading.total, reading.entries, generation);
    });
  });
}

void ScanModel::startJob(const std::string& title, const std::string& detail) {
  QPointer<ScanModel> model(this);
  const std::optional<QString> context = QString::fromStdString(workLabel_);
  Uuid job =
      workCenter().start(QString::fromStdString(title), context, QString::fromStdString(detail), workOrigin_, [model] {
        if (model) model->stopJob();
      });
  setWorkJob(job);
}

// --- Vault planning -------------------------------------------------------------

void ScanModel::planReclaim(const std::vector<std::string>& paths, const std::string& workLabel,
                            std::optional<BMSection> origin) {
  if (stage_ != Stage::browsing || paths.empty()) return;
  setStage(Stage::planning);
  setPageNotice(std::nullopt);
  const Uuid generation = Uuid::random();
  assign(planningGeneration_, generation, &ScanModel::planningGenerationChanged);
  const std::vector<std::string> roots = {env_.homeFolder};
  assign(workLabel_, workLabel, &ScanModel::workLabelChanged);
  assign(workOrigin_, origin, &ScanModel::workOriginChanged);
  const auto count = static_cast<int64_t>(paths.size());
  VaultMeterRef meter = makeMeter(count, generation);
  assign(meter_, meter, &ScanModel::meterChanged);
  setWork(Work{Work::Phase::checking, 0, count, 0, 0, 0, 0, false});
  startJob(planJobTitle(count), "Reading each one whole before it may move…");

  QPointer<ScanModel> self(this);
  auto vault = vault_;
  planningStop_ = std::stop_source();
  env_.runInBackground([this, self, vault, paths, roots, meter, generation, stop = planningStop_.get_token()] {
    std::optional<VaultPlan> plan;
    std::optional<std::string> failure;  // a failure that is no stop
    try {
      plan = vault->plan(paths, roots, meter, stop);
    } catch (const CleanerError& error) {
      if (!error.isCancellation()) failure = error.what();
    } catch (const std::exception& error) {
      failure = error.what();
    }
    postToMainThread(self, [this, plan = std::move(plan), failure = std::move(failure), generation] {
      if (plan)
        arrivePlan(*plan, generation);
      else
        failPlan(generation, failure);
    });
  });
}

void ScanModel::cancelPlanningTask() {
  planningStop_.request_stop();
}

void ScanModel::arrivePlan(const VaultPlan& plan, const Uuid& generation) {
  if (generation != planningGeneration_ || stage_ != Stage::planning) return;
  std::vector<VaultPlanItem> allowed;
  std::set<VaultDenyReason> reasons;
  for (const VaultPlanItem& item : plan.items) {
    if (item.denied)
      reasons.insert(*item.denied);
    else
      allowed.push_back(item);
  }
  assign(confirmItems_, allowed, &ScanModel::confirmItemsChanged);
  assign(deniedCount_, static_cast<int64_t>(plan.items.size() - allowed.size()), &ScanModel::deniedCountChanged);
  assign(planNonce_, plan.planNonce, &ScanModel::planNonceChanged);
  std::set<std::string> denied = deniedPaths_;
  std::set<std::string> selection = selection_;
  for (const VaultPlanItem& item : plan.items) {
    if (!item.denied) continue;
    denied.insert(item.requestedPath);
    selection.erase(item.requestedPath);
  }
  assign(deniedPaths_, std::move(denied), &ScanModel::deniedPathsChanged);
  setSelection(std::move(selection));
  setWork(std::nullopt);
  if (allowed.empty()) {
    setPageNotice(refusalNotice(reasons));
    if (workJob_) {
      workCenter().finish(*workJob_, WorkCenter::Job::Outcome::failed(QString::fromStdString(refusalJobLine(reasons))));
      setWorkJob(std::nullopt);
    }
    setStage(Stage::browsing);
    return;
  }
  const std::string line = planClosingLine(static_cast<int64_t>(allowed.size()), physicalTotal(allowed));
  if (workJob_) {
    workCenter().finish(*workJob_, WorkCenter::Job::Outcome::done(QString::fromStdString(line)));
    setWorkJob(std::nullopt);
  }
  setStage(Stage::confirming);
}

void ScanModel::failPlan(const Uuid& generation, const std::optional<std::string>& failure) {
  if (generation != planningGeneration_) return;
  setWork(std::nullopt);
  if (failure && workJob_) {
    // The vault itself failed: the job says why rather than vanishing.
    logLine("ScanModel", "Checking before the move failed: " + *failure);
    workCenter().finish(*workJob_, WorkCenter::Job::Outcome::failed(QString::fromStdString(*failure)));
    setWorkJob(std::nullopt);
  }
  abandonPlan();
}

void ScanModel::abandonPlan() {
  if (workJob_) {
    workCenter().remove(*workJob_);
    setWorkJob(std::nullopt);
  }
  setStage(Stage::browsing);
}

void ScanModel::stopWork() {
  if (stage_ != Stage::planning && stage_ != Stage::confirming) return;
  assign(planningGeneration_, Uuid::random(), &ScanModel::planningGenerationChanged);
  cancelPlanningTask();
  if (meter_) meter_->stop();
  assign(confirmItems_, {}, &ScanModel::confirmItemsChanged);
  setWork(std::nullopt);
  abandonPlan();
}

void ScanModel::stopJob() {
  if (stage_ == Stage::working) {
    if (meter_) meter_->stop();
    if (work_) {
      Work work = *work_;
      work.stopping = true;
      setWork(work);
    }
  } else if (stage_ == Stage::planning) {
    stopWork();
  }
}

// --- Progress lines ---------------------------------------------------------------

void ScanModel::applyMeterReading(int64_t done, int64_t, int64_t entries, std::optional<Uuid> generation) {
  if (!work_) return;
  if (generation && *generation != planningGeneration_) return;
  Work work = *work_;
  if (work.phase == Work::Phase::checking) work.done = done;
  work.entries = entries;
  setWork(work);
  if (!workJob_) return;
  const std::string count = formatCompactCount(work.entries);
  if (work.phase == Work::Phase::checking) {
    const double fraction = static_cast<double>(work.done) / static_cast<double>(std::max<int64_t>(work.total, 1));
    workCenter().update(*workJob_, std::nullopt, QString::fromStdString(checkingDetail(work.done, work.total, count)),
                        WorkCenter::FractionUpdate(fraction));
  } else {
    workCenter().update(*workJob_, std::nullopt,
                        QString::fromStdString(movedLine(work) + " · " + count + " files checked"));
  }
}

void ScanModel::applyMoveProgress(const VaultMoveProgress& progress) {
  if (!work_ || work_->phase != Work::Phase::moving) return;
  Work work = *work_;
  work.done = progress.finished;
  work.moved = progress.moved;
  work.movedBytes = progress.movedBytes;
  work.totalBytes = progress.totalBytes;
  setWork(work);
  if (!workJob_) return;
  const double fraction =
      progress.totalBytes > 0
          ? static_cast<double>(progress.movedBytes) / static_cast<double>(progress.totalBytes)
          : static_cast<double>(progress.finished) / static_cast<double>(std::max<int64_t>(progress.total, 1));
  workCenter().update(*workJob_, std::nullopt, QString::fromStdString(movedLine(work)),
                      WorkCenter::FractionUpdate(fraction));
}

// --- The checked move -----------------------------------------------------------

void ScanModel::confirmReclaim(const std::string& title) {
  if (stage_ != Stage::confirming) return;
  setStage(Stage::working);
  std::vector<VaultPlanItem> items = confirmItems_;
  std::string nonce = planNonce_;
  const Uuid entry = journal().beginEntry(title, JournalEntry::Kind::findings);
  assign(reclaimEntryID_, std::optional<Uuid>(entry), &ScanModel::reclaimEntryIDChanged);
  const uint64_t totalBytes = physicalTotal(items);
  const auto count = static_cast<int64_t>(items.size());
  VaultMeterRef meter = makeMeter(count, std::nullopt);
  assign(meter_, meter, &ScanModel::meterChanged);
  setWork(Work{Work::Phase::moving, 0, count, 0, 0, 0, totalBytes, false});
  startJob(moveJobTitle(count), "Checking each one again as it moves…");
  runMove(std::move(items), std::move(nonce), entry, title, std::move(meter));
}

void ScanModel::runMove(std::vector<VaultPlanItem> items, std::string nonce, Uuid entry, std::string title,
                        VaultMeterRef meter) {
  QPointer<ScanModel> model(this);
  VaultService::MoveRequest request;
  request.items = items;
  request.planNonce = std::move(nonce);
  request.context = JournalContext{entry, std::move(title)};
  request.journal = &journal();
  request.meter = std::move(meter);
  // The identity check, the move, the journal record and the progress of
  // each item run on the main thread, where the journal and the model live.
  request.progress = [model](const VaultMoveProgress& progress) {
    if (model) model->applyMoveProgress(progress);
  };
  request.onMain = runOnMainThreadAndWait;
  request.startElsewhere = [](const std::function<void()>& task) { return WorkerPool::shared().tryStart(task); };
  QPointer<ScanModel> self(this);
  auto vault = vault_;
  env_.runInBackground([this, self, vault, request = std::move(request), items = std::move(items)] {
    VaultMoveResult outcome = vault->moveToTrash(request);
    postToMainThread(self, [this, outcome = std::move(outcome), items] { finishMove(outcome, items); });
  });
}

void ScanModel::finishMove(const VaultMoveResult& outcome, const std::vector<VaultPlanItem>& items) {
  setWork(std::nullopt);
  const auto moved = static_cast<int64_t>(outcome.movedPaths.size());
  const int64_t left = outcome.skippedCount;
  const std::string counted = std::to_string(moved) + " " + itemNoun(moved) + " · " +
                              formatByteCount(outcome.movedBytes) + " went to the Trash";
  WorkCenter::Job::Outcome ending;
  if (moved == 0 && left > 0)
    ending = WorkCenter::Job::Outcome::failed("Stopped before anything moved.");
  else if (moved == 0)
    ending = WorkCenter::Job::Outcome::failed("Nothing moved — your disk is exactly as it was.");
  else if (left > 0)
    ending = WorkCenter::Job::Outcome::stopped(
        QString::fromStdString(counted + "; stopped, " + std::to_string(left) + " left where they were."));
  else
    ending =
        WorkCenter::Job::Outcome::done(QString::fromStdString(counted + ". Put them back from Activity at any time."));
  if (workJob_) {
    workCenter().finish(*workJob_, ending);
    setWorkJob(std::nullopt);
  }
  assign(reclaimedBytes_, outcome.movedBytes, &ScanModel::reclaimedBytesChanged);
  assign(reclaimedFreeableBytes_, outcome.freeableBytes, &ScanModel::reclaimedFreeableBytesChanged);
  assign(reclaimedCount_, moved, &ScanModel::reclaimedCountChanged);
  std::vector<VaultPlanItem> movedItems;
  for (const VaultPlanItem& item : items)
    if (outcome.movedPaths.contains(item.requestedPath)) movedItems.push_back(item);
  assign(movedPlanItems_, movedItems, &ScanModel::movedPlanItemsChanged);
  assign(lastMovedPaths_, outcome.movedPaths, &ScanModel::lastMovedPathsChanged);

  if (outcome.movedPaths.empty()) {
    setStage(Stage::browsing);
    setPageNotice(nothingMovedNotice(outcome.errors));
    return;
  }
  std::vector<Finding> findings = findings_;
  std::erase_if(findings, [&](const Finding& finding) {
    return std::any_of(outcome.movedPaths.begin(), outcome.movedPaths.end(),
                       [&](const std::string& path) { return pathIsSameOrInside(finding.url, path); });
  });
  assign(findings_, std::move(findings), &ScanModel::findingsChanged);
  std::set<std::string> selection = selection_;
  for (const std::string& path : outcome.movedPaths) selection.erase(path);
  setSelection(std::move(selection));
  applySpaceMoves(outcome.movedPaths, items);
  assign(canPutBack_, true, &ScanModel::canPutBackChanged);

  QPointer<ScanModel> self(this);
  auto read = readStorage_;
  env_.runInBackground([this, self, read] {
    std::optional<StorageReport> report = read(true, false);
    postToMainThread(self, [this, report = std::move(report)] {
      assign(storage_, report, &ScanModel::storageChanged);
      assign(freeAfterReclaim_, report ? report->importantAvailable : 0, &ScanModel::freeAfterReclaimChanged);
      refreshFullStorage(true);
      setStage(Stage::result);
    });
  });
}

// --- Space tree adjustment and Put Back -------------------------------------------

void ScanModel::applySpaceMoves(const std::set<std::string>& movedPaths, const std::vector<VaultPlanItem>& items) {
  if (!spaceTree_) return;
  // The tree is adjusted at the vault's resolved paths: the journal records
  // those, so Put Back can find each adjustment again.
  std::map<std::string, uint64_t> bytesByPath;
  std::vector<std::string> moved;
  for (const VaultPlanItem& item : items) {
    uint64_t& bytes = bytesByPath[item.resolvedPath];
    bytes = std::max(bytes, item.physicalBytes);
    if (movedPaths.contains(item.requestedPath)) moved.push_back(item.resolvedPath);
  }
  std::sort(moved.begin(), moved.end());
  moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
  std::stable_sort(moved.begin(), moved.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  SpaceTree tree = *spaceTree_;
  std::vector<SpaceTreeMove> moves;
  for (const std::string& path : moved) {
    const bool inside = std::any_of(moves.begin(), moves.end(),
                                    [&](const SpaceTreeMove& move) { return pathIsWithin(path, move.node.path); });
    if (inside) continue;
    if (std::optional<SpaceTreeMove> move = tree.applyTrashMoves(path, bytesByPath[path], env_.trashFolder))
      moves.push_back(std::move(*move));
  }
  assign(spaceTree_, std::shared_ptr<const SpaceTree>(std::make_shared<SpaceTree>(std::move(tree))),
         &ScanModel::spaceTreeChanged);
  raiseSpaceTreeGeneration();
  assign(lastSpaceMoves_, std::move(moves), &ScanModel::lastSpaceMovesChanged);
}

void ScanModel::revertSpaceMoves(const std::set<std::string>& restoredPaths) {
  if (!spaceTree_ || lastSpaceMoves_.empty()) return;
  SpaceTree tree = *spaceTree_;
  for (auto move = lastSpaceMoves_.rbegin(); move != lastSpaceMoves_.rend(); ++move) {
    if (!restoredPaths.contains(move->node.path)) continue;
    if (!tree.revertMove(*move, env_.trashFolder)) assign(spaceTreeIsStale_, true, &ScanModel::spaceTreeIsStaleChanged);
  }
  assign(spaceTree_, std::shared_ptr<const SpaceTree>(std::make_shared<SpaceTree>(std::move(tree))),
         &ScanModel::spaceTreeChanged);
  raiseSpaceTreeGeneration();
  std::vector<SpaceTreeMove> kept = lastSpaceMoves_;
  std::erase_if(kept, [&](const SpaceTreeMove& move) { return restoredPaths.contains(move.node.path); });
  assign(lastSpaceMoves_, std::move(kept), &ScanModel::lastSpaceMovesChanged);
}

void ScanModel::putBack() {
  if (stage_ != Stage::result || !canPutBack_ || isPuttingBack_ || !reclaimEntryID_) return;
  assign(isPuttingBack_, true, &ScanModel::isPuttingBackChanged);
  const Uuid entry = *reclaimEntryID_;
  QPointer<ScanModel> model(this);
  bm::putBack(
      journal(), entry, std::nullopt,
      [model, entry](const PutBackSummary& summary) {
        if (model) model->finishPutBack(summary, entry);
      },
      workCenter(), Trash::system());
}

void ScanModel::finishPutBack(const PutBackSummary& summary, const Uuid& entry) {
  revertSpaceMoves(summary.restoredPaths);
  const std::optional<JournalEntry> recorded = journal().entry(entry);
  std::vector<VaultPlanItem> remainingItems;
  uint64_t remainingBytes = 0;
  int64_t remainingCount = 0;
  if (recorded) {
    std::set<std::string> remainingPaths;
    for (const TrashedItem& item : recorded->items) {
      if (item.restored) continue;
      remainingPaths.insert(item.originalPath);
      remainingBytes = saturatingAdd(remainingBytes, item.bytes);
      ++remainingCount;
    }
    for (const VaultPlanItem& item : movedPlanItems_)
      if (remainingPaths.contains(item.resolvedPath)) remainingItems.push_back(item);
  } else {
    // The journal no longer holds the move: what did not come back is still
    // in the Trash as far as anyone here knows, and is never counted as back.
    for (const VaultPlanItem& item : movedPlanItems_) {
      if (summary.restoredPaths.contains(item.resolvedPath)) continue;
      remainingItems.push_back(item);
      remainingBytes = saturatingAdd(remainingBytes, item.physicalBytes);
      ++remainingCount;
    }
  }
  assign(movedPlanItems_, remainingItems, &ScanModel::movedPlanItemsChanged);
  assign(reclaimedBytes_, remainingBytes, &ScanModel::reclaimedBytesChanged);
  assign(reclaimedCount_, remainingCount, &ScanModel::reclaimedCountChanged);
  assign(reclaimedFreeableBytes_, topmostFoldedPaths(remainingItems), &ScanModel::reclaimedFreeableBytesChanged);
  assign(canPutBack_, remainingCount > 0, &ScanModel::canPutBackChanged);
  assign(isPuttingBack_, false, &ScanModel::isPuttingBackChanged);

  const std::string putBackCount = std::to_string(summary.restoredCount);
  if (!recorded && remainingCount > 0) {
    setPageNotice("Put back " + putBackCount + ". The journal no longer holds this move, so the other " +
                  std::to_string(remainingCount) + " can't be put back from here. Look for them in the Trash in " +
                  systemNames::fileManager + ".");
  } else if (remainingCount > 0) {
    setPageNotice("Put back " + putBackCount + ". " + std::to_string(remainingCount) +
                  " couldn't be restored. Their original locations may be occupied, or the files in Trash may have "
                  "changed. Resolve the conflict and try again, or review them in Activity.");
  } else {
    setStage(Stage::browsing);
    setPageNotice("Put back — " + putBackCount + " item" + (summary.restoredCount == 1 ? "" : "s") +
                  " returned to their original locations.");
  }
}

}  // namespace bm
