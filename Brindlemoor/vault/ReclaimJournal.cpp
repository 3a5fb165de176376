#include "vault/ReclaimJournal.h"

#include <algorithm>
#include <string>

#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"
#include "platform/Trash.h"
#include "vault/PendingMoves.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

constexpr double retentionSeconds = 7'776'000;  // 90 days

std::string parentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

ReclaimJournal::ReclaimJournal(std::optional<std::string> filePath, Clock now)
    : filePath_(std::move(filePath)), now_(now ? std::move(now) : Clock([] { return Date::now(); })) {
  if (!filePath_) return;
  file_ = std::make_unique<StateFile>(*filePath_);
  pending_ = std::make_unique<PendingMoves>(parentFolder(*filePath_) + "/journal.pending");
}

ReclaimJournal::~ReclaimJournal() {
  if (self_) *self_ = nullptr;
  flush();
}

ReclaimJournal& ReclaimJournal::shared() {
  static ReclaimJournal* journal = [] {
    auto* created = new ReclaimJournal(defaultFilePath());  // lives for the process
    created->load();
    const Recovery recovered = created->recoverInterruptedMoves(Trash::system());
    if (recovered != Recovery{})
      logLine("journal", "After an interrupted move: " + std::to_string(recovered.recoveredItems) +
                             " items journalled again, " + std::to_string(recovered.removedInformation) +
                             " Trash information files of items that never arrived removed");
    return created;
  }();
  return *journal;
}

std::optional<std::string> ReclaimJournal::defaultFilePath() {
  try {
    return applicationSupportPath() + "/journal.json";
  } catch (const std::exception& error) {
    logLine("journal", std::string("No Application Support folder; the journal stays in memory: ") + error.what());
    return std::nullopt;
  }
}

void ReclaimJournal::load() {
  if (!file_) return;
  StateFile::LoadResult loaded = file_->load();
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
  if (!file_) return;
  try {
    makeDirectories(parentFolder(*filePath_), 0700);
    std::string text = encodeJournal(entries_);  // entries without items are left out
    // Notes this write settles: forgotten once it has landed.
    std::vector<PendingMove> settled = settledNotes();
    if (!toOwnerThread_) {
      file_->save(text);
      setLastSaveError(std::nullopt);
      forgetNotes(settled);
      return;
    }
    file_->saveAsync(std::move(text), [self = self_, post = toOwnerThread_,
                                       settled = std::move(settled)](std::optional<std::string> error) {
      post([self, error = std::move(error), settled] {
        ReclaimJournal* journal = *self;
        if (!journal) return;
        journal->setLastSaveError(error);
        if (!error) journal->forgetNotes(settled);
      });
    });
  } catch (const std::exception& error) {
    setLastSaveError(std::string(error.what()));
  }
}

void ReclaimJournal::writeInBackground(OwnerThreadPoster toOwnerThread) {
  toOwnerThread_ = std::move(toOwnerThread);
  if (!self_) self_ = std::make_shared<ReclaimJournal*>(this);
}

void ReclaimJournal::flush() {
  if (file_) file_->flush();
}

void ReclaimJournal::setEntries(std::vector<JournalEntry> entries) {
  if (entries == entries_) return;
  entries_ = std::move(entries);
  notify();
}

std::vector<JournalEntry> ReclaimJournal::nonEmptyEntries() const {
  std::vector<JournalEntry> result;
  for (const JournalEntry& entry : entries_)
    if (!entry.items.empty()) result.push_back(entry);
  return result;
}

std::optional<JournalEntry> ReclaimJournal::entry(const Uuid& id) const {
  for (const JournalEntry& entry : entries_)
    if (entry.id == id) return entry;
  return std::nullopt;
}

JournalEntry* ReclaimJournal::findEntry(const Uuid& id) {
  for (JournalEntry& entry : entries_)
    if (entry.id == id) return &entry;
  return nullptr;
}

Uuid ReclaimJournal::beginEntry(const std::string& title, JournalEntry::Kind kind) {
  JournalEntry entry;
  entry.id = Uuid::random();
  entry.date = now_();
  entry.title = title;
  entry.kind = kind;
  const Uuid id = entry.id;
  entries_.insert(entries_.begin(), std::move(entry));
  notify();
  return id;
}

void ReclaimJournal::appendTo(JournalEntry& entry, const std::vector<TrashedItem>& items) {
  for (const TrashedItem& item : items) {
    entry.items.push_back(item);
    if (!item.targetID) continue;
    if (!entry.targetBytes) entry.targetBytes.emplace();
    uint64_t& sum = (*entry.targetBytes)[*item.targetID];
    sum = saturatingAdd(sum, item.bytes);
  }
}

void ReclaimJournal::appendItems(const std::vector<TrashedItem>& items, const Uuid& entryID) {
  if (items.empty()) return;
  JournalEntry* entry = findEntry(entryID);
  if (!entry) return;
  appendTo(*entry, items);
  notify();
  save();
}

std::optional<std::string> ReclaimJournal::noteMovesAhead(const Uuid& entryID, const std::string& group,
                                                          const std::vector<MoveAhead>& moves) {
  const JournalEntry* entry = findEntry(entryID);
  if (!pending_ || moves.empty() || !entry) return std::nullopt;
  std::vector<PendingMove> notes;
  notes.reserve(moves.size());
  for (const MoveAhead& move : moves)
    notes.push_back(PendingMove{entry->id, entry->title, entry->kind, entry->date, group, move.originalPath,
                                move.identityToken, move.bytes, move.targetID});
  try {
    makeDirectories(parentFolder(*filePath_), 0700);
    pending_->append(notes);
  } catch (const std::exception& error) {
    logLine("journal", error.what());
    return std::string(error.what());
  }
  noted_.insert(noted_.end(), notes.begin(), notes.end());
  return std::nullopt;
}

bool ReclaimJournal::holds(const PendingMove& note) const {
  for (const JournalEntry& entry : entries_) {
    if (entry.id != note.entryID) continue;
    for (const TrashedItem& item : entry.items)
      if (item.originalPath == note.originalPath && item.identityToken == note.identityToken) return true;
  }
  return false;
}

std::vector<PendingMove> ReclaimJournal::settledNotes() const {
  std::vector<PendingMove> settled;
  for (const PendingMove& note : noted_)
    if (holds(note) || lstatIdentityToken(note.originalPath) == note.identityToken) settled.push_back(note);
  return settled;
}

void ReclaimJournal::forgetNotes(const std::vector<PendingMove>& settled) {
  if (settled.empty()) return;
  for (const PendingMove& note : settled) {
    auto found = std::find(noted_.begin(), noted_.end(), note);
    if (found != noted_.end()) noted_.erase(found);
  }
  try {
    pending_->replaceWith(noted_);
  } catch (const std::exception& error) {
    // The notes stay; the next start finds their items journalled.
    logLine("journal", error.what());
  }
}

ReclaimJournal::Recovery ReclaimJournal::recoverInterruptedMoves(Trash& trash) {
  Recovery recovery;
  if (!pending_) return recovery;
  const std::vector<PendingMove> notes = pending_->read();
  std::optional<std::vector<TrashListing>> listed, strays;
  std::vector<PendingMove> recovered;
  for (const PendingMove& note : notes) {
    if (holds(note)) continue;
    if (!listed) listed = trash.list();
    auto found = std::find_if(listed->begin(), listed->end(), [&](const TrashListing& listing) {
      return listing.originalPath == note.originalPath &&
             TrashRestore::identityToken(listing.trashedPath) == note.identityToken;
    });
    if (found != listed->end()) {
      JournalEntry* entry = findEntry(note.entryID);
      if (!entry) {
        JournalEntry made;
        made.id = note.entryID;
        made.date = note.entryDate;
        made.title = note.entryTitle;
        made.kind = note.entryKind;
        auto at = std::find_if(entries_.begin(), entries_.end(),
                               [&](const JournalEntry& other) { return other.date < made.date; });
        entry = &*entries_.insert(at, std::move(made));
      }
      appendTo(*entry, {TrashedItem{note.originalPath, found->trashedPath, note.bytes, note.identityToken, note.group,
                                    false, note.targetID}});
      recovered.push_back(note);
      ++recovery.recoveredItems;
      continue;
    }
    // Its information may have been written before the process ended.
    if (!strays) strays = trash.strayInformation();
    for (const TrashListing& stray : *strays)
      if (stray.originalPath == note.originalPath && trash.removeStrayInformation(stray)) ++recovery.removedInformation;
  }
  noted_ = recovered;
  try {
    pending_->replaceWith(noted_);
  } catch (const std::exception& error) {
    logLine("journal", error.what());
  }
  if (!recovered.empty()) {
    notify();
    save();  // forgets the notes once it has landed
  }
  return recovery;
}

void ReclaimJournal::setRemainingBytes(const std::map<std::string, uint64_t>& remaining, const Uuid& entryID) {
  JournalEntry* entry = findEntry(entryID);
  if (!entry || !entry->targetBytes) return;
  const auto before = entry->targetRemainingBytes;
  for (const auto& [target, bytes] : remaining) {
    auto moved = entry->targetBytes->find(target);
    if (moved == entry->targetBytes->end() || moved->second == 0) continue;
    if (!entry->targetRemainingBytes) entry->targetRemainingBytes.emplace();
    (*entry->targetRemainingBytes)[target] = bytes;
  }
  if (entry->targetRemainingBytes != before) notify();
  save();
}

void ReclaimJournal::markRestored(const Uuid& entryID, const std::set<std::string>& trashPaths) {
  JournalEntry* entry = findEntry(entryID);
  if (!entry) return;
  for (size_t i = 0; i < entry->items.size(); ++i) {
    TrashedItem& item = entry->items[i];
    if (item.restored || !trashPaths.count(item.trashPath)) continue;
    item.restored = true;
    notify();
    entry = findEntry(entryID);  // an observer may have changed the list
    if (!entry) return;
  }
}

std::optional<uint64_t> ReclaimJournal::totalAllocatedSize() const {
  if (!filePath_) return std::nullopt;
  const std::optional<FileStatus> status = statPath(*filePath_);
  if (!status) return std::nullopt;
  return status->allocatedBytes();
}

void ReclaimJournal::runPutBack(const Uuid& entryID, PutBackRun run) {
  std::deque<PutBackRun>& queue = putBacks_[entryID];
  queue.push_back(std::move(run));
  if (queue.size() > 1) return;
  notify();
  startPutBack(entryID);
}

void ReclaimJournal::startPutBack(const Uuid& entryID) {
  if (!self_) self_ = std::make_shared<ReclaimJournal*>(this);
  const PutBackRun run = putBacks_.at(entryID).front();
  auto once = std::make_shared<bool>(false);
  run([self = self_, entryID, once] {
    if (*once || !*self) return;
    *once = true;
    (*self)->endPutBack(entryID);
  });
}

void ReclaimJournal::endPutBack(const Uuid& entryID) {
  auto found = putBacks_.find(entryID);
  if (found == putBacks_.end()) return;
  found->second.pop_front();
  if (!found->second.empty()) {
    startPutBack(entryID);
    return;
  }
  putBacks_.erase(found);
  notify();
}

uint64_t ReclaimJournal::addObserver(Observer observer) {
  const uint64_t token = nextObserver_++;
  observers_.emplace(token, std::move(observer));
  return token;
}

void ReclaimJournal::removeObserver(uint64_t token) {
  observers_.erase(token);
}

void ReclaimJournal::notify() {
  // A copy: an observer may add or remove observers.
  const std::map<uint64_t, Observer> current = observers_;
  for (const auto& [token, observer] : current) observer();
}

void ReclaimJournal::setLastSaveError(std::optional<std::string> error) {
  if (error == lastSaveError_) return;
  lastSaveError_ = std::move(error);
  notify();
}

}  // namespace bm
