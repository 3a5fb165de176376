#include "vault/TrashMover.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

using Clock = std::chrono::steady_clock;

// A batch moves once it holds this many items or its first item waited this
// long: few syncs and saves for many small items, steady progress for slow
// checks.
constexpr size_t kBatchLimit = 1024;
constexpr auto kBatchTime = std::chrono::milliseconds(100);

// The checks: a cursor over the items that the workers (and, without them,
// the mover itself) take the next item from, and the results they hand
// back in the order they finish.
class Checks {
 public:
  struct Result {
    size_t index;
    std::optional<MoveRefusal> refusal;
  };

  Checks(const std::vector<MoveItem>& items, std::function<bool()> stopped)
      : items_(items), stopped_(std::move(stopped)) {}

  // Waits for the workers that were started elsewhere.
  ~Checks() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return workers_ == 0; });
  }

  // Starts up to `count` workers elsewhere; how many started.
  size_t startWorkers(size_t count, const TrashMover::TaskStarter& startElsewhere) {
    size_t started = 0;
    for (; started < count && startElsewhere; ++started) {
      {
        std::lock_guard guard(lock_);
        ++workers_;
      }
      bool elsewhere = false;
      try {
        elsewhere = startElsewhere([this] { work(); });
      } catch (const std::system_error&) {
      }
      if (elsewhere) continue;
      std::lock_guard guard(lock_);
      --workers_;
      break;
    }
    return started;
  }

  // The next result: waits until `until` for a worker's, or checks the next
  // item here when no worker runs. Nothing when none came in time or none is
  // left to come.
  std::optional<Result> next(Clock::time_point until) {
    {
      std::unique_lock guard(lock_);
      if (workers_ > 0) {
        changed_.wait_until(guard, until, [this] { return !results_.empty() || workers_ == 0; });
      }
      if (!results_.empty()) {
        Result result = std::move(results_.front());
        results_.pop_front();
        --outstanding_;
        return result;
      }
      if (workers_ > 0) return std::nullopt;
    }
    std::optional<size_t> index = take();
    if (!index) return std::nullopt;
    Result result{*index, check(*index)};
    std::lock_guard guard(lock_);
    --outstanding_;
    return result;
  }

  // Every item taken has come back, and none will be taken any more.
  bool done() {
    std::lock_guard guard(lock_);
    return outstanding_ == 0 && results_.empty() && (next_ >= items_.size() || halted_);
  }

  // No item is taken any more.
  void halt() {
    std::lock_guard guard(lock_);
    halted_ = true;
  }

  size_t taken() {
    std::lock_guard guard(lock_);
    return next_;
  }

 private:
  std::optional<size_t> take() {
    if (stopped_()) halt();
    std::lock_guard guard(lock_);
    if (halted_ || next_ >= items_.size()) return std::nullopt;
    ++outstanding_;
    return next_++;
  }

  std::optional<MoveRefusal> check(size_t index) {
    const MoveItem& item = items_[index];
    if (!item.check) return std::nullopt;
    try {
      return item.check();
    } catch (const std::exception& error) {
      return MoveRefusal{MoveItemKind::refused, std::nullopt, error.what()};
    } catch (...) {
      return MoveRefusal{MoveItemKind::refused, std::nullopt, "unknown error"};
    }
  }

  void work() {
    while (std::optional<size_t> index = take()) {
      Result result{*index, check(*index)};
      std::lock_guard guard(lock_);
      results_.push_back(std::move(result));
      changed_.notify_all();
    }
    std::lock_guard guard(lock_);
    --workers_;
    changed_.notify_all();
  }

  const std::vector<MoveItem>& items_;
  std::function<bool()> stopped_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Result> results_;
  size_t next_ = 0;         // the next item to take
  size_t outstanding_ = 0;  // taken, not yet handed to the mover
  size_t workers_ = 0;
  bool halted_ = false;
};

std::string deviceInode(const ExpectedIdentity& identity) {
  return deviceInodeText(identity.device, identity.inode);
}

}  // namespace

int64_t MoveRecord::movedCount() const {
  return count(MoveItemKind::moved);
}

int64_t MoveRecord::count(MoveItemKind kind) const {
  return std::count_if(items.begin(), items.end(), [kind](const MovedItemRecord& item) { return item.kind == kind; });
}

std::map<std::string, std::string> MoveRecord::movedPaths() const {
  std::map<std::string, std::string> moved;
  for (const MovedItemRecord& item : items)
    if (item.kind == MoveItemKind::moved) moved.emplace(item.path, item.trashPath);
  return moved;
}

const MovedItemRecord* MoveRecord::find(const std::string& path) const {
  for (const MovedItemRecord& item : items)
    if (item.path == path) return &item;
  return nullptr;
}

MoveRecord TrashMover::move(const Request& request) {
  MoveRecord record;
  const std::vector<MoveItem>& items = request.items;
  record.items.resize(items.size());
  uint64_t totalBytes = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    record.items[i].path = items[i].path;
    record.items[i].bytes = items[i].physicalBytes;
    totalBytes = saturatingAdd(totalBytes, items[i].physicalBytes);
  }
  const auto total = static_cast<int64_t>(items.size());
  int64_t finished = 0;
  auto isStopped = [&request] { return request.stop.stop_requested() || (request.stopped && request.stopped()); };
  auto report = [&] {
    if (request.progress) request.progress({record.movedCount(), finished, total, record.movedBytes, totalBytes});
  };
  auto problem = [&record](const std::string& path, const MoveFailure& failure) {
    record.problems.push_back(MoveProblem{path, failure});
  };
  report();

  const bool journalled = request.context || request.opening;
  // The caller names the Trash and the journal; a move without them would
  // land where nobody can put it back from.
  if (!request.trash || (journalled && !request.journal)) {
    for (MovedItemRecord& item : record.items) item.kind = MoveItemKind::refused;
    problem("", MoveFailure{request.trash ? MoveFailure::Step::noJournal : MoveFailure::Step::noTrash, {}, {}});
    finished = total;
    report();
    return record;
  }
  Trash& trash = *request.trash;
  ReclaimJournal* const journal = request.journal;  // set whenever the move is journalled
  std::optional<Uuid> openedEntry;
  const std::string& runGroup = request.context ? request.context->group : request.group;

  // One batch: noted ahead, moved, journalled together, reported.
  auto moveBatch = [&](const std::vector<size_t>& batch) {
    if (request.beforeEachBatch) {
      if (std::optional<std::string> why = request.beforeEachBatch()) {
        for (size_t index : batch) record.items[index].kind = MoveItemKind::refused;
        finished += static_cast<int64_t>(batch.size());
        problem("", MoveFailure{MoveFailure::Step::batchKept, {}, *why});
        return report();
      }
    }
    std::optional<Uuid> entryID;
    if (request.context) {
      entryID = request.context->entryID;
    } else if (request.opening) {
      if (!openedEntry) openedEntry = journal->beginEntry(request.opening->title, request.opening->kind);
      entryID = openedEntry;
    }
    std::vector<TrashRequest> requests;
    requests.reserve(batch.size());
    for (size_t index : batch) requests.push_back(TrashRequest{items[index].path, items[index].identity});
    uint64_t noted = 0;
    std::vector<TrashPlacement> placed;  // every round's, noted
    TrashNoteAhead noteAhead;
    if (journalled) {
      noteAhead = [&](const std::vector<TrashPlacement>& placements) -> std::optional<std::string> {
        // Placements come in the order of the batch, each for its item.
        std::vector<MoveAhead> aheads;
        aheads.reserve(placements.size());
        size_t at = 0;
        for (const TrashPlacement& placement : placements) {
          while (at < batch.size() && items[batch[at]].path != placement.originalPath) ++at;
          if (at == batch.size()) return "the Trash named an item that was not asked for";
          const MoveItem& item = items[batch[at++]];
          aheads.push_back(MoveAhead{item.path, deviceInodeText(placement.device, placement.inode), item.physicalBytes,
                                     item.targetID, item.group.value_or(runGroup), placement.trashFolder,
                                     placement.name, placement.infoTemporary, placement.information});
        }
        std::optional<std::string> refused = journal->noteMovesAhead(*entryID, aheads, noted);
        if (!refused) placed.insert(placed.end(), placements.begin(), placements.end());
        return refused;
      };
    }
    std::vector<TrashMoveOutcome> outcomes;
    std::optional<std::string> threw;
    try {
      outcomes = trash.trashItems(requests, noteAhead);
    } catch (const std::exception& error) {
      outcomes.clear();
      threw = error.what();
    }
    std::vector<TrashedItem> moved;
    for (size_t i = 0; i < batch.size(); ++i) {
      const MoveItem& item = items[batch[i]];
      MovedItemRecord& line = record.items[batch[i]];
      const TrashMoveOutcome outcome = i < outcomes.size() ? outcomes[i] : TrashMoveOutcome{item.path, {}, {}, {}, {}};
      ++finished;
      if (outcome.trashedPath) {
        line.kind = MoveItemKind::moved;
        line.trashPath = *outcome.trashedPath;
        std::string landed = outcome.landedIdentity;
        if (landed.empty()) landed = TrashRestore::identityToken(*outcome.trashedPath).value_or("");
        line.verified = !item.identity || landed == deviceInode(*item.identity);
        record.movedBytes = saturatingAdd(record.movedBytes, item.physicalBytes);
        record.freeableBytes = saturatingAdd(record.freeableBytes, item.freeableBytes);
        moved.push_back(TrashedItem{item.path, *outcome.trashedPath, item.physicalBytes, landed,
                                    item.group.value_or(runGroup), false, item.targetID});
        continue;
      }
      line.kind = outcome.refusal == TrashRefusal::changed ? MoveItemKind::changed : MoveItemKind::failed;
      if (outcome.refusal)
        line.refusal =
            *outcome.refusal == TrashRefusal::changed ? RefusalKind::identityChanged : RefusalKind::symlinkInPath;
      if (threw)
        line.failure = MoveFailure{MoveFailure::Step::trashThrew, {}, *threw};
      else if (outcome.failure)
        line.failure = MoveFailure{MoveFailure::Step::trash, *outcome.failure, {}};
      else
        line.failure = MoveFailure{MoveFailure::Step::trashSilent, {}, {}};
      line.error = line.failure->trash.error;
      problem(item.path, *line.failure);
    }
    if (entryID) {
      std::stable_sort(moved.begin(), moved.end(),
                       [](const TrashedItem& a, const TrashedItem& b) { return a.bytes > b.bytes; });
      journal->settleMoves(*entryID, moved, noted);
      // The marks of this app's moves stay until journal.json holds them:
      // a kill before that leaves each moved item provably ours.
      if (!placed.empty()) {
        journal->flush();
        if (!journal->hasNotesOf(noted)) trash.dropMoveMarks(placed);
      }
      if (std::optional<std::string> failed = journal->lastSaveError()) {
        const MoveFailure unsaved{MoveFailure::Step::journalSave, {}, *failed};
        if (record.problems.empty() || record.problems.back().failure != unsaved) problem("", unsaved);
      }
    }
    report();
  };

  {
    Checks checks(items, isStopped);
    if (request.parallelChecks > 1 && items.size() > 1)
      checks.startWorkers(std::min(request.parallelChecks, items.size()), request.startElsewhere);
    std::vector<size_t> batch;
    Clock::time_point batchStarted;
    while (!checks.done()) {
      const Clock::time_point flushAt = batch.empty() ? Clock::now() + kBatchTime : batchStarted + kBatchTime;
      std::optional<Checks::Result> result = checks.next(flushAt);
      if (isStopped()) checks.halt();
      if (result) {
        MovedItemRecord& line = record.items[result->index];
        if (isStopped()) {
          ++finished;  // its check ran, its move never will
        } else if (result->refusal) {
          line.kind = result->refusal->kind;
          line.refusal = result->refusal->refusal;
          line.failure = line.refusal ? MoveFailure{MoveFailure::Step::checkRefused, {}, {}}
                                      : MoveFailure{MoveFailure::Step::checkThrew, {}, result->refusal->error};
          ++finished;
          problem(line.path, *line.failure);
        } else {
          if (batch.empty()) batchStarted = Clock::now();
          batch.push_back(result->index);
        }
      }
      const bool due =
          !batch.empty() && (batch.size() >= kBatchLimit || Clock::now() >= batchStarted + kBatchTime || checks.done());
      if (!due) continue;
      if (isStopped()) {
        finished += static_cast<int64_t>(batch.size());
        batch.clear();
        continue;
      }
      moveBatch(batch);
      batch.clear();
    }
    if (!batch.empty()) finished += static_cast<int64_t>(batch.size());
    record.stopped = isStopped() || checks.taken() < items.size();
  }
  if (record.stopped) {
    finished = total;
    report();
  }
  if (request.context) {
    record.journalEntryID = request.context->entryID;
  } else if (openedEntry && record.movedCount() > 0) {
    record.journalEntryID = openedEntry;
  } else if (openedEntry) {
    journal->discardEmptyEntry(*openedEntry);  // a move that moved nothing leaves no entry
  }
  return record;
}

}  // namespace bm
