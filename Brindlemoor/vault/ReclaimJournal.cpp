#include "vault/ReclaimJournal.h"

#include <algorithm>

#include "cleanup/CleanupModel.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"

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
  if (filePath_) file_ = std::make_unique<StateFile>(*filePath_);
}

ReclaimJournal::~ReclaimJournal() {
  if (self_) *self_ = nullptr;
  flush();
}

ReclaimJournal& ReclaimJournal::shared() {
  static ReclaimJournal* journal = [] {
    auto* created = new ReclaimJournal(defaultFilePath());  // lives for the process
    created->load();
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
    if (!toOwnerThread_) {
      file_->save(text);
      setLastSaveError(std::nullopt);
      return;
    }
    file_->saveAsync(std::move(text), [self = self_, post = toOwnerThread_](std::optional<std::string> error) {
      post([self, error = std::move(error)] {
        if (ReclaimJournal* journal = *self) journal->setLastSaveError(error);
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

void ReclaimJournal::appendItems(const std::vector<TrashedItem>& items, const Uuid& entryID) {
  if (items.empty()) return;
  JournalEntry* entry = findEntry(entryID);
  if (!entry) return;
  for (const TrashedItem& item : items) {
    entry->items.push_back(item);
    if (!item.targetID) continue;
    if (!entry->targetBytes) entry->targetBytes.emplace();
    uint64_t& sum = (*entry->targetBytes)[*item.targetID];
    sum = saturatingAdd(sum, item.bytes);
  }
  notify();
  save();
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
