#include "vault/VaultService.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

constexpr size_t maxValidations = 3;

// The validations in flight and the results they hand back, in the order
// they finish.
class Validations {
 public:
  struct Finished {
    size_t index;
    std::optional<std::string> failure;
  };

  explicit Validations(const VaultService::TaskStarter& startElsewhere) : startElsewhere_(startElsewhere) {}

  // A validation started elsewhere hands its result here: wait for it.
  ~Validations() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return handed_ == started_; });
  }

  // On a free worker; where none can be had, here and now.
  void start(const std::function<std::optional<std::string>()>& validate, size_t index) {
    ++inFlight_;
    {
      std::lock_guard guard(lock_);
      ++started_;
    }
    const std::function<void()> task = [this, validate, index] { hand(index, validate()); };
    bool elsewhere = false;
    try {
      elsewhere = startElsewhere_ && startElsewhere_(task);
    } catch (const std::system_error&) {
    }
    if (!elsewhere) task();
  }

  size_t inFlight() const { return inFlight_; }

  Finished next() {
    std::unique_lock guard(lock_);
    ready_.wait(guard, [this] { return !finished_.empty(); });
    Finished result = std::move(finished_.front());
    finished_.pop_front();
    --inFlight_;
    return result;
  }

 private:
  void hand(size_t index, std::optional<std::string> failure) {
    std::lock_guard guard(lock_);
    finished_.push_back({index, std::move(failure)});
    ++handed_;
    ready_.notify_all();
  }

  const VaultService::TaskStarter& startElsewhere_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::deque<Finished> finished_;
  size_t started_ = 0;   // guarded by lock_
  size_t handed_ = 0;    // guarded by lock_
  size_t inFlight_ = 0;  // touched only by the coordinating thread
};

// What re-validation confirmed of the item: the Trash moves nothing else.
ExpectedIdentity checkedIdentity(const VaultPlanItem& item) {
  ExpectedIdentity identity;
  identity.device = item.dev;
  identity.inode = item.ino;
  identity.changed = FileTime{item.ctimeSec, item.ctimeNsec};
  identity.born = FileTime{item.birthtimeSec, item.birthtimeNsec};
  return identity;
}

}  // namespace

VaultService::VaultService(Planner planner, Validator validator, CheckedRecycleOperation recycle)
    : planner_(std::move(planner)), validator_(std::move(validator)), recycle_(std::move(recycle)) {}

VaultService VaultService::makeDefault() {
  return VaultService(defaultVaultPlanner, defaultVaultValidator,
                      [](const std::vector<TrashRequest>& items) { return recycleCheckedItems(items); });
}

VaultPlan VaultService::plan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                             const VaultMeterRef& meter, const std::stop_token& stop) const {
  throwIfStopped(stop);
  // A stop stops the meter, so the checks in flight refuse the rest at once.
  std::optional<std::stop_callback<std::function<void()>>> stopMeter;
  if (meter) stopMeter.emplace(stop, [meter] { meter->stop(); });
  VaultPlan result = planner_(paths, roots, meter);
  throwIfStopped(stop);
  return result;
}

VaultMoveResult VaultService::moveToTrash(const MoveRequest& request) const {
  auto onMain = [&](const std::function<void()>& step) {
    if (request.onMain)
      request.onMain(step);
    else
      step();
  };
  auto callerCancelled = [&] { return request.stop.stop_requested(); };
  auto isStopped = [&] { return callerCancelled() || (request.meter && request.meter->isStopped()); };

  std::vector<const VaultPlanItem*> allowed;
  uint64_t totalBytes = 0;
  for (const VaultPlanItem& item : request.items) {
    if (item.denied) continue;
    allowed.push_back(&item);
    totalBytes = saturatingAdd(totalBytes, item.physicalBytes);
  }
  const auto total = static_cast<int64_t>(allowed.size());

  VaultMoveResult result;
  std::vector<VaultPlanItem> movedItems;
  int64_t finished = 0;
  int64_t skipped = 0;
  auto report = [&] {
    if (request.progress)
      request.progress({static_cast<int64_t>(movedItems.size()), finished, total, result.movedBytes, totalBytes});
  };
  onMain(report);

  // Both on the journal's own thread, through onMain.
  auto journal = [&]() -> ReclaimJournal& { return request.journal ? *request.journal : ReclaimJournal::shared(); };
  // Noted before it moves, so that a crash between the move and the journal
  // leaves it restorable.
  auto noteAhead = [&](const VaultPlanItem& item) -> std::optional<std::string> {
    if (!request.context) return std::nullopt;
    return journal().noteMovesAhead(
        request.context->entryID, request.context->group,
        {MoveAhead{item.resolvedPath, deviceInodeText(item.dev, item.ino), item.physicalBytes, std::nullopt}});
  };

  size_t nextToStart = 0;
  Validations validations(request.startElsewhere);
  auto startNext = [&] {
    if (isStopped() || nextToStart >= allowed.size()) return;
    const VaultPlanItem* item = allowed[nextToStart];
    validations.start(
        [this, item, &request]() -> std::optional<std::string> {
          try {
            validator_(*item, request.planNonce, request.meter);
            return std::nullopt;
          } catch (const std::exception& error) {
            return item->resolvedPath + ": " + error.what();
          } catch (...) {
            return item->resolvedPath + ": unknown error";
          }
        },
        nextToStart);
    ++nextToStart;
  };
  for (size_t i = 0; i < maxValidations; ++i) startNext();

  while (validations.inFlight() > 0) {
    const Validations::Finished validated = validations.next();
    const VaultPlanItem& item = *allowed[validated.index];
    onMain([&] {
      ++finished;
      const bool stopped = isStopped();
      if (stopped) {
        ++skipped;
      } else if (validated.failure) {
        result.errors.push_back(*validated.failure);
      } else if (lstatIdentityToken(item.resolvedPath) != deviceInodeText(item.dev, item.ino)) {
        result.errors.push_back(item.resolvedPath + ": object identity changed since planning");
      } else if (auto unnoted = noteAhead(item)) {
        result.errors.push_back(item.resolvedPath + ": " + *unnoted);
      } else {
        RecycleOutcome outcome;
        try {
          outcome = recycle_({TrashRequest{item.resolvedPath, checkedIdentity(item)}});
        } catch (const std::exception& error) {
          outcome.error = item.resolvedPath + ": " + error.what();
        }
        auto refusal = outcome.refused.find(item.resolvedPath);
        if (refusal != outcome.refused.end() && refusal->second == TrashRefusal::linkInPath)
          result.errors.push_back(item.resolvedPath + ": vault denied: " + toString(VaultDenyReason::symlinkInPath));
        else if (outcome.error)
          result.errors.push_back(*outcome.error);
        if (outcome.moved.count(item.resolvedPath)) {
          movedItems.push_back(item);
          result.movedBytes = saturatingAdd(result.movedBytes, item.physicalBytes);
          result.movedPaths.insert(item.requestedPath);
          if (request.context)
            journal().appendItems(trashedItemsFromMoves(outcome.moved, {{item.resolvedPath, item.physicalBytes}},
                                                        request.context->group, {}),
                                  request.context->entryID);
        }
      }
      report();
    });
    startNext();
  }

  if (isStopped()) {
    result.errors.push_back(callerCancelled() ? "Operation cancelled; the rest wasn't moved."
                                              : "Stopped; the rest wasn't moved.");
    result.skippedCount = std::max<int64_t>(0, static_cast<int64_t>(allowed.size() - nextToStart) + skipped);
  }
  result.freeableBytes = topmostFoldedPaths(movedItems);
  return result;
}

}  // namespace bm
