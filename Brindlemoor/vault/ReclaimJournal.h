#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vault/JournalEntry.h"

namespace bm {

class PendingMoves;
struct PendingMove;
class StateFile;
class Trash;

// One item a mover is about to move, noted before the move.
struct MoveAhead {
  std::string originalPath;
  std::string identityToken;  // "device:inode" (deviceInodeText) of the item
  uint64_t bytes = 0;
  std::optional<std::string> targetID;
};

// The one record of everything moved to the Trash, newest entry first, kept
// in journal.json (Application Support) and rewritten atomically after every
// append and every Put Back. Entries older than 90 days or without items are
// dropped when it loads. Belongs to the thread that owns it (the app's main
// thread); observers are called there, after each change.
//
// A journal.json that cannot be read or decoded leaves the journal empty and
// is moved aside (journal.json.unreadable-<time>) before the first save,
// never overwritten. A failed save keeps the entries in memory and is
// reported through lastSaveError().
//
// Moves are noted ahead in a write-ahead file beside it (journal.pending),
// so that items a crash leaves in the Trash unjournalled are found and
// journalled at the next start.
class ReclaimJournal {
 public:
  using Clock = std::function<Date()>;
  using Observer = std::function<void()>;

  // No path: the journal lives in memory only.
  explicit ReclaimJournal(std::optional<std::string> filePath, Clock now = {});
  ~ReclaimJournal();
  ReclaimJournal(const ReclaimJournal&) = delete;
  ReclaimJournal& operator=(const ReclaimJournal&) = delete;

  // The app's journal at defaultFilePath(), loaded on first use.
  static ReclaimJournal& shared();
  // <Application Support>/journal.json; nothing when that folder cannot be had.
  static std::optional<std::string> defaultFilePath();

  const std::optional<std::string>& filePath() const { return filePath_; }

  // Replaces the entries with the file's, pruned and sorted. Once, at creation.
  void load();
  // Writes the entries that have items. Never throws; see lastSaveError().
  void save();
  // From now on save() only encodes on the owner thread and hands the write
  // to the file's serial writer; `toOwnerThread` brings each write's outcome
  // back to the owner thread (lastSaveError, observers). A newer write that
  // is queued supersedes an older one.
  using OwnerThreadPoster = std::function<void(std::function<void()>)>;
  void writeInBackground(OwnerThreadPoster toOwnerThread);
  // Waits until every queued write has landed (outcomes still arrive through
  // the poster).
  void flush();

  const std::vector<JournalEntry>& entries() const { return entries_; }
  // Notifies only when the list differs; does not save.
  void setEntries(std::vector<JournalEntry> entries);
  std::vector<JournalEntry> nonEmptyEntries() const;
  std::optional<JournalEntry> entry(const Uuid& id) const;

  // Opens an empty entry at the front; does not save.
  Uuid beginEntry(const std::string& title, JournalEntry::Kind kind);
  // Appends to the entry, adds target bytes, saves. Unknown id or no items:
  // nothing happens.
  void appendItems(const std::vector<TrashedItem>& items, const Uuid& entryID);
  // Records what still remains of targets the entry moved bytes for, saves.
  void setRemainingBytes(const std::map<std::string, uint64_t>& remaining, const Uuid& entryID);
  // Before a batch of moves into the entry: notes each item in the
  // write-ahead file and syncs it. The notes are forgotten once journal.json
  // holds the items, or once they turn out not to have moved. The reason
  // when they cannot be noted: the batch must not move then. Nothing to note
  // without a file, or for an entry that is not there.
  std::optional<std::string> noteMovesAhead(const Uuid& entryID, const std::string& group,
                                            const std::vector<MoveAhead>& moves);

  struct Recovery {
    int64_t recoveredItems = 0;
    int64_t removedInformation = 0;
    bool operator==(const Recovery&) const = default;
  };
  // At start, after load(): items noted ahead that sit in the Trash, under
  // their original path and with their identity, but that the journal does
  // not hold join it (in their entry, made again from the note when it is
  // gone) and are saved; information files that the Trash holds for noted
  // items that never arrived are removed; then the notes are cleared.
  Recovery recoverInterruptedMoves(Trash& trash);

  // Marks the entry's items whose trashPath is given as restored (each change
  // notifies). Put Back calls it, then saves.
  void markRestored(const Uuid& entryID, const std::set<std::string>& trashPaths);

  // Put Backs of one entry run one after another, whoever asks for them (the
  // Activity feed, a result card), so that no run reaches for an item that
  // an earlier one is moving: `run` starts at once when no Put Back of the
  // entry runs, else after those asked for before it. It gets `finished`,
  // to call once when it is done. Observers hear when an entry starts and
  // stops putting back.
  using PutBackRun = std::function<void(std::function<void()> finished)>;
  void runPutBack(const Uuid& entryID, PutBackRun run);
  // The entry has a Put Back running or waiting.
  bool isPuttingBack(const Uuid& entryID) const { return putBacks_.count(entryID) > 0; }

  // Bytes journal.json occupies on disk.
  std::optional<uint64_t> totalAllocatedSize() const;

  // Why the last save failed; cleared by the next successful one.
  const std::optional<std::string>& lastSaveError() const { return lastSaveError_; }

  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t token);

 private:
  JournalEntry* findEntry(const Uuid& id);
  void appendTo(JournalEntry& entry, const std::vector<TrashedItem>& items);
  bool holds(const PendingMove& note) const;
  std::vector<PendingMove> settledNotes() const;
  void forgetNotes(const std::vector<PendingMove>& settled);
  void notify();
  void setLastSaveError(std::optional<std::string> error);

  const std::optional<std::string> filePath_;
  const Clock now_;
  std::unique_ptr<StateFile> file_;
  std::unique_ptr<PendingMoves> pending_;
  std::vector<PendingMove> noted_;  // in the write-ahead file, not yet settled
  std::vector<JournalEntry> entries_;
  std::optional<std::string> lastSaveError_;
  std::map<uint64_t, Observer> observers_;
  OwnerThreadPoster toOwnerThread_;
  void startPutBack(const Uuid& entryID);
  void endPutBack(const Uuid& entryID);

  std::shared_ptr<ReclaimJournal*> self_;            // background outcomes check it is still there
  std::map<Uuid, std::deque<PutBackRun>> putBacks_;  // per entry, the running one first
  uint64_t nextObserver_ = 1;
};

}  // namespace bm
