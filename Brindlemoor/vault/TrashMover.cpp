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
constexpr size_t kBatchLimit = 2048;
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

// The record stage: what became of each item, the problems in the order
// they arose, and the progress reported from them.
class MoveTally {
 public:
  explicit MoveTally(const TrashMover::Request& request) : items_(request.items), progress_(request.progress) {
    record_.items.resize(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      record_.items[i].path = items_[i].path;
      record_.items[i].bytes = items_[i].physicalBytes;
      totalBytes_ = saturatingAdd(totalBytes_, items_[i].physicalBytes);
    }
  }

  void report() const {
    if (progress_) progress_({record_.movedCount(), finished_, total(), record_.movedBytes, totalBytes_});
  }

  void problem(const std::string& path, const MoveFailure& failure) {
    record_.problems.push_back(MoveProblem{path, failure});
  }

  // The whole move kept in place before anything was checked.
  void refuseAll(MoveFailure::Step step) {
    for (MovedItemRecord& item : record_.items) item.kind = MoveItemKind::refused;
    problem("", MoveFailure{step, {}, {}});
    finished_ = total();
    report();
  }

  // Items that end without a move of their own: stopped before their turn.
  void skip(size_t count) { finished_ += static_cast<int64_t>(count); }

  // An item its check kept where it is.
  void checked(size_t index, const MoveRefusal& refusal) {
    MovedItemRecord& line = record_.items[index];
    line.kind = refusal.kind;
    line.refusal = refusal.refusal;
    line.failure = line.refusal ? MoveFailure{MoveFailure::Step::checkRefused, {}, {}}
                                : MoveFailure{MoveFailure::Step::checkThrew, {}, refusal.error};
    ++finished_;
    problem(line.path, *line.failure);
  }

  // A batch the caller kept in place.
  void keepBatch(const std::vector<size_t>& batch, const std::string& why) {
    for (size_t index : batch) record_.items[index].kind = MoveItemKind::refused;
    skip(batch.size());
    problem("", MoveFailure{MoveFailure::Step::batchKept, {}, why});
    report();
  }

  // Maps the Trash's outcomes for a batch (`threw`: its error when it threw)
  // to the items' lines; the items that landed, as the journal records them.
  std::vector<TrashedItem> landed(const std::vector<size_t>& batch, const std::vector<TrashMoveOutcome>& outcomes,
                                  const std::optional<std::string>& threw, const std::string& runGroup) {
    std::vector<TrashedItem> moved;
    for (size_t i = 0; i < batch.size(); ++i) {
      const MoveItem& item = items_[batch[i]];
      MovedItemRecord& line = record_.items[batch[i]];
      const TrashMoveOutcome outcome = i < outcomes.size() ? outcomes[i] : TrashMoveOutcome{item.path, {}, {}, {}, {}};
      ++finished_;
      if (outcome.trashedPath) {
        line.kind = MoveItemKind::moved;
        line.trashPath = *outcome.trashedPath;
        std::string landed = outcome.landedIdentity;
        if (landed.empty()) landed = TrashRestore::identityToken(*outcome.trashedPath).value_or("");
        line.verified = !item.identity || landed == deviceInode(*item.identity);
        record_.movedBytes = saturatingAdd(record_.movedBytes, item.physicalBytes);
        record_.freeableBytes = saturatingAdd(record_.freeableBytes, item.freeableBytes);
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
    return moved;
  }

  // The journal could not save: said once for saves that fail alike in a row.
  void unsaved(const std::string& why) {
    const MoveFailure failure{MoveFailure::Step::journalSave, {}, why};
    if (record_.problems.empty() || record_.problems.back().failure != failure) problem("", failure);
  }

  // The move ended; a stopped one counts every item as finished.
  void end(bool stopped) {
    record_.stopped = stopped;
    if (!stopped) return;
    finished_ = total();
    report();
  }

  MoveRecord& record() { return record_; }

 private:
  int64_t total() const { return static_cast<int64_t>(items_.size()); }

  const std::vector<MoveItem>& items_;
  const TrashMover::ProgressHandler& progress_;
  MoveRecord record_;
  uint64_t totalBytes_ = 0;
  int64_t finished_ = 0;
};

// The batching stage: the checks' results gathered into batches. A batch
// is due once it holds kBatchLimit items, its first waited kBatchTime, or
// no result is left to come.
class MoveBatches {
 public:
  using MoveBatch = std::function<void(const std::vector<size_t>& batch)>;

  MoveBatches(const TrashMover::Request& request, std::function<bool()> isStopped)
      : request_(request), isStopped_(std::move(isStopped)) {}

  // Runs every check and hands each batch due to `move`; a refusal or what a
  // stop kept from moving goes to `tally`. Whether the move was stopped.
  bool run(MoveTally& tally, const MoveBatch& move) {
    const std::vector<MoveItem>& items = request_.items;
    Checks checks(items, isStopped_);
    if (request_.parallelChecks > 1 && items.size() > 1)
      checks.startWorkers(std::min(request_.parallelChecks, items.size()), request_.startElsewhere);
    std::vector<size_t> batch;
    Clock::time_point batchStarted;
    while (!checks.done()) {
      const Clock::time_point flushAt = batch.empty() ? Clock::now() + kBatchTime : batchStarted + kBatchTime;
      std::optional<Checks::Result> result = checks.next(flushAt);
      if (isStopped_()) checks.halt();
      if (result) {
        if (isStopped_()) {
          tally.skip(1);  // its check ran, its move never will
        } else if (result->refusal) {
          tally.checked(result->index, *result->refusal);
        } else {
          if (batch.empty()) batchStarted = Clock::now();
          batch.push_back(result->index);
        }
      }
      const bool due =
          !batch.empty() && (batch.size() >= kBatchLimit || Clock::now() >= batchStarted + kBatchTime || checks.done());
      if (!due) continue;
      if (!isStopped_())
        move(batch);
      else
        tally.skip(batch.size());
      batch.clear();
    }
    tally.skip(batch.size());
    return isStopped_() || checks.taken() < items.size();
  }

 private:
  const TrashMover::Request& request_;
  std::function<bool()> isStopped_;
};

// The write-ahead stage: a batch's places in the Trash, noted in the
// journal's write-ahead file before the Trash writes anything of them.
class WriteAheadNote {
 public:
  WriteAheadNote(const std::vector<MoveItem>& items, const std::vector<size_t>& batch, ReclaimJournal& journal,
                 const Uuid& entryID, const std::string& runGroup)
      : items_(items), batch_(batch), journal_(journal), entryID_(entryID), runGroup_(runGroup) {}
  WriteAheadNote(const WriteAheadNote&) = delete;
  WriteAheadNote& operator=(const WriteAheadNote&) = delete;

  // What the Trash calls with the places it chose, round by round.
  TrashNoteAhead handler() {
    return [this](const std::vector<TrashPlacement>& placements) { return note(placements); };
  }
  // The notes' batch, for the journal's settling.
  uint64_t noted() const { return noted_; }
  // Every round's places that were noted.
  const std::vector<TrashPlacement>& placed() const { return placed_; }

 private:
  std::optional<std::string> note(const std::vector<TrashPlacement>& placements) {
    // Placements come in the order of the batch, each for its item.
    std::vector<MoveAhead> aheads;
    aheads.reserve(placements.size());
    size_t at = 0;
    for (const TrashPlacement& placement : placements) {
      while (at < batch_.size() && items_[batch_[at]].path != placement.originalPath) ++at;
      if (at == batch_.size()) return "the Trash named an item that was not asked for";
      const MoveItem& item = items_[batch_[at++]];
      aheads.push_back(MoveAhead{item.path, deviceInodeText(placement.device, placement.inode), item.physicalBytes,
                                 item.targetID, item.group.value_or(runGroup_), placement.trashFolder, placement.name,
                                 placement.infoTemporary, placement.information});
    }
    std::optional<std::string> refused = journal_.noteMovesAhead(entryID_, aheads, noted_);
    if (!refused) placed_.insert(placed_.end(), placements.begin(), placements.end());
    return refused;
  }

  const std::vector<MoveItem>& items_;
  const std::vector<size_t>& batch_;
  ReclaimJournal& journal_;
  const Uuid& entryID_;
  const std::string& runGroup_;
  uint64_t noted_ = 0;
  std::vector<TrashPlacement> placed_;
};

// The journal stage: the entry the moves land in (the caller's, or one
// opened before the first batch), each batch's settling and save, and what
// the record says of the entry at the end.
class MoveJournalling {
 public:
  explicit MoveJournalling(const TrashMover::Request& request)
      : request_(request), runGroup_(request.context ? request.context->group : request.group) {}

  // Whether the moves are journalled at all.
  bool journalled() const { return request_.context || request_.opening; }
  const std::string& runGroup() const { return runGroup_; }

  // The entry the next batch lands in; none when the move is not journalled.
  std::optional<Uuid> entryForBatch() {
    if (request_.context) return request_.context->entryID;
    if (!request_.opening) return std::nullopt;
    if (!opened_) opened_ = request_.journal->beginEntry(request_.opening->title, request_.opening->kind);
    return opened_;
  }

  // Records a batch's moved items, sorted largest first, and saves.
  void settle(const Uuid& entryID, std::vector<TrashedItem> moved, const WriteAheadNote& note, Trash& trash,
              MoveTally& tally) {
    ReclaimJournal& journal = *request_.journal;
    std::stable_sort(moved.begin(), moved.end(),
                     [](const TrashedItem& a, const TrashedItem& b) { return a.bytes > b.bytes; });
    const uint64_t save = journal.settleMoves(entryID, moved, note.noted());
    // This batch's own save: with the journal writing in the background,
    // lastSaveError would still tell of an earlier one.
    const std::optional<std::string> failed = journal.awaitSave(save);
    // The marks of this app's moves stay until journal.json holds them:
    // a kill before that leaves each moved item provably ours.
    if (!note.placed().empty()) {
      journal.flush();
      if (!journal.hasNotesOf(note.noted())) trash.dropMoveMarks(note.placed());
    }
    if (failed) tally.unsaved(*failed);
  }

  // The entry the record names; an opened entry nothing landed in goes.
  void close(MoveRecord& record) {
    if (request_.context) {
      record.journalEntryID = request_.context->entryID;
    } else if (opened_ && record.movedCount() > 0) {
      record.journalEntryID = opened_;
    } else if (opened_) {
      request_.journal->discardEmptyEntry(*opened_);  // a move that moved nothing leaves no entry
    }
  }

 private:
  const TrashMover::Request& request_;
  const std::string& runGroup_;
  std::optional<Uuid> opened_;
};

// One batch: noted ahead, moved, journalled together, reported.
void moveBatch(const TrashMover::Request& request, const std::vector<size_t>& batch, MoveTally& tally,
               MoveJournalling& journalling) {
  if (request.beforeEachBatch) {
    if (std::optional<std::string> why = request.beforeEachBatch()) return tally.keepBatch(batch, *why);
  }
  const std::optional<Uuid> entryID = journalling.entryForBatch();
  std::vector<TrashRequest> requests;
  requests.reserve(batch.size());
  for (size_t index : batch) requests.push_back(TrashRequest{request.items[index].path, request.items[index].identity});
  std::optional<WriteAheadNote> note;
  if (entryID) note.emplace(request.items, batch, *request.journal, *entryID, journalling.runGroup());
  std::vector<TrashMoveOutcome> outcomes;
  std::optional<std::string> threw;
  try {
    outcomes = request.trash->trashItems(requests, note ? note->handler() : TrashNoteAhead{});
  } catch (const std::exception& error) {
    outcomes.clear();
    threw = error.what();
  }
  std::vector<TrashedItem> moved = tally.landed(batch, outcomes, threw, journalling.runGroup());
  if (entryID) journalling.settle(*entryID, std::move(moved), *note, *request.trash, tally);
  tally.report();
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
  MoveTally tally(request);
  tally.report();
  MoveJournalling journalling(request);
  // The caller names the Trash and the journal; a move without them would
  // land where nobody can put it back from.
  if (!request.trash || (journalling.journalled() && !request.journal)) {
    tally.refuseAll(request.trash ? MoveFailure::Step::noJournal : MoveFailure::Step::noTrash);
    return std::move(tally.record());
  }
  auto isStopped = [&request] { return request.stop.stop_requested() || (request.stopped && request.stopped()); };
  const bool stopped = MoveBatches(request, isStopped).run(tally, [&](const std::vector<size_t>& batch) {
    moveBatch(request, batch, tally, journalling);
  });
  tally.end(stopped);
  journalling.close(tally.record());
  return std::move(tally.record());
}

}  // namespace bm
