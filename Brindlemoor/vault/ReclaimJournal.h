#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vault/JournalEntry.h"

namespace bm {

class StateFile;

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
  // Marks the entry's items whose trashPath is given as restored (each change
  // notifies). Put Back calls it, then saves.
  void markRestored(const Uuid& entryID, const std::set<std::string>& trashPaths);

  // Bytes journal.json occupies on disk.
  std::optional<uint64_t> totalAllocatedSize() const;

  // Why the last save failed; cleared by the next successful one.
  const std::optional<std::string>& lastSaveError() const { return lastSaveError_; }

  uint64_t addObserver(Observer observer);
  void removeObserver(uint64_t token);

 private:
  JournalEntry* findEntry(const Uuid& id);
  void notify();
  void setLastSaveError(std::optional<std::string> error);

  const std::optional<std::string> filePath_;
  const Clock now_;
  std::unique_ptr<StateFile> file_;
  std::vector<JournalEntry> entries_;
  std::optional<std::string> lastSaveError_;
  std::map<uint64_t, Observer> observers_;
  OwnerThreadPoster toOwnerThread_;
  std::shared_ptr<ReclaimJournal*> self_;  // background outcomes check it is still there
  uint64_t nextObserver_ = 1;
};

}  // namespace bm
