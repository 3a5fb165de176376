#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/UniqueFd.h"
#include "vault/JournalEntry.h"
#include "vault/PendingMoves.h"

namespace bm {

class StateFile;
class Trash;
struct TrashPlacement;

// One item a mover is about to move, noted before the move: what it is and
// the place the Trash chose for it.
struct MoveAhead {
  std::string originalPath;
  std::string identityToken;  // "device:inode" (deviceInodeText) of the item
  uint64_t bytes = 0;
  std::optional<std::string> targetID;
  std::string group;
  std::string trashFolder;
  std::string trashName;
  std::string infoTemporary;
  std::string information;
};

// The one record of everything moved to the Trash, newest entry first, kept
// in journal.json (the app's data folder) and rewritten atomically after every
// append and every Put Back. Entries older than 90 days or without items are
// dropped when it loads.
//
// Safe to use from any thread: a mover appends from its own. Readers get a
// copy, or a snapshot that never changes under them. Observers are called
// after each change on the thread that owns the journal (the one that called
// writeInBackground, the app's main thread); a change made on another thread
// reaches them through the poster, several changes in one call. Without a
// poster they are called on the thread that made the change.
//
// A journal.json that cannot be read or decoded leaves the journal empty and
// is moved aside (journal.json.unreadable-<time>) before the first save,
// never overwritten. A failed save keeps the entries in memory and is
// reported through lastSaveError().
//
// Moves are noted ahead in a write-ahead file beside it (journal.pending),
// so that items a crash leaves in the Trash unjournalled are found and
// journalled at the next start.
//
// One writer at a time: a journal with a file takes an exclusive lock on
// journal.lock beside it when it loads (or first writes) and holds it for
// its life. A journal that cannot have it (another holds it, or the lock
// file is not this user's) still reads, but never writes: its saves fail,
// no move is noted (so none happens), no note is settled.
class ReclaimJournal {
 public:
  using Clock = std::function<Date()>;
  using Observer = std::function<void()>;

  // Why a move arrived at the next start is not journalled: a note of a
  // place the app would never have moved from is taken for forged. Nothing
  // when the app may have moved `originalPath`.
  using ArrivalJudge = std::function<std::optional<std::string>(const std::string& originalPath)>;

  // No path: the journal lives in memory only.
  explicit ReclaimJournal(std::optional<std::string> filePath, Clock now = {});
  ~ReclaimJournal();
  ReclaimJournal(const ReclaimJournal&) = delete;
  ReclaimJournal& operator=(const ReclaimJournal&) = delete;

  const std::optional<std::string>& filePath() const { return filePath_; }

  // Takes the writer's lock, then replaces the entries with the file's,
  // pruned and sorted. Once, at creation.
  void load();
  // Why this journal may not write (another writer holds the lock, or it
  // cannot be had); nothing for the writer, and for a journal in memory.
  // Until it is had, each call and each save tries to take the lock again;
  // once had while journal.json changed since this journal was refused, it
  // never writes.
  std::optional<std::string> writerRefusal();
  // A failed save is tried again (every `retryAfter` in the background,
  // else at the next save): nothing keeps this journal from writing for
  // good.
  bool retriesSaving() const;
  // Writes the entries that have items. Never throws; see lastSaveError().
  void save();
  // The same, and `landed` hears how this write went (nothing, or why it
  // failed): on the owner thread once it landed, at once without a
  // background writer. A background write that failed is tried again every
  // `retryAfter` until it lands or a newer write replaces it.
  using SaveLanded = std::function<void(const std::optional<std::string>& error)>;
  void save(SaveLanded landed);
  // Set before the journal is shared.
  std::chrono::milliseconds retryAfter{30'000};
  // From now on save() only encodes on the calling thread and hands the
  // write to the file's serial writer, and the calling thread owns the
  // journal: `toOwnerThread` brings each write's outcome (lastSaveError) and
  // the changes made on other threads back to it. A newer write that is
  // queued supersedes an older one.
  using OwnerThreadPoster = std::function<void(std::function<void()>)>;
  void writeInBackground(OwnerThreadPoster toOwnerThread);
  // Waits until every queued write has landed (outcomes still arrive through
  // the poster).
  void flush();

  // A copy of the entries, newest first.
  std::vector<JournalEntry> entries() const;
  using Snapshot = std::shared_ptr<const std::vector<JournalEntry>>;
  // The entries as they are now, never changed afterwards; cheap.
  Snapshot snapshot() const;
  // Notifies only when the list differs; does not save.
  void setEntries(std::vector<JournalEntry> entries);
  std::vector<JournalEntry> nonEmptyEntries() const;
  std::optional<JournalEntry> entry(const Uuid& id) const;

  // Opens an empty entry at the front; does not save.
  Uuid beginEntry(const std::string& title, JournalEntry::Kind kind);
  // Drops the entry while it holds no item.
  void discardEmptyEntry(const Uuid& id);
  // Appends to the entry, adds target bytes, saves. Unknown id or no items:
  // nothing happens.
  void appendItems(const std::vector<TrashedItem>& items, const Uuid& entryID);
  // Records what still remains of targets the entry moved bytes for, saves.
  void setRemainingBytes(const std::map<std::string, uint64_t>& remaining, const Uuid& entryID);
  // Before a batch of moves into the entry: notes each item, with the place
  // the Trash chose for it, in the write-ahead file and syncs it once.
  // `batch` names the batch for settleMoves: 0 for a new one, which it is
  // then set to; a batch's later rounds (names taken meanwhile) pass it
  // again and their notes join it. The reason when they cannot be noted:
  // the round must not move then. Nothing to note without a file, or for an
  // entry that is not there.
  std::optional<std::string> noteMovesAhead(const Uuid& entryID, const std::vector<MoveAhead>& moves, uint64_t& batch);
  // After the batch: appends the moved items to the entry and saves. The
  // batch's notes are forgotten, those of the moved items once journal.json
  // holds them; the write-ahead file goes once no note is left. The save it
  // started, for awaitSave; 0 when nothing was saved.
  uint64_t settleMoves(const Uuid& entryID, const std::vector<TrashedItem>& moved, uint64_t batch);
  // Waits until `save` (from settleMoves) has landed and says how it went:
  // nothing, or why it failed. A background write's outcome reaches
  // lastSaveError only later, on the owner thread; this is that save's own.
  // Once per save.
  std::optional<std::string> awaitSave(uint64_t save);
  // Notes of the batch are still waiting for journal.json to hold them (a
  // save under way, or one that failed).
  bool hasNotesOf(uint64_t batch) const;

  struct Recovery {
    int64_t recoveredItems = 0;
    int64_t removedInformation = 0;
    int64_t leftUnjournalled = 0;  // arrived at a place the app moves nothing from
    bool operator==(const Recovery&) const = default;
  };
  // At start, after load(): each note is settled by the Trash at the exact
  // place it names and nowhere else. An item that arrived there as the noted
  // object, under the information this app wrote for it, joins the journal
  // (in its entry, made again from the note when it is gone) unless the
  // journal holds it, or `judge` says the app would never have moved it
  // (it then stays in the Trash unjournalled, where the file manager can
  // put it back, and the log says so); for one that never arrived, the
  // information that move wrote is removed. Then the notes are cleared.
  // The journal is indexed once, the Trash's folders found once, and a notes
  // file is read only up to what the writer ever leaves in it.
  Recovery recoverInterruptedMoves(Trash& trash, const ArrivalJudge& judge);

  // The notes an earlier run left are to be settled (recoverInterruptedMoves
  // against `trash` and `judge`) before any move is noted: from now on the
  // journal is settling. Call once, at start; settleInterruptedMoves does it.
  void settleBeforeMoves(Trash& trash, ArrivalJudge judge);
  // Settles them on this thread, or waits until the thread that settles
  // them is done (zeros then). The first note of a move calls it, so no move
  // is noted before the notes before it are settled. Observers hear when
  // settling ends.
  Recovery settleInterruptedMoves();
  // Between settleBeforeMoves and the end of settleInterruptedMoves.
  bool isSettling() const;
  // The write-ahead file holds notes of an earlier run.
  bool hasNotes() const;

  // Marks the entry's items whose trashPath is given as restored, and those
  // `stranded` names (trashPath to where the item lies now) as out of the
  // Trash but not back (one notification). Put Back calls it, then saves.
  void markRestored(const Uuid& entryID, const std::set<std::string>& trashPaths,
                    const std::map<std::string, std::string>& stranded = {});
  // The Trash was emptied: every item of any entry still there whose
  // trashPath is given with its identity token ("device:inode" of what was
  // erased there) is gone for good (one notification), saves.
  void markEmptied(const std::map<std::string, std::string>& erased);

  // Bytes journal.json occupies on disk.
  std::optional<uint64_t> totalAllocatedSize() const;

  // Why the last save failed; cleared by the next successful one.
  std::optional<std::string> lastSaveError() const;

  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t token);

 private:
  struct Noted {
    PendingMove note;
    uint64_t batch = 0;
    uint64_t savedBy = 0;  // the save whose landing settles it; 0 while its move runs
  };
  using Entries = std::vector<JournalEntry>;
  // Changes the entries under the writers' lock: `change` edits a copy,
  // which then replaces them. Returns whether `change` said it changed.
  bool mutate(const std::function<bool(Entries&)>& change);
  // Starts a save; which one. `awaited`: its first outcome is kept for
  // awaitSave.
  uint64_t startSave(SaveLanded landed, bool awaited);
  // Takes the writer's lock unless this journal has it; why not.
  std::optional<std::string> claimWriter();
  // A save has landed: the notes it settles go, and the file with them
  // when none is left.
  void saveLanded(uint64_t save, const std::optional<std::string>& error);
  void forgetSettled(uint64_t landedSave);
  void notify();
  void notifyObservers();
  void setLastSaveError(std::optional<std::string> error);

  const std::optional<std::string> filePath_;
  const Clock now_;
  std::unique_ptr<StateFile> file_;
  std::unique_ptr<PendingMoves> pending_;

  mutable std::mutex writerLock_;             // the four below
  UniqueFd writer_;                           // journal.lock, held
  std::optional<std::string> writerRefusal_;  // why it is not
  bool finalRefusal_ = false;                 // it never will be
  // journal.json's stamp when the lock was first refused (nothing: no file).
  std::optional<std::optional<std::string>> unclaimedStamp_;

  enum class Settling { none, awaiting, running, done };
  mutable std::mutex settleLock_;  // the four below
  std::condition_variable settled_;
  Settling settling_ = Settling::none;
  Trash* settleTrash_ = nullptr;
  ArrivalJudge settleJudge_;

  std::mutex writers_;       // one change of the entries at a time
  std::mutex pendingLock_;   // the write-ahead file; taken before lock_
  mutable std::mutex lock_;  // everything below
  Snapshot entries_;
  std::vector<Noted> noted_;     // in the write-ahead file, not yet settled
  bool notesInFile_ = false;     // the write-ahead file holds notes
  uint64_t notesFileBytes_ = 0;  // what this journal wrote into it
  size_t notesFileCount_ = 0;
  uint64_t nextBatch_ = 1;
  uint64_t saves_ = 0;  // saves started
  std::optional<std::string> lastSaveError_;
  std::map<uint64_t, SaveLanded> landed_;  // per save, who waits for its outcome
  // Saves a mover waits for: nothing until the first outcome lands, then it.
  std::map<uint64_t, std::optional<std::optional<std::string>>> awaited_;
  std::map<uint64_t, Observer> observers_;
  uint64_t nextObserver_ = 1;
  OwnerThreadPoster toOwnerThread_;
  std::thread::id owner_;
  bool notifyPosted_ = false;

  std::shared_ptr<ReclaimJournal*> self_;  // posted tasks check it is still there
};

}  // namespace bm
