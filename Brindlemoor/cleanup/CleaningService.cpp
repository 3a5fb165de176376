#include "cleanup/CleaningService.h"

#include <chrono>

#include "base/CleanerError.h"
#include "base/CoreCancellationState.h"
#include "base/LstatIdentityToken.h"
#include "base/ProgressCallback.h"
#include "base/SaturatingAdd.h"
#include "cleanup/CatalogMeasure.h"
#include "cleanup/CleanPlanBuilder.h"
#include "cleanup/CleaningError.h"
#include "fs/ScopeChecks.h"
#include "vault/Recycle.h"

namespace bm {
namespace {

const char* const kExclusionsChanged = "Sweep exclusions changed; nothing in this batch was moved. Sweep again.";
const char* const kChangedSinceMeasured = "Changed since it was measured; left in place";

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
auto runCancellable(CoreCancellationState& state, Body body) {
  if (state.isCancelled()) throw CleaningError::cancelled();
  try {
    auto result = body();
    if (state.isCancelled()) throw CleaningError::cancelled();
    return result;
  } catch (const CleanerError& error) {
    throw mapped(error);
  }
}

bool stopped(const CleaningService::CallerStopped& callerStopped) {
  return callerStopped && callerStopped();
}

// Ends the operation on every way out. A caller stopped before the operation
// began stops it now, as a cancellation handler installed on an already
// cancelled task would.
class OperationScope {
 public:
  OperationScope(CleaningService& service, const CleaningService::CallerStopped& callerStopped) : service_(service) {
    if (stopped(callerStopped)) throw CleaningError::cancelled();
    state_ = service_.beginOperation();
    if (stopped(callerStopped)) state_->setCancelled(true);
  }
  ~OperationScope() { service_.endOperation(state_); }
  CoreCancellationState& state() const { return *state_; }

 private:
  CleaningService& service_;
  std::shared_ptr<CoreCancellationState> state_;
};

}  // namespace

CleaningService::CleaningService(Engine engine, RecycleOperation recycle, MainThreadRunner onMain)
    : recycle_(std::move(recycle)), onMain_(std::move(onMain)), engine_(std::move(engine)) {}

std::shared_ptr<CoreCancellationState> CleaningService::beginOperation() {
  std::lock_guard lock(operationLock_);
  if (activeOperation_) activeOperation_->setCancelled(true);
  activeOperation_ = std::make_shared<CoreCancellationState>();
  return activeOperation_;
}

void CleaningService::endOperation(const std::shared_ptr<CoreCancellationState>& state) {
  std::lock_guard lock(operationLock_);
  if (activeOperation_ == state) activeOperation_.reset();
}

void CleaningService::cancel() {
  std::lock_guard lock(operationLock_);
  if (!activeOperation_) return;
  activeOperation_->setCancelled(true);
  activeOperation_.reset();
}

void CleaningService::runOnMain(const std::function<void()>& step) const {
  if (onMain_)
    onMain_(step);
  else
    step();
}

ScanResult CleaningService::scan(const std::vector<Target>& targets, const ProgressHandler& progress,
                                 const CallerStopped& callerStopped) {
  OperationScope operation(*this, callerStopped);
  auto callback = ClosureProgressCallback::stopAware(operation.state(), progress);
  return runCancellable(operation.state(), [&] { return engine_.measure(targets, *callback); });
}

CleanResult CleaningService::clean(const std::vector<Target>& targets, const JournalRecorder& journal,
                                   const std::function<bool()>& exclusionsStillHold, const ProgressHandler& progress,
                                   const CallerStopped& callerStopped) {
  const auto start = std::chrono::steady_clock::now();
  OperationScope operation(*this, callerStopped);
  CoreCancellationState& state = operation.state();
  auto callback = ClosureProgressCallback::stopAware(state, progress);
  const CleanPlan plan = runCancellable(state, [&] { return engine_.plan(targets, *callback); });

  // Check every item once more: still in scope, still the same object.
  std::vector<CleanError> errors = plan.errors;
  std::vector<std::string> batch;
  std::map<std::string, uint64_t> physical, freeable;
  std::map<std::string, std::string> targetIds, identities;
  for (const CleanPath& item : plan.paths) {
    try {
      engine_.checkScope(item.url);
    } catch (const std::exception& refusal) {
      errors.push_back(CleanError{item.url, refusal.what()});
      continue;
    }
    if (lstatIdentityToken(item.url) != deviceInodeText(item.dev, item.ino)) {
      errors.push_back(CleanError{item.url, kChangedSinceMeasured});
      continue;
    }
    batch.push_back(item.url);
    identities[item.url] = deviceInodeText(item.dev, item.ino);
    physical[item.url] = item.physicalBytes;
    freeable[item.url] = item.freeableBytes;
    if (item.targetID) targetIds[item.url] = *item.targetID;
  }
  if (state.isCancelled()) throw CleaningError::cancelled();
  if (batch.empty()) return CleanResult{0, 0, std::move(errors), std::nullopt, elapsedMilliseconds(start), 0};

  RecycleOutcome outcome;
  bool cancelledBeforeMove = false;
  runOnMain([&] {
    if (state.isCancelled() || stopped(callerStopped)) {
      cancelledBeforeMove = true;
      return;
    }
    if (!exclusionsStillHold()) {
      outcome.error = CleaningError::ioError(kExclusionsChanged).what();
      return;
    }
    if (state.isCancelled() || stopped(callerStopped)) {
      cancelledBeforeMove = true;
      return;
    }
    if (journal.noteAhead) {
      if (auto why = journal.noteAhead(identities, physical, targetIds)) {
        outcome.error = *why;
        return;
      }
    }
    // From here on the move counts whatever happens to the operation.
    outcome = recycle_(batch);
  });
  if (cancelledBeforeMove) throw CleaningError::cancelled();

  uint64_t bytesRemoved = 0, freeableSum = 0;
  for (const auto& [from, to] : outcome.moved) {
    if (auto it = physical.find(from); it != physical.end()) bytesRemoved = saturatingAdd(bytesRemoved, it->second);
    if (auto it = freeable.find(from); it != freeable.end()) freeableSum = saturatingAdd(freeableSum, it->second);
  }
  uint64_t freeableBytes = freeableSum;
  if (outcome.moved.size() == plan.paths.size()) freeableBytes = std::max(plan.plannedFreeableBytes, freeableSum);
  freeableBytes = std::min(freeableBytes, bytesRemoved);
  if (outcome.error) errors.push_back(CleanError{"", *outcome.error});

  if (journal && !outcome.moved.empty()) {
    // The move happened: a journal that cannot take it is reported, never thrown.
    try {
      runOnMain([&] { journal.record(outcome.moved, physical, targetIds); });
    } catch (const std::exception& failure) {
      errors.push_back(CleanError{"", failure.what()});
    }
  }
  return CleanResult{bytesRemoved, outcome.moved.size(),       std::move(errors),
                     std::nullopt, elapsedMilliseconds(start), freeableBytes};
}

CleaningService::Engine liveCleaningEngine() {
  return CleaningService::Engine{measureCatalogTargets, buildCleanPlan, classifyPathScope};
}

CleaningService::RecycleOperation recycleIntoTrash() {
  return [](const std::vector<std::string>& paths) { return recycleURLs(paths); };
}

CleaningService::RecycleOperation recycleIntoTrash(Trash& trash) {
  return [&trash](const std::vector<std::string>& paths) { return recycleURLs(paths, trash); };
}

}  // namespace bm
