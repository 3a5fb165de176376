/*
 * Runs scans, item counts and cleans one at a time, each under an OperationScope whose stop token
 * feeds both the progress callback and the cancellation checks. Measuring and planning call the
 * engine inside runCancellable, which settles the error type callers see. A clean plans first,
 * turns the plan into move items that carry their own last-moment check, then hands them to
 * TrashMover. operationLock_ guards just the current stop source and is not held while the work
 * runs.
 */
#include "cleanup/CleaningService.h"

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleaningError.h"
#include "fs/ScopeChecks.h"
#include "platform/Trash.h"

namespace bm {
namespace {

const char* const kExclusionsChanged = "Sweep exclusions changed; nothing in this batch was moved. Sweep again.";

// Keeps cancellation and denied access apart for callers; whatever other kind the core reports
// becomes an I/O error with its message.
CleaningError mapped(const CleanerError& error) {
  switch (error.kind()) {
    case CleanerError::Kind::OperationCancelled:
      return CleaningError::cancelled();
    case CleanerError::Kind::AccessDenied:
      return CleaningError::accessDenied(error.message());
    default:
      return CleaningError::ioError(error.message());
  }
}

// Runs a measuring or planning body, turning core errors into cleaning
// errors and dropping a result that arrives after cancellation.
template <typename Body>
auto runCancellable(const std::stop_token& stop, Body body) {
  // Tested before the body so a stopped operation starts no work, and again after it because the
  // body can finish normally although a stop came meanwhile.
  if (stop.stop_requested()) throw CleaningError::cancelled();
  try {
    auto result = body();
    if (stop.stop_requested()) throw CleaningError::cancelled();
    return result;
  } catch (const CleanerError& error) {
    throw mapped(error);
  }
}

// One operation's stop, ended on every way out: the service's `cancel`, a
// newer operation or the caller's stop (also one that came before).
class OperationScope {
 public:
  OperationScope(CleaningService& service, const std::stop_token& callerStop) : service_(service) {
    // Must precede beginOperation: a caller that has already stopped then leaves the running
    // operation undisturbed.
    if (callerStop.stop_requested()) throw CleaningError::cancelled();
    operation_ = service_.beginOperation();
    // A stop that arrives after the test above is not lost: std::stop_callback runs Forward at
    // once when its token is already stopped.
    link_.emplace(callerStop, Forward{operation_});
  }
  ~OperationScope() {
    // Unlinked first: destroying the callback waits for a Forward running on another thread, so no
    // caller stop is still being forwarded when the operation ends.
    link_.reset();
    service_.endOperation(operation_);
  }
  std::stop_token stop() const { return operation_->get_token(); }

 private:
  struct Forward {
    std::shared_ptr<std::stop_source> operation;
    void operator()() const { operation->request_stop(); }
  };
  CleaningService& service_;
  std::shared_ptr<std::stop_source> operation_;
  std::optional<std::stop_callback<Forward>> link_;
};

}  // namespace

// The Trash is borrowed, not owned, so it has to outlive the service.
CleaningService::CleaningService(Engine engine, Trash* trash) : trash_(trash), engine_(std::move(engine)) {
  if (!trash_) throw std::invalid_argument("A cleaning service needs a Trash.");
}

// Stopping the old source and storing the new one happen under one lock, so concurrent starts
// leave one current operation. request_stop runs registered stop callbacks on this thread while
// the lock is held, so those must not call back into the service.
std::shared_ptr<std::stop_source> CleaningService::beginOperation() {
  std::lock_guard lock(operationLock_);
  if (activeOperation_) activeOperation_->request_stop();
  activeOperation_ = std::make_shared<std::stop_source>();
  return activeOperation_;
}

// Clears the slot only for its own operation: if B replaced A, A's late ending finds B there and
// leaves it cancellable.
void CleaningService::endOperation(const std::shared_ptr<std::stop_source>& operation) {
  std::lock_guard lock(operationLock_);
  if (activeOperation_ == operation) activeOperation_.reset();
}

void CleaningService::cancel() {
  std::lock_guard lock(operationLock_);
  if (!activeOperation_) return;
  activeOperation_->request_stop();
  activeOperation_.reset();
}

ScanResult CleaningService::scan(const std::vector<Target>& targets, const ProgressHandler& progress,
                                 const std::stop_token& callerStop) {
  OperationScope operation(*this, callerStop);
  auto callback = ClosureProgressCallback::stopAware(operation.stop(), progress);
  return runCancellable(operation.stop(), [&] { return engine_.measure(targets, *callback); });
}

// Counts as an operation too, so asking for these numbers stops a running scan or clean. Two items
// of target "a" and one without a target id give {"a": 2}.
std::map<std::string, uint64_t> CleaningService::plannedItems(const std::vector<Target>& targets,
                                                              const std::stop_token& callerStop) {
  OperationScope operation(*this, callerStop);
  auto callback = ClosureProgressCallback::stopAware(operation.stop(), [](const ProgressEvent&) {});
  const auto& plan = engine_.planItems ? engine_.planItems : engine_.plan;
  const CleanPlan planned = runCancellable(operation.stop(), [&] { return plan(targets, *callback); });
  std::map<std::string, uint64_t> items;
  for (const CleanPath& item : planned.paths)
    if (item.targetID) ++items[*item.targetID];
  return items;
}

// Plans, builds the move request, moves, then reconciles the mover's figures with the plan's. The
// request's lambdas refer to `plan`, `scopeRefusals` and other locals here, so it must not be used
// after this call returns.
CleanResult CleaningService::clean(const std::vector<Target>& targets, const JournalRecorder& journal,
                                   const std::function<bool()>& exclusionsStillHold, const ProgressHandler& progress,
                                   const std::stop_token& callerStop) {
  const auto start = std::chrono::steady_clock::now();
  OperationScope operation(*this, callerStop);
  const std::stop_token stop = operation.stop();
  auto callback = ClosureProgressCallback::stopAware(stop, progress);
  const CleanPlan plan = runCancellable(stop, [&] { return engine_.plan(targets, *callback); });

  // Each item is checked once more right before its batch moves: still in
  // scope, still the same object.
  std::mutex scopeMutex;
  std::map<std::string, ScopeRefusal> scopeRefusals;
  TrashMover::Request move;
  move.items.reserve(plan.paths.size());
  for (const CleanPath& item : plan.paths) {
    MoveItem moving;
    moving.path = item.url;
    // Device and inode from planning time; another object later put at the same path does not pass
    // for the planned one.
    moving.identity = ExpectedIdentity{item.dev, item.ino, std::nullopt, std::nullopt};
    moving.physicalBytes = item.physicalBytes;
    moving.freeableBytes = item.freeableBytes;
    moving.targetID = item.targetID;
    moving.check = [this, &item, &scopeMutex, &scopeRefusals]() -> std::optional<MoveRefusal> {
      try {
        engine_.checkScope(item.url);
      } catch (const ScopeRefusedError& refusal) {
        {
          // Keeps the structured refusal beside the text, so the problem line can be worded from
          // its kind; other exceptions below leave only their text.
          const std::lock_guard lock(scopeMutex);
          scopeRefusals.insert_or_assign(item.url, refusal.refusal());
        }
        return MoveRefusal{MoveItemKind::refused, std::nullopt, refusal.what()};
      } catch (const std::exception& refusal) {
        return MoveRefusal{MoveItemKind::refused, std::nullopt, refusal.what()};
      }
      // Asked after the scope test, so an item that fails both is reported as refused, not as
      // changed.
      if (lstatIdentityToken(item.url) != deviceInodeText(item.dev, item.ino))
        return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, {}};
      return std::nullopt;
    };
    move.items.push_back(std::move(moving));
  }
  // Comes before the empty-plan return, so a stop during the loop above is reported as cancelled
  // even when there was nothing to move.
  if (stop.stop_requested()) throw CleaningError::cancelled();
  std::vector<CleanError> errors = plan.errors;
  if (move.items.empty())
    return CleanResult{0, 0, std::move(errors), std::nullopt, elapsedMilliseconds(start), 0, {}, {}};

  move.trash = trash_;
  if (journal) {
    move.context = journal.context;
    move.journal = journal.journal;
  }
  move.stop = stop;
  move.beforeEachBatch = [&]() -> std::optional<std::string> {
    // An empty function means no exclusions to ask about, and batches go ahead. The message is
    // copied into the returned string before the temporary error is destroyed.
    if (exclusionsStillHold && !exclusionsStillHold()) return CleaningError::ioError(kExclusionsChanged).what();
    return std::nullopt;
  };
  const MoveRecord record = TrashMover::move(move);
  // Stopped before anything moved: nothing partial. Once something moved,
  // the clean reports what did.
  if (record.movedCount() == 0 && stop.stop_requested()) throw CleaningError::cancelled();

  const auto moved = static_cast<uint64_t>(record.movedCount());
  uint64_t freeableBytes = record.freeableBytes;
  // The plan's total holds only for a complete move; a partial one counts what the mover recorded.
  // With 100 planned, 80 recorded and 90 bytes moved, a full move reports 100 capped to 90, a
  // partial one 80.
  if (moved == plan.paths.size()) freeableBytes = std::max(plan.plannedFreeableBytes, freeableBytes);
  freeableBytes = std::min(freeableBytes, record.movedBytes);
  return CleanResult{record.movedBytes, moved,  std::move(errors),       std::nullopt, elapsedMilliseconds(start),
                     freeableBytes,     record, std::move(scopeRefusals)};
}

// Each lambda holds its own share of the policy, so it lives as long as any copy of the engine.
// For the scope test a normal return means the item may move; only an exception refuses it.
CleaningService::Engine liveCleaningEngine(std::shared_ptr<const PathPolicy> paths) {
  return CleaningService::Engine{[paths](const std::vector<Target>& targets, ProgressCallback& callback) {
                                   return measureCatalogTargets(*paths, targets, callback);
                                 },
                                 [paths](const std::vector<Target>& targets, ProgressCallback& callback) {
                                   return buildCleanPlan(*paths, targets, callback);
                                 },
                                 [paths](const std::string& path) { classifyPathScope(*paths, path); },
                                 [paths](const std::vector<Target>& targets, ProgressCallback& callback) {
                                   return buildCleanPlanItems(*paths, targets, callback);
                                 }};
}

}  // namespace bm
