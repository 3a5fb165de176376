#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/Trash.h"
#include "vault/JournalEntry.h"
#include "vault/Refusal.h"

namespace bm {

class ReclaimJournal;

// What became of one item of a move.
enum class MoveItemKind {
  moved,    // it is in the Trash
  refused,  // a check right before the move kept it where it is
  changed,  // it was not the object that was checked any more; it stayed
  failed,   // the Trash could not take it
  skipped,  // the move was stopped, or its batch could not be noted, before its turn
};

// What kept an item where it was, or what went wrong with the whole move: a
// record that the screens word.
struct MoveFailure {
  enum class Step {
    trash,         // a step of the Trash: `trash` says which
    trashThrew,    // the Trash threw; `detail` is its error
    trashSilent,   // the Trash said nothing of the item
    checkRefused,  // the check kept it: the item's `refusal` says why
    checkThrew,    // the check threw; `detail` is its error
    noTrash,       // the move was given no Trash (whole move)
    noJournal,     // the move was given no journal (whole move)
    batchKept,     // the caller kept a batch in place; `detail` is its reason
    journalSave,   // the journal could not be saved; `detail` is the journal's reason
    stopped,       // the move was stopped; the rest stayed (whole move)
    cancelled,     // the move's caller cancelled it; the rest stayed (whole move)
  };
  Step step = Step::trashSilent;
  TrashFailure trash;  // step trash
  std::string detail;
  bool operator==(const MoveFailure&) const = default;
};

// One item's line in the record.
struct MovedItemRecord {
  std::string path;  // as the mover was given it
  MoveItemKind kind = MoveItemKind::skipped;
  int error = 0;                       // the errno of the call that failed; 0 when none did
  std::string trashPath;               // moved: where it landed (…/files/NAME, its Trash name)
  bool verified = true;                // moved: what landed is the object that was checked
  std::optional<Refusal> refusal;      // Brindlemoor kept it in place: a check's or the Trash's refusal
  std::optional<MoveFailure> failure;  // why it stayed; none when moved or skipped
  uint64_t bytes = 0;                  // its physical bytes
  bool operator==(const MovedItemRecord&) const = default;
};

// A problem of the move, in the order it arose: an item's (with its path;
// its record says the same), or one of the whole move (no path).
struct MoveProblem {
  std::string path;
  MoveFailure failure;
  bool operator==(const MoveProblem&) const = default;
};

// The one record of a move to the Trash, whoever asked for it.
struct MoveRecord {
  std::vector<MovedItemRecord> items;  // one per item given, in the order given
  uint64_t movedBytes = 0;
  uint64_t freeableBytes = 0;
  bool stopped = false;  // the move was stopped; the items left are `skipped`
  std::vector<MoveProblem> problems;
  std::optional<Uuid> journalEntryID;  // the entry the moved items are in

  int64_t movedCount() const;
  int64_t count(MoveItemKind kind) const;
  // Each moved path, as given, mapped to where it landed.
  std::map<std::string, std::string> movedPaths() const;
  const MovedItemRecord* find(const std::string& path) const;
  bool operator==(const MoveRecord&) const = default;
};

// Progress of a move, reported after each batch on the mover's thread.
struct MoveProgress {
  int64_t moved = 0;
  int64_t finished = 0;  // moved, refused, changed, failed or skipped
  int64_t total = 0;
  uint64_t movedBytes = 0;
  uint64_t totalBytes = 0;
  bool operator==(const MoveProgress&) const = default;
};

// Why a check keeps an item where it is: a refusal, or the error of a
// check that could not decide (then `refusal` is none).
struct MoveRefusal {
  MoveItemKind kind = MoveItemKind::refused;  // refused or changed
  std::optional<Refusal> refusal;
  std::string error;
};

// One checked item to move.
struct MoveItem {
  std::string path;  // exact bytes
  // What the checks saw: the Trash moves only that object.
  std::optional<ExpectedIdentity> identity;
  uint64_t physicalBytes = 0;
  uint64_t freeableBytes = 0;
  std::optional<std::string> targetID;
  std::optional<std::string> group;  // the journal group; none: the move's
  // Asked right before the item moves, on one of the mover's threads.
  std::function<std::optional<MoveRefusal>()> check;
};

// Moves checked items to the Trash, the one way the app does it. Runs on the
// calling thread (never the main thread: every step is file work); the
// checks may run on up to `parallelChecks` threads at once. Items go in
// batches: each batch's places in the Trash are noted ahead in the journal's
// write-ahead file (one sync), the items moved, then journalled together
// (one save) and reported. A stop lets the checks that run end, moves
// nothing more and counts the rest as skipped; what moved stays moved and
// journalled. Never throws.
class TrashMover {
 public:
  using TaskStarter = std::function<bool(const std::function<void()>& task)>;
  using ProgressHandler = std::function<void(const MoveProgress&)>;

  // The entry a move opens before its first batch, when it was given none.
  struct Opening {
    std::string title;
    JournalEntry::Kind kind = JournalEntry::Kind::findings;
  };

  struct Request {
    std::vector<MoveItem> items;
    Trash* trash = nullptr;                 // required: none refuses every item
    ReclaimJournal* journal = nullptr;      // required with a context or an opening
    std::optional<JournalContext> context;  // the entry and group the moves land in
    std::optional<Opening> opening;         // without a context: an entry opened for the move
    std::string group;                      // the group with an opened entry
    std::stop_token stop;
    std::function<bool()> stopped;  // another stop, asked with `stop`
    size_t parallelChecks = 1;
    TaskStarter startElsewhere;  // empty: the checks run here, one by one
    // Asked right before each batch moves: a reason keeps the batch in place.
    std::function<std::optional<std::string>()> beforeEachBatch;
    ProgressHandler progress;
  };

  static MoveRecord move(const Request& request);
};

}  // namespace bm
