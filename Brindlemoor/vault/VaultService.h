#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "vault/JournalEntry.h"
#include "vault/MeasuredWalk.h"
#include "vault/TrashMover.h"
#include "vault/VaultMeter.h"
#include "vault/VaultPlanItem.h"

namespace bm {

class PathPolicy;
class ReclaimJournal;
class Trash;

struct VaultMoveProgress {
  int64_t moved = 0;
  int64_t finished = 0;  // moved, refused again, failed or skipped
  int64_t total = 0;     // items without a deny reason
  uint64_t movedBytes = 0;
  uint64_t totalBytes = 0;
  bool operator==(const VaultMoveProgress&) const = default;
};

// The vault's view of the move's record.
struct VaultMoveResult {
  uint64_t movedBytes = 0;
  uint64_t freeableBytes = 0;        // nested and repeated paths once
  std::set<std::string> movedPaths;  // requested paths of the moved items
  int64_t skippedCount = 0;          // left in place because the move was stopped
  MoveRecord record;                 // the mover's own record, keyed by resolved path
  bool operator==(const VaultMoveResult&) const = default;
};

// Checks paths the user picked freely and moves the confirmed ones to the
// Trash through the one mover: each item is validated again just before it
// moves (at most three at once, on their own threads) and its identity
// compared with the plan; the items that pass move in batches (the Trash
// compares that identity again just before each rename), journalled and
// reported per batch. Items the plan refused never move. Holds no state of
// its own; one service serves any number of runs.
class VaultService {
 public:
  using Planner = std::function<VaultPlan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                                          const VaultMeterRef& meter)>;
  // Plans folders that a walk just measured from those measurements.
  using MeasuredPlanner =
      std::function<VaultPlan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                              const MeasuredFolders& measured, const VaultMeterRef& meter)>;
  // Throws (CleanerError "vault denied: <reason>") when the item may not move now.
  using Validator =
      std::function<void(const VaultPlanItem& item, const std::string& planNonce, const VaultMeterRef& meter)>;
  // Starts a task on a worker that is free now and returns true; false when
  // none is, and the caller runs the task itself. Never queues, so work
  // that waits on its own tasks cannot wait on itself.
  using TaskStarter = std::function<bool(const std::function<void()>& task)>;
  using ProgressHandler = std::function<void(const VaultMoveProgress&)>;

  // Makes the validator of one move, whose re-checks may share what they
  // learn of the folders above their items with each other and no other move.
  struct ValidatorPerMove {
    std::function<Validator()> make;
  };

  // The Trash is handed each item with the identity the vault checked, so it
  // moves only that object (required).
  VaultService(Planner planner, Validator validator, Trash* trash, MeasuredPlanner measured = {});
  VaultService(Planner planner, ValidatorPerMove validators, Trash* trash, MeasuredPlanner measured = {});

  // The default vault policy of the home of `paths` plans and re-validates;
  // `trash` is that home's Trash.
  static VaultService makeDefault(std::shared_ptr<const PathPolicy> paths, Trash& trash);

  // Runs the planner on the calling thread. After a `stop` this throws
  // CleanerError OperationCancelled and the plan is dropped; the checks in
  // flight see it at once when the meter reads the same stop.
  // With `measured` (and a measured planner), folders it holds are judged by
  // what was measured below them instead of being walked: for marking what
  // a screen may offer, never for a move.
  VaultPlan plan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                 const VaultMeterRef& meter, const std::stop_token& stop = {},
                 const MeasuredFolders* measured = nullptr) const;

  struct MoveRequest {
    std::vector<VaultPlanItem> items;  // as the plan gave them
    std::string planNonce;
    std::optional<JournalContext> context;  // none: nothing is journalled
    ReclaimJournal* journal = nullptr;      // required with a context
    VaultMeterRef meter;                    // its stop stops the move
    ProgressHandler progress;               // on the calling thread, after each batch
    std::stop_token stop;                   // the caller's own stop
    TaskStarter startElsewhere;             // empty: the checks run one by one here
    // The caller's own check, asked after the vault's right before each
    // item moves (on the checks' threads): a refusal keeps the item. It is
    // given the move's stop (the meter's and the caller's) to end a long
    // check early; an item whose check ends by a stop stays, as skipped.
    std::function<std::optional<Refusal>(const VaultPlanItem& item, const std::function<bool()>& stopped)> alsoCheck;
  };
  // Synchronous, for a worker thread (never the main thread); never throws:
  // every problem is in the record's problems, in order.
  VaultMoveResult moveToTrash(const MoveRequest& request) const;

 private:
  Planner planner_;
  ValidatorPerMove validators_;
  MeasuredPlanner measuredPlanner_;
  Trash* trash_;
};

}  // namespace bm
