#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/ProgressEvent.h"
#include "cleanup/CleanPlan.h"
#include "cleanup/CleanResult.h"
#include "cleanup/ScanResult.h"
#include "cleanup/Target.h"
#include "vault/Recycle.h"

namespace bm {

class ProgressCallback;
class Trash;

// Measures catalogue targets and moves their cache items to the Trash. One
// operation at a time: starting one cancels the one before, and `cancel`
// stops whatever runs (safe from any thread, and when nothing runs).
//
// `scan` and `clean` are synchronous and meant for a worker thread; the
// progress handler is called on that thread, never after the operation was
// cancelled. A cancelled operation throws CleaningError::cancelled and
// returns nothing partial, except that once the move to the Trash has begun
// a clean always returns what moved. Measuring or planning failures come as
// CleaningError; other exceptions pass through unchanged.
class CleaningService {
 public:
  // Moves a batch to the Trash: each moved path mapped to where it landed
  // (paths that did not move are absent), and the batch's error, if any.
  using RecycleOutcome = bm::RecycleOutcome;
  using RecycleOperation = bm::RecycleOperation;
  using ProgressHandler = std::function<void(const ProgressEvent&)>;
  // Runs a step that belongs to the main thread (the exclusions check, the
  // move and the journal append) and waits for it. Default: on the caller's
  // thread. A runner that cannot run the step (the app is quitting) throws
  // CleaningError::cancelled without running it.
  using MainThreadRunner = std::function<void(const std::function<void()>&)>;
  // Records what a clean moves, through the main-thread runner: `noteAhead`
  // (optional) right before the batch moves, with each path's
  // "device:inode" identity, physical bytes and target id (the reason when
  // it cannot note them, and then nothing moves); `record` after it, with
  // the moved map, physical bytes and target ids keyed by original path,
  // only for a non-empty batch.
  struct JournalRecorder {
    using Paths = std::map<std::string, std::string>;
    using NoteAhead = std::function<std::optional<std::string>(
        const Paths& identities, const std::map<std::string, uint64_t>& sizes, const Paths& targetIds)>;
    using Record =
        std::function<void(const Paths& moved, const std::map<std::string, uint64_t>& sizes, const Paths& targetIds)>;
    NoteAhead noteAhead;
    Record record;
    explicit operator bool() const { return static_cast<bool>(record); }
  };

  // The file-system work: measuring, planning, and the scope test of an item
  // right before it moves (throws with the refusal's text). The app uses
  // liveCleaningEngine(); tests give fakes.
  struct Engine {
    std::function<ScanResult(const std::vector<Target>&, ProgressCallback&)> measure;
    std::function<CleanPlan(const std::vector<Target>&, ProgressCallback&)> plan;
    std::function<void(const std::string&)> checkScope;
  };

  CleaningService(Engine engine, RecycleOperation recycle, MainThreadRunner onMain = {});

  // `callerStop`: the caller's run was stopped (it was replaced, or its owner
  // went away); it stops the operation whenever it comes, even before the
  // operation began.
  ScanResult scan(const std::vector<Target>& targets, const ProgressHandler& progress,
                  const std::stop_token& callerStop = {});

  // `journal` absent: the moves are not recorded. `exclusionsStillHold` is
  // asked right before the move; false moves nothing.
  CleanResult clean(const std::vector<Target>& targets, const JournalRecorder& journal,
                    const std::function<bool()>& exclusionsStillHold, const ProgressHandler& progress,
                    const std::stop_token& callerStop = {});

  void cancel();

  // The stop of a new operation; the one before is stopped.
  std::shared_ptr<std::stop_source> beginOperation();
  void endOperation(const std::shared_ptr<std::stop_source>& operation);

 private:
  void runOnMain(const std::function<void()>& step) const;

  std::mutex operationLock_;  // guards activeOperation_
  std::shared_ptr<std::stop_source> activeOperation_;
  RecycleOperation recycle_;
  MainThreadRunner onMain_;
  Engine engine_;
};

// The app's file-system work: the catalogue measuring, the clean plan
// builder, and classifyPathScope as the scope test right before a move.
CleaningService::Engine liveCleaningEngine();

// The service's move over the one recycle operation: into the user's Trash,
// or into `trash`.
CleaningService::RecycleOperation recycleIntoTrash();
CleaningService::RecycleOperation recycleIntoTrash(Trash& trash);

}  // namespace bm
