#include "cleanup/CleaningService.h"

#include <chrono>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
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
auto runCancellable(const std::stop_token& stop, Body body) {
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
    if (callerStop.stop_requested()) throw CleaningError::cancelled();
    operation_ = service_.beginOperation();
    link_.emplace(callerStop, Forward{operation_});
  }
  ~OperationScope() {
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

CleaningService::CleaningService(Engine engine, RecycleOperation recycle, MainThreadRunner onMain)
    : recycle_(std::move(recycle)), onMain_(std::move(onMain)), engine_(std::move(engine)) {}

std::shared_ptr<std::stop_source> CleaningService::beginOperation() {
  std::lock_guard lock(operationLock_);
  if (activeOperation_) activeOperation_->request_stop();
  activeOperation_ = std::make_shared<std::stop_source>();
  return activeOperation_;
}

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

void CleaningService::runOnMain(const std::function<void()>& step) const {
  if (onMain_)
    onMain_(step);
  else
    step();
}

ScanResult CleaningService::scan(const std::vector<Target>& targets, const ProgressHandler& progress,
                                 const std::stop_token& callerStop) {
  OperationScope operation(*this, callerStop);
  auto callback = ClosureProgressCallback::stopAware(operation.stop(), progress);
  return runCancellable(operation.stop(), [&] { return engine_.measure(targets, *callback); });
}

CleanResult CleaningService::clean(const std::vector<Target>& targets, const JournalRecorder& journal,
                                   const std::function<bool()>& exclusionsStillHold, const ProgressHandler& progress,
                                   const std::stop_token& callerStop) {
  const auto start = std::chrono::steady_clock::now();
  OperationScope operation(*this, callerStop);
  const std::stop_token stop = operation.stop();
  auto callback = ClosureProgressCallback::stopAware(stop, progress);
  const CleanPlan plan = runCancellable(stop, [&] { return engine_.plan(targets, *callback); });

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
  if (stop.stop_requested()) throw CleaningError::cancelled();
  if (batch.empty()) return CleanResult{0, 0, std::move(errors), std::nullopt, elapsedMilliseconds(start), 0};

  RecycleOutcome outcome;
  bool cancelledBeforeMove = false;
  runOnMain([&] {
    if (stop.stop_requested()) {
      cancelledBeforeMove = true;
      return;
    }
    if (!exclusionsStillHold()) {
      outcome.error = CleaningError::ioError(kExclusionsChanged).what();
      return;
    }
    if (stop.stop_requested()) {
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
  return CleaningService::Engine{measureCatalogTargets, buildCleanPlan,
                                 [](const std::string& path) { classifyPathScope(path); }};
}

CleaningService::RecycleOperation recycleIntoTrash() {
  return [](const std::vector<std::string>& paths) { return recycleURLs(paths); };
}

CleaningService::RecycleOperation recycleIntoTrash(Trash& trash) {
  return [&trash](const std::vector<std::string>& paths) { return recycleURLs(paths, trash); };
}

}  // namespace bm
