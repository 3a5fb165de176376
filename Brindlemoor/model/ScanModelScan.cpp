// The home scan of ScanModel: start, progress, ending.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "base/SaturatingAdd.h"
#include "cleanup/CleaningError.h"
#include "model/ScanModel.h"
#include "platform/FileStatus.h"
#include "scan/SharedExtentsPass.h"
#include "scan/SpaceScanOptions.h"
#include "scan/SpaceScanService.h"
#include "vault/ReclaimJournal.h"
#include "vault/VaultService.h"

namespace bm {

struct ScanModel::ScanEnding {
  std::optional<SpaceScanResult> result;
  bool cancelled = false;
  std::optional<std::string> error;  // the failure's description
  std::optional<StorageReport> storage;
};

namespace {

// What the scanner reported since the last hop: the latest folder and the
// highest count, which is all the session reads of a progress event.
struct ProgressRelay {
  std::mutex mutex;
  std::optional<ProgressEvent> pending;
  bool hopQueued = false;

  void merge(const ProgressEvent& event) {
    if (!pending) {
      pending = event;
      return;
    }
    if (event.currentTarget && !event.currentTarget->empty()) pending->currentTarget = event.currentTarget;
    pending->itemsProcessed = std::max(pending->itemsProcessed, event.itemsProcessed);
  }
};

}  // namespace

void ScanModel::startScan(DistributionMode distribution, bool homeAccessAvailable, double budgetSeconds) {
  if (isScanning() || stage() == Stage::working || isPuttingBack()) return;
  stopWork();
  session_->begin(budgetSeconds);
  setPageNotice(std::nullopt);
  scanFindings_->clearChoices();
  flow_->setStage(Stage::browsing);
  journalAtScanStart_ = journal().entries();
  tree_->noteScanStart(journalAtScanStart_);
  // A new run: clone figures of the last scan still being read are no
  // longer wanted.
  runScan(distribution, homeAccessAvailable, env_.homeFolder, budgetSeconds);
}

void ScanModel::stopScan() {
  scanJob_.stop();
}

void ScanModel::runScan(DistributionMode distribution, bool homeAccessAvailable, const std::string& folder,
                        double budget) {
  // The clone figures of the scan, when they come: its total and shared bytes.
  using CloneFigures = std::optional<std::pair<uint64_t, uint64_t>>;
  auto work = [this, scanFolder = env_.scanFolder, probe = env_.probeStorage, distribution, homeAccessAvailable, folder,
               budget](const BMJob::Context& context) -> CloneFigures {
    // Scanner threads only copy each event and queue it; they never wait.
    // Big items cross one by one (each counts); counts and folders merge
    // into one pending event with one hop queued at a time, so a fast walk
    // cannot flood the main thread.
    auto relay = std::make_shared<ProgressRelay>();
    auto handler = [this, context, relay](const ProgressEvent& event) {
      if (event.kind == ProgressKind::bigItem) {
        context.onMainThread([this, event] { session_->apply(event); });
        return;
      }
      {
        std::lock_guard lock(relay->mutex);
        relay->merge(event);
        if (relay->hopQueued) return;
        relay->hopQueued = true;
      }
      context.onMainThread([this, relay] {
        std::optional<ProgressEvent> pending;
        {
          std::lock_guard lock(relay->mutex);
          pending.swap(relay->pending);
          relay->hopQueued = false;
        }
        if (pending) session_->apply(*pending);
      });
    };
    ScanEnding ending;
    try {
      ending.result = scanFolder(folder, distribution, budget, handler, context.stop());
    } catch (const CleaningError& error) {
      if (error.kind() == CleaningError::Kind::cancelled)
        ending.cancelled = true;
      else
        ending.error = error.what();
    } catch (const std::exception& error) {
      ending.error = error.what();
    }
    // The storage probe runs whatever became of the scan.
    ending.storage = probe(homeAccessAvailable);
    std::shared_ptr<SharedExtentsPass> pending = ending.result ? ending.result->pendingCloneFigures : nullptr;
    const uint64_t total = ending.result ? ending.result->openScan.totalPhysicalBytes : 0;
    const uint64_t walked = ending.result ? ending.result->openScan.cloneSharedBytes : 0;
    context.onMainThread([this, ending = std::make_shared<ScanEnding>(std::move(ending)),
                          homeAccessAvailable]() mutable { finishScan(std::move(*ending), homeAccessAvailable); });
    // The tree is on its way; the clone figures follow.
    if (!pending) return std::nullopt;
    std::optional<SharedExtentsPass::Figures> figures =
        pending->run([stop = context.stop()] { return stop.stop_requested(); });
    if (!figures) return std::nullopt;
    return std::pair{total, saturatingAdd(walked, figures->cloneSharedBytes)};
  };
  scanJob_.start<CloneFigures>(std::move(work), [this](BMJob::Result<CloneFigures> result) {
    if (result.value && *result.value) {
      arriveCloneFigures((*result.value)->first, (*result.value)->second);
    } else if (!result.error.empty() && isScanning()) {
      // The walk's ending never came: the scan ends with what went wrong.
      setPageNotice(PageNotice::scanFailed(result.error));
      session_->end();
    }
  });
}

void ScanModel::finishScan(ScanEnding ending, bool homeAccessAvailable) {
  if (ending.result) {
    OpenScanResult& open = ending.result->openScan;
    // A Put Back or a move while the walk ran is taken from what the walk
    // saw to what the journal says now.
    tree_->replace(std::make_shared<const SpaceTree>(std::move(ending.result->tree)), journalAtScanStart_);
    scanFindings_->setFindings(std::move(open.topFindings));
    findingWalks_ = std::move(open.folderWalks);
    // The findings were measured with the journal the walk began with, as
    // the tree was: what moved since is hidden, what came back shows.
    journalItemsSeen_.clear();
    for (const JournalEntry& entry : journalAtScanStart_)
      for (const TrashedItem& item : entry.items) journalItemsSeen_.insert(item.trashPath);
    followTrashedFindings(journal().entries());
    checkFindings();
    homeStorage_->setHomeSizes(open.totalPhysicalBytes,
                               ending.result->pendingCloneFigures
                                   ? std::nullopt
                                   : std::optional<uint64_t>(open.totalPhysicalBytes -
                                                             std::min(open.cloneSharedBytes, open.totalPhysicalBytes)));
    homeStorage_->setStorage(std::move(ending.storage));
    session_->complete(static_cast<int64_t>(std::min<uint64_t>(open.scannedNodeCount, INT64_MAX)), open.warnings);
    saveHomeMeasurement();
  } else {
    homeStorage_->setStorage(std::move(ending.storage));
    if (ending.error) setPageNotice(PageNotice::scanFailed(*ending.error));
  }
  session_->end();
  if (homeAccessAvailable) refreshFullStorage(true);
}

void ScanModel::arriveCloneFigures(uint64_t totalBytes, uint64_t cloneSharedBytes) {
  if (isScanning() || !cloneFiguresPending()) return;
  homeStorage_->setHomeSizes(totalBytes, totalBytes - std::min(cloneSharedBytes, totalBytes));
  saveHomeMeasurement();
}

void ScanModel::checkFindings() {
  findingsCheck_.abandon();
  std::vector<std::string> paths;
  for (const Finding& finding : findings())
    // What lies in the Trash already says why it stays; the vault's refusal
    // of the Trash would have its row read as protected personal data.
    if (finding.actionable && verdict(finding) != BMVerdict::yoursAlready) paths.push_back(finding.url);
  if (paths.empty()) return;
  // The scan has just measured these folders: they are judged by what it
  // saw below them, not walked again (a move walks them).
  auto measured = std::make_shared<const MeasuredFolders>(findingWalks_);
  findingsCheck_.start<VaultPlan>(
      [vault = vault_, paths = std::move(paths), roots = std::vector{env_.homeFolder},
       measured](const BMJob::Context& context) {
        auto meter =
            std::make_shared<VaultMeter>(static_cast<int64_t>(paths.size()), VaultMeter::Report{}, context.stop());
        return vault->plan(paths, roots, meter, context.stop(), measured.get());
      },
      [this](BMJob::Result<VaultPlan> result) {
        // Stopped, or no answer: the plan at Move time still judges.
        if (!result.stopped && result.value) arriveFindingsCheck(*result.value);
      });
}

void ScanModel::arriveFindingsCheck(const VaultPlan& plan) {
  std::set<std::string> gone;
  std::vector<VaultPlanItem> refused;
  for (const VaultPlanItem& item : plan.items) {
    if (!item.denied) continue;
    if (*item.denied == RefusalKind::unreadable && !statPath(item.requestedPath))
      gone.insert(item.requestedPath);
    else
      refused.push_back(item);
  }
  if (!gone.empty()) scanFindings_->dropMoved(gone);
  scanFindings_->deny(refused);
}

void ScanModel::followJournal() {
  const std::vector<JournalEntry> entries = journal().entries();
  followTrashedFindings(entries);
  followReclaimEntry();
}

void ScanModel::followEmptiedTrash() {
  // The journal's items first: their moves take their own credit back.
  followTrashedFindings(journal().entries());
  if (tree_->dropGoneFromTrash())
    scanFindings_->followTree(tree_->measuredTree(), tree_->spaceTree(),
                              SpaceScanOptions::standard().findings.minNodeBytes);
}

void ScanModel::followTrashedFindings(const std::vector<JournalEntry>& entries) {
  // Moved since the findings came and not put back: not listed while away.
  std::set<std::string> away;
  for (const JournalEntry& entry : entries)
    for (const TrashedItem& item : entry.items)
      if (!journalItemsSeen_.contains(item.trashPath) && !item.restored) away.insert(item.originalPath);
  scanFindings_->followTrash(std::move(away));
  // The rows show the map's figures: the tree follows first.
  tree_->follow(entries);
  scanFindings_->followTree(tree_->measuredTree(), tree_->spaceTree(),
                            SpaceScanOptions::standard().findings.minNodeBytes);
}

std::optional<double> ScanModel::scanFraction() const {
  return session_->fraction(lastHome() ? lastHome()->scannedCount : std::nullopt);
}

}  // namespace bm
