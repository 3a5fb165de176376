#include "vault/ReclaimJournal.h"

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/SaturatingAdd.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"
#include "platform/Trash.h"
#include "platform/WriterLock.h"
#include "vault/PendingMoves.h"

namespace bm {
namespace {

constexpr double retentionSeconds = 7'776'000;  // 90 days
// A note whose item journal.json will hold from the next save that starts.
constexpr uint64_t kNextSave = UINT64_MAX;

std::string parentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string trashedPathOf(const PendingMove& note) {
  return note.trashFolder + "/files/" + note.trashName;
}

JournalEntry* findIn(std::vector<JournalEntry>& entries, const Uuid& id) {
  for (JournalEntry& entry : entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

void appendTo(JournalEntry& entry, const std::vector<TrashedItem>& items) {
  entry.items.reserve(entry.items.size() + items.size());
  for (const TrashedItem& item : items) {
    entry.items.push_back(item);
    if (!item.targetID) continue;
    if (!entry.targetBytes) entry.targetBytes.emplace();
    uint64_t& sum = (*entry.targetBytes)[*item.targetID];
    sum = saturatingAdd(sum, item.bytes);
  }
}

}  // namespace

ReclaimJournal::ReclaimJournal(std::optional<std::string> filePath, Clock now)
    : filePath_(std::move(filePath)),
      now_(now ? std::move(now) : Clock([] { return Date::now(); })),
      entries_(std::make_shared<const Entries>()),
      owner_(std::this_thread::get_id()),
      self_(std::make_shared<ReclaimJournal*>(this)) {
  if (!filePath_) return;
  file_ = std::make_unique<StateFile>(*filePath_);
  pending_ = std::make_unique<PendingMoves>(parentFolder(*filePath_) + "/journal.pending");
}

ReclaimJournal::~ReclaimJournal() {
  // The writes still queued land first, their outcomes with this journal;
  // none is tried again once it is gone.
  flush();
  if (file_) file_->stopRetrying();
  *self_ = nullptr;
}

namespace {

// What tells that journal.json was written: a write replaces the file.
std::optional<std::string> fileStamp(const std::string& path) {
  const std::optional<FileStatus> status = statPath(path);
  if (!status) return std::nullopt;
  return std::to_string(status->device) + ":" + std::to_string(status->inode) + ":" + std::to_string(status->size) +
         ":" + std::to_string(status->modified.seconds) + "." + std::to_string(status->modified.nanoseconds) + ":" +
         std::to_string(status->changed.seconds) + "." + std::to_string(status->changed.nanoseconds);
}

}  // namespace

std::optional<std::string> ReclaimJournal::claimWriter() {
  if (!filePath_) return std::nullopt;
  std::lock_guard guard(writerLock_);
  if (writer_ || finalRefusal_) return writerRefusal_;
  // Tried again at each save until it is had: a folder that was read-only
  // may be writable now, another writer may have ended.
  const std::string folder = parentFolder(*filePath_);
  std::optional<std::string> refusal;
  try {
    makeDirectories(folder, 0700);
  } catch (const std::exception& error) {
    refusal = std::string("The journal cannot be written: ") + error.what();
  }
  if (!refusal) {
    UniqueFd opened = openNoSymlinks(AT_FDCWD, resolveExistingLinks(folder), O_RDONLY | O_DIRECTORY);
    WriterLock lock;
    if (opened)
      lock = takeWriterLock(opened.get(), "journal.lock", folder + "/journal.lock");
    else
      lock.problem = folder + " cannot be opened: " + systemErrorText(errno);
    if (lock.held() && unclaimedStamp_ && fileStamp(*filePath_) != *unclaimedStamp_) {
      // Written by another writer since this one was refused: what this one
      // holds would replace that. It never writes.
      finalRefusal_ = true;
      refusal = "The journal is not written by this process: journal.json changed since it was read";
    } else if (lock.held()) {
      writer_ = std::move(lock.fd);
    } else {
      refusal = "The journal is not written by this process: " + lock.problem;
    }
  }
  // What the file was when this journal first could not write it: a later
  // claim writes only over that.
  if (refusal && !unclaimedStamp_) unclaimedStamp_ = fileStamp(*filePath_);
  if (refusal && refusal != writerRefusal_) logLine("journal", *refusal);
  writerRefusal_ = refusal;
  return writerRefusal_;
}

bool ReclaimJournal::retriesSaving() const {
  std::lock_guard guard(writerLock_);
  return !finalRefusal_;
}

std::optional<std::string> ReclaimJournal::writerRefusal() {
  return claimWriter();
}

void ReclaimJournal::load() {
  if (!file_) return;
  // The writer's lock first: what is read is then what only this journal
  // changes. Without it the journal still reads, to show.
  // Another writer's save may be under way: its temporary is not a leftover.
  const bool writer = !claimWriter();
  StateFile::LoadResult loaded = file_->load(writer ? StateFile::Leftovers::remove : StateFile::Leftovers::keep);
  if (!loaded.contents) {
    if (loaded.unreadable) logLine("journal", "journal.json cannot be read (" + loaded.problem + "); starting empty");
    return;
  }
  std::vector<JournalEntry> decoded;
  try {
    decoded = decodeJournal(*loaded.contents);
  } catch (const std::exception& error) {
    file_->markUndecodable(error.what());
    logLine("journal", std::string(error.what()) + "; starting empty");
    return;
  }
  const Date cutoff = now_().addingSeconds(-retentionSeconds);
  std::vector<JournalEntry> kept;
  for (JournalEntry& entry : decoded)
    if (entry.date >= cutoff && !entry.items.empty()) kept.push_back(std::move(entry));
  std::stable_sort(kept.begin(), kept.end(),
                   [](const JournalEntry& a, const JournalEntry& b) { return a.date > b.date; });
  setEntries(std::move(kept));
}

void ReclaimJournal::save() {
  save(SaveLanded{});
}

void ReclaimJournal::save(SaveLanded landed) {
  startSave(std::move(landed), false);
}

uint64_t ReclaimJournal::startSave(SaveLanded landed, bool awaited) {
  if (!file_) {
    if (landed) landed(std::nullopt);
    return 0;
  }
  Snapshot entries;
  uint64_t save = 0;
  OwnerThreadPoster post;
  {
    // The entries this write holds and the notes it settles, taken together.
    std::lock_guard guard(lock_);
    entries = entries_;
    save = ++saves_;
    post = toOwnerThread_;
    if (landed) landed_[save] = std::move(landed);
    if (awaited) awaited_[save];
    for (Noted& noted : noted_)
      if (noted.savedBy == kNextSave) noted.savedBy = save;
  }
  const std::optional<std::string> refused = claimWriter();
  // Without a background writer nothing would try again, nor for a journal
  // that never writes.
  if (refused && (!post || !retriesSaving())) {
    saveLanded(save, refused);
    return save;
  }
  try {
    if (!refused) makeDirectories(parentFolder(*filePath_), 0700);
    std::string text = encodeJournal(*entries);  // entries without items are left out
    if (!post) {
      std::optional<std::string> error;
      try {
        file_->save(text);
      } catch (const std::exception& failure) {
        error = failure.what();
      }
      saveLanded(save, error);
      return save;
    }
    file_->saveAsync(
        std::move(text),
        [this, self = self_, save](std::optional<std::string> error) {
          // On the writer's thread; the journal waits for its writes before
          // it goes, so it is still there (a retry after it went finds it
          // gone).
          if (*self) saveLanded(save, error);
        },
        retryAfter,
        // Each attempt first takes the writer's lock, as long as this
        // journal does not hold it.
        [this, self = self_]() -> std::optional<std::string> {
          if (!*self) return "The journal is gone";
          return claimWriter();
        });
  } catch (const std::exception& error) {
    saveLanded(save, std::string(error.what()));
  }
  return save;
}

std::optional<std::string> ReclaimJournal::awaitSave(uint64_t save) {
  if (save == 0) return std::nullopt;
  flush();
  std::lock_guard guard(lock_);
  auto heard = awaited_.find(save);
  if (heard == awaited_.end()) return std::nullopt;
  std::optional<std::optional<std::string>> outcome = std::move(heard->second);
  awaited_.erase(heard);
  // Every queued write has landed after the flush: no outcome is none heard.
  return outcome ? *outcome : std::optional<std::string>("The journal's save did not finish");
}

void ReclaimJournal::saveLanded(uint64_t save, const std::optional<std::string>& error) {
  if (!error) forgetSettled(save);
  OwnerThreadPoster post;
  SaveLanded landed;
  {
    std::lock_guard guard(lock_);
    post = toOwnerThread_;
    // Told the first outcome only; a retry's reaches lastSaveError.
    if (auto awaited = awaited_.find(save); awaited != awaited_.end() && !awaited->second) awaited->second = error;
    if (auto waiting = landed_.find(save); waiting != landed_.end()) {
      landed = std::move(waiting->second);
      landed_.erase(waiting);
    }
  }
  if (!post || std::this_thread::get_id() == owner_) {
    setLastSaveError(error);
    if (landed) landed(error);
    return;
  }
  post([self = self_, error, landed = std::move(landed)] {
    if (!*self) return;
    (*self)->setLastSaveError(error);
    if (landed) landed(error);
  });
}

void ReclaimJournal::forgetSettled(uint64_t landedSave) {
  if (!pending_) return;
  std::lock_guard file(pendingLock_);
  {
    std::lock_guard guard(lock_);
    std::erase_if(noted_, [&](const Noted& noted) { return noted.savedBy <= landedSave && noted.savedBy != 0; });
    if (!noted_.empty() || !notesInFile_) return;
    notesInFile_ = false;
    notesFileBytes_ = 0;
    notesFileCount_ = 0;
  }
  try {
    pending_->replaceWith({});
  } catch (const std::exception& error) {
    // The notes stay; the next start finds their items journalled.
    logLine("journal", error.what());
  }
}

void ReclaimJournal::writeInBackground(OwnerThreadPoster toOwnerThread) {
  std::lock_guard guard(lock_);
  toOwnerThread_ = std::move(toOwnerThread);
  owner_ = std::this_thread::get_id();
}

void ReclaimJournal::flush() {
  if (file_) file_->flush();
}

std::vector<JournalEntry> ReclaimJournal::entries() const {
  return *snapshot();
}

ReclaimJournal::Snapshot ReclaimJournal::snapshot() const {
  std::lock_guard guard(lock_);
  return entries_;
}

bool ReclaimJournal::mutate(const std::function<bool(Entries&)>& change) {
  {
    std::lock_guard writer(writers_);
    Entries next = *snapshot();
    if (!change(next)) return false;
    auto published = std::make_shared<const Entries>(std::move(next));
    std::lock_guard guard(lock_);
    entries_ = std::move(published);
  }
  notify();
  return true;
}

void ReclaimJournal::setEntries(std::vector<JournalEntry> entries) {
  mutate([&](Entries& current) {
    if (entries == current) return false;
    current = std::move(entries);
    return true;
  });
}

// Each loop holds its snapshot: a range-for over `*snapshot()` keeps only the
// entries alive, not the pointer, so a save on another thread that replaces
// the snapshot meanwhile would free them under the loop.
std::vector<JournalEntry> ReclaimJournal::nonEmptyEntries() const {
  std::vector<JournalEntry> result;
  const Snapshot entries = snapshot();
  for (const JournalEntry& entry : *entries)
    if (!entry.items.empty()) result.push_back(entry);
  return result;
}

std::optional<JournalEntry> ReclaimJournal::entry(const Uuid& id) const {
  const Snapshot entries = snapshot();
  for (const JournalEntry& entry : *entries)
    if (entry.id == id) return entry;
  return std::nullopt;
}

Uuid ReclaimJournal::beginEntry(const std::string& title, JournalEntry::Kind kind) {
  JournalEntry entry;
  entry.id = Uuid::random();
  entry.date = now_();
  entry.title = title;
  entry.kind = kind;
  const Uuid id = entry.id;
  mutate([&](Entries& current) {
    current.insert(current.begin(), std::move(entry));
    return true;
  });
  return id;
}

void ReclaimJournal::discardEmptyEntry(const Uuid& id) {
  mutate([&](Entries& current) {
    return std::erase_if(current, [&](const JournalEntry& entry) { return entry.id == id && entry.items.empty(); }) > 0;
  });
}

void ReclaimJournal::appendItems(const std::vector<TrashedItem>& items, const Uuid& entryID) {
  if (items.empty()) return;
  const bool appended = mutate([&](Entries& current) {
    JournalEntry* entry = findIn(current, entryID);
    if (!entry) return false;
    appendTo(*entry, items);
    return true;
  });
  if (appended) save();
}

std::optional<std::string> ReclaimJournal::noteMovesAhead(const Uuid& entryID, const std::vector<MoveAhead>& moves,
                                                          uint64_t& batch) {
  if (!pending_ || moves.empty()) return std::nullopt;
  // What an earlier run left is settled before anything new is noted.
  settleInterruptedMoves();
  const Snapshot entries = snapshot();
  auto entry = std::find_if(entries->begin(), entries->end(), [&](const JournalEntry& e) { return e.id == entryID; });
  if (entry == entries->end()) return std::nullopt;
  if (std::optional<std::string> refused = claimWriter()) return refused;
  std::vector<PendingMove> notes;
  notes.reserve(moves.size());
  std::vector<std::string> encoded;
  encoded.reserve(moves.size());
  size_t length = 0;
  for (const MoveAhead& move : moves) {
    notes.push_back(PendingMove{entry->id, entry->title, entry->kind, entry->date, move.group, move.originalPath,
                                move.identityToken, move.bytes, move.targetID, move.trashFolder, move.trashName,
                                move.infoTemporary, move.information});
    encoded.push_back(encodePendingMove(notes.back()));
    length += encoded.back().size() + 1;
  }
  // A batch's notes run to a megabyte: put together once, not regrown.
  std::string lines;
  lines.reserve(length);
  for (const std::string& line : encoded) lines.append(line).append(1, '\n');
  std::lock_guard file(pendingLock_);
  try {
    makeDirectories(parentFolder(*filePath_), 0700);
    // The file keeps only the notes of moves under way, within its bounds.
    bool beyond = false;
    {
      std::lock_guard guard(lock_);
      beyond = notesFileCount_ + notes.size() > PendingMoves::kMostNotes ||
               notesFileBytes_ + lines.size() > PendingMoves::kMostNoteBytes;
    }
    if (beyond) {
      std::vector<PendingMove> underWay;
      {
        std::lock_guard guard(lock_);
        for (const Noted& noted : noted_) underWay.push_back(noted.note);
      }
      uint64_t bytes = 0;
      for (const PendingMove& note : underWay) bytes += encodePendingMove(note).size() + 1;
      if (underWay.size() + notes.size() > PendingMoves::kMostNotes ||
          bytes + lines.size() > PendingMoves::kMostNoteBytes)
        throw std::runtime_error("Noting moves in " + pending_->path() +
                                 ": more moves are under way at once than their notes may hold");
      pending_->replaceWith(underWay);
      std::lock_guard guard(lock_);
      notesFileBytes_ = bytes;
      notesFileCount_ = underWay.size();
      notesInFile_ = !underWay.empty();
    }
    pending_->appendLines(lines);
  } catch (const std::exception& error) {
    logLine("journal", error.what());
    return std::string(error.what());
  }
  std::lock_guard guard(lock_);
  // A later round of the batch joins its notes: all settle together.
  if (batch == 0) batch = nextBatch_++;
  notesInFile_ = true;
  notesFileBytes_ += lines.size();
  notesFileCount_ += notes.size();
  for (PendingMove& note : notes) noted_.push_back(Noted{std::move(note), batch, 0});
  return std::nullopt;
}

uint64_t ReclaimJournal::settleMoves(const Uuid& entryID, const std::vector<TrashedItem>& moved, uint64_t batch) {
  std::set<std::string> landed;
  for (const TrashedItem& item : moved) landed.insert(item.trashPath);
  const bool appended = mutate([&](Entries& current) {
    JournalEntry* entry = findIn(current, entryID);
    if (!entry || moved.empty()) return false;
    appendTo(*entry, moved);
    return true;
  });
  if (batch != 0) {
    std::lock_guard guard(lock_);
    // Notes of moved items settle with the save below; those of items that
    // stayed where they were have nothing left to settle.
    std::erase_if(noted_, [&](Noted& noted) {
      if (noted.batch != batch) return false;
      if (!appended || !landed.count(trashedPathOf(noted.note))) return true;
      noted.savedBy = kNextSave;
      return false;
    });
  }
  const uint64_t save = appended ? startSave({}, true) : 0;
  if (batch != 0) forgetSettled(0);
  return save;
}

bool ReclaimJournal::hasNotesOf(uint64_t batch) const {
  std::lock_guard guard(lock_);
  return std::any_of(noted_.begin(), noted_.end(), [&](const Noted& noted) { return noted.batch == batch; });
}

namespace {

// The journal's items by their place in the Trash and their former place,
// so that each note is looked up once, not against every item.
class HeldItems {
 public:
  explicit HeldItems(const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& entry : entries)
      for (const TrashedItem& item : entry.items) held_.insert(key(item.trashPath, item.originalPath));
  }
  bool holds(const PendingMove& note) const { return held_.count(key(trashedPathOf(note), note.originalPath)) > 0; }
  void add(const PendingMove& note) { held_.insert(key(trashedPathOf(note), note.originalPath)); }

 private:
  static std::string key(const std::string& trashed, const std::string& original) {
    std::string joined = trashed;
    joined.push_back('\0');  // in no path
    return joined + original;
  }
  std::unordered_set<std::string> held_;
};

}  // namespace

ReclaimJournal::Recovery ReclaimJournal::recoverInterruptedMoves(Trash& trash, const ArrivalJudge& judge) {
  Recovery recovery;
  if (!pending_) return recovery;
  if (std::optional<std::string> refused = claimWriter()) return recovery;  // the notes are another writer's
  std::lock_guard file(pendingLock_);
  const std::vector<PendingMove> notes = pending_->read();
  std::vector<PendingMove> open;
  std::vector<TrashPlacement> placements;
  // Moves journal.json holds already: a kill after their save and before
  // their marks went leaves the marks, which go now.
  std::vector<TrashPlacement> journalled;
  {
    const HeldItems held(*snapshot());
    for (const PendingMove& note : notes) {
      std::optional<TrashPlacement> placement = note.placement();
      if (!placement) continue;
      if (held.holds(note)) {
        journalled.push_back(std::move(*placement));
        continue;
      }
      open.push_back(note);
      placements.push_back(std::move(*placement));
    }
  }
  // One settling for both: the trash folders are found and opened once.
  const size_t opened = placements.size();
  placements.insert(placements.end(), journalled.begin(), journalled.end());
  std::vector<InterruptedMove> settled = trash.settleInterruptedMoves(placements);
  if (settled.size() > opened) settled.resize(opened);
  std::vector<std::pair<PendingMove, std::string>> arrived;
  for (size_t i = 0; i < open.size() && i < settled.size(); ++i) {
    recovery.removedInformation += settled[i].removedInformation;
    if (settled[i].state != InterruptedMove::State::arrived) continue;
    // Whoever can write the notes can plant the item and its information
    // too: only a place the app may have moved from counts as its move.
    const std::optional<std::string> refused =
        judge ? judge(open[i].originalPath) : std::optional<std::string>("no judge of the places it moves from");
    if (refused) {
      ++recovery.leftUnjournalled;
      logLine("journal", "Left in the Trash unjournalled: " + settled[i].trashedPath + ", noted as moved from " +
                             open[i].originalPath + ", is not taken for a move of Brindlemoor's (" + *refused +
                             "); the file manager can put it back");
      continue;
    }
    arrived.emplace_back(open[i], settled[i].trashedPath);
  }
  if (!arrived.empty()) {
    mutate([&](Entries& current) {
      HeldItems held(current);
      // Each entry found once, not looked for per note.
      std::unordered_map<Uuid, size_t> at;
      for (size_t i = 0; i < current.size(); ++i) at.emplace(current[i].id, i);
      bool made = false;
      for (const auto& [note, trashedPath] : arrived) {
        if (held.holds(note)) continue;
        held.add(note);
        auto found = at.find(note.entryID);
        if (found == at.end()) {
          JournalEntry entry;
          entry.id = note.entryID;
          entry.date = note.entryDate;
          entry.title = note.entryTitle;
          entry.kind = note.entryKind;
          current.push_back(std::move(entry));
          found = at.emplace(note.entryID, current.size() - 1).first;
          made = true;
        }
        appendTo(current[found->second], {TrashedItem{note.originalPath, trashedPath, note.bytes, note.identityToken,
                                                      note.group, false, note.targetID}});
        ++recovery.recoveredItems;
      }
      // An entry made again goes where its date puts it among the others
      // (after those of the same date), newest first.
      if (made)
        std::stable_sort(current.begin(), current.end(),
                         [](const JournalEntry& a, const JournalEntry& b) { return a.date > b.date; });
      return recovery.recoveredItems > 0;
    });
  }
  {
    std::lock_guard guard(lock_);
    noted_.clear();
    notesInFile_ = false;
    notesFileBytes_ = 0;
    notesFileCount_ = 0;
  }
  // Every note is settled now: what arrived is journalled (and saved below,
  // synchronously), the rest is gone.
  if (recovery.recoveredItems > 0 && file_) {
    try {
      makeDirectories(parentFolder(*filePath_), 0700);
      file_->save(encodeJournal(*snapshot()));
    } catch (const std::exception& error) {
      logLine("journal", error.what());
      return recovery;  // the notes stay for the next start
    }
  }
  try {
    pending_->replaceWith({});
  } catch (const std::exception& error) {
    logLine("journal", error.what());
  }
  // A kill after a batch's save and before its marks went leaves them, with
  // or without its notes: the marks of what the journal holds go now.
  std::vector<std::string> held;
  for (const JournalEntry& entry : *snapshot())
    for (const TrashedItem& item : entry.items)
      if (item.inTrash()) held.push_back(item.trashPath);
  if (const int64_t marks = trash.dropMarksOf(held); marks > 0)
    logLine("journal", "Removed " + std::to_string(marks) + " marks of moves the journal holds");
  return recovery;
}

void ReclaimJournal::settleBeforeMoves(Trash& trash, ArrivalJudge judge) {
  {
    std::lock_guard guard(settleLock_);
    if (settling_ != Settling::none) return;
    settling_ = Settling::awaiting;
    settleTrash_ = &trash;
    settleJudge_ = std::move(judge);
  }
  notify();
}

ReclaimJournal::Recovery ReclaimJournal::settleInterruptedMoves() {
  Trash* trash = nullptr;
  ArrivalJudge judge;
  {
    std::unique_lock guard(settleLock_);
    if (settling_ == Settling::running) {
      settled_.wait(guard, [&] { return settling_ == Settling::done; });
      return {};
    }
    if (settling_ != Settling::awaiting) return {};
    settling_ = Settling::running;
    trash = settleTrash_;
    judge = settleJudge_;
  }
  Recovery recovery;
  try {
    recovery = recoverInterruptedMoves(*trash, judge);
  } catch (const std::exception& error) {
    // The notes stay for the next start; moves go on.
    logLine("journal", std::string("Settling the notes of an earlier run: ") + error.what());
  }
  if (recovery != Recovery{})
    logLine("journal", "After an interrupted move: " + std::to_string(recovery.recoveredItems) +
                           " items journalled again, " + std::to_string(recovery.leftUnjournalled) +
                           " left in the Trash unjournalled, " + std::to_string(recovery.removedInformation) +
                           " files of Trash information it wrote removed");
  {
    std::lock_guard guard(settleLock_);
    settling_ = Settling::done;
  }
  settled_.notify_all();
  notify();
  return recovery;
}

bool ReclaimJournal::isSettling() const {
  std::lock_guard guard(settleLock_);
  return settling_ == Settling::awaiting || settling_ == Settling::running;
}

bool ReclaimJournal::hasNotes() const {
  return pending_ && pending_->exists();
}

void ReclaimJournal::setRemainingBytes(const std::map<std::string, uint64_t>& remaining, const Uuid& entryID) {
  bool applies = false;
  mutate([&](Entries& current) {
    JournalEntry* entry = findIn(current, entryID);
    if (!entry || !entry->targetBytes) return false;
    applies = true;
    const auto before = entry->targetRemainingBytes;
    for (const auto& [target, bytes] : remaining) {
      auto moved = entry->targetBytes->find(target);
      if (moved == entry->targetBytes->end() || moved->second == 0) continue;
      if (!entry->targetRemainingBytes) entry->targetRemainingBytes.emplace();
      (*entry->targetRemainingBytes)[target] = bytes;
    }
    return entry->targetRemainingBytes != before;
  });
  if (applies) save();
}

void ReclaimJournal::markRestored(const Uuid& entryID, const std::set<std::string>& trashPaths,
                                  const std::map<std::string, std::string>& stranded) {
  mutate([&](Entries& current) {
    JournalEntry* entry = findIn(current, entryID);
    if (!entry) return false;
    bool changed = false;
    for (TrashedItem& item : entry->items) {
      if (auto lies = stranded.find(item.trashPath); lies != stranded.end() && item.inTrash()) {
        item.strandedAt = lies->second;
        changed = true;
        continue;
      }
      if (item.restored || !trashPaths.count(item.trashPath)) continue;
      item.restored = true;
      // An emptying that saw the item leave the Trash mid Put Back took it
      // for emptied; it is back.
      item.emptied = false;
      changed = true;
    }
    return changed;
  });
}

void ReclaimJournal::markEmptied(const std::map<std::string, std::string>& erased) {
  const bool changed = mutate([&](Entries& current) {
    bool any = false;
    for (JournalEntry& entry : current)
      for (TrashedItem& item : entry.items) {
        if (!item.inTrash()) continue;
        const auto found = erased.find(item.trashPath);
        if (found == erased.end() || found->second != item.identityToken) continue;
        item.emptied = true;
        any = true;
      }
    return any;
  });
  if (changed) save();
}

std::optional<uint64_t> ReclaimJournal::totalAllocatedSize() const {
  if (!filePath_) return std::nullopt;
  const std::optional<FileStatus> status = statPath(*filePath_);
  if (!status) return std::nullopt;
  return status->allocatedBytes();
}

std::optional<std::string> ReclaimJournal::lastSaveError() const {
  std::lock_guard guard(lock_);
  return lastSaveError_;
}

uint64_t ReclaimJournal::addObserver(Observer observer) {
  std::lock_guard guard(lock_);
  const uint64_t token = nextObserver_++;
  observers_.emplace(token, std::move(observer));
  return token;
}

void ReclaimJournal::removeObserver(uint64_t token) {
  std::lock_guard guard(lock_);
  observers_.erase(token);
}

void ReclaimJournal::notify() {
  OwnerThreadPoster post;
  {
    std::lock_guard guard(lock_);
    if (!toOwnerThread_ || std::this_thread::get_id() == owner_) {
      post = nullptr;
    } else {
      // Changes on another thread: one landing on the owner's for all those
      // made before it runs.
      if (notifyPosted_) return;
      notifyPosted_ = true;
      post = toOwnerThread_;
    }
  }
  if (!post) return notifyObservers();
  post([self = self_] {
    ReclaimJournal* journal = *self;
    if (!journal) return;
    {
      std::lock_guard guard(journal->lock_);
      journal->notifyPosted_ = false;
    }
    journal->notifyObservers();
  });
}

void ReclaimJournal::notifyObservers() {
  // A copy: an observer may add or remove observers.
  std::map<uint64_t, Observer> current;
  {
    std::lock_guard guard(lock_);
    current = observers_;
  }
  for (const auto& [token, observer] : current) observer();
}

void ReclaimJournal::setLastSaveError(std::optional<std::string> error) {
  {
    std::lock_guard guard(lock_);
    if (error == lastSaveError_) return;
    lastSaveError_ = std::move(error);
  }
  notify();
}

}  // namespace bm
