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
#include "vault/JournalEntry.h"
#include "vault/TrashMover.h"

namespace bm {

class PathPolicy;
class ProgressCallback;
class ReclaimJournal;
class Trash;

// Measures catalogue targets and moves their cache items to the Trash. One
// operation at a time: starting one cancels the one before, and `cancel`
// stops whatever runs (safe from any thread, and when nothing runs).
//
// `scan` and `clean` are synchronous and meant for a worker thread (every
// step of a clean, the move included, runs there); the progress handler is
// called on that thread, never after the operation was cancelled. A
// cancelled operation throws CleaningError::cancelled and returns nothing
// partial, except that once the move to the Trash has begun a clean always
// returns what moved. Measuring or planning failures come as CleaningError;
// other exceptions pass through unchanged.
class CleaningService {
 public:
  using ProgressHandler = std::function<void(const ProgressEvent&)>;
  // Where a clean's moves are journalled: the context's entry and group, in
  // `journal` or, when none is given, the shared journal. Empty: not
  // journalled.
  struct JournalRecorder {
    std::optional<JournalContext> context;
    ReclaimJournal* journal = nullptr;
    explicit operator bool() const { return context.has_value(); }
  };

  // The file-system work: measuring, planning, and the scope test of an item
  // right before it moves (throws with the refusal's text). The app uses
  // liveCleaningEngine(); tests give fakes.
  struct Engine {
    std::function<ScanResult(const std::vector<Target>&, ProgressCallback&)> measure;
    std::function<CleanPlan(const std::vector<Target>&, ProgressCallback&)> plan;
    std::function<void(const std::string&)> checkScope;
    // The plan's items alone, what each frees not measured: a count told
    // before a clean. Absent: `plan`.
    std::function<CleanPlan(const std::vector<Target>&, ProgressCallback&)> planItems = {};
  };

  // `trash`: where the moves go (required).
  CleaningService(Engine engine, Trash* trash);

  // `callerStop`: the caller's run was stopped (it was replaced, or its owner
  // went away); it stops the operation whenever it comes, even before the
  // operation began.
  ScanResult scan(const std::vector<Target>& targets, const ProgressHandler& progress,
                  const std::stop_token& callerStop = {});

  // The Trash items a clean of `targets` would make now, by target id (a
  // target that makes none is absent). Nothing moves; fails as `scan` does.
  std::map<std::string, uint64_t> plannedItems(const std::vector<Target>& targets,
                                               const std::stop_token& callerStop = {});

  // Moves the plan's items through the one mover. `journal` absent: the
  // moves are not recorded. `exclusionsStillHold` is asked right before each
  // batch moves (on this thread); false keeps the batch in place.
  CleanResult clean(const std::vector<Target>& targets, const JournalRecorder& journal,
                    const std::function<bool()>& exclusionsStillHold, const ProgressHandler& progress,
                    const std::stop_token& callerStop = {});

  void cancel();

  // The stop of a new operation; the one before is stopped.
  std::shared_ptr<std::stop_source> beginOperation();
  void endOperation(const std::shared_ptr<std::stop_source>& operation);

 private:
  std::mutex operationLock_;  // guards activeOperation_
  std::shared_ptr<std::stop_source> activeOperation_;
  Trash* trash_;
  Engine engine_;
};

// The app's file-system work for the home of `paths`: the catalogue
// measuring, the clean plan builder, and classifyPathScope as the scope test
// right before a move.
CleaningService::Engine liveCleaningEngine(std::shared_ptr<const PathPolicy> paths);

}  // namespace bm
