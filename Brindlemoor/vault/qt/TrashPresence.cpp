#include "vault/qt/TrashPresence.h"

#include <QPointer>

#include "platform/qt/MainThread.h"
#include "platform/qt/WorkerPool.h"

namespace bm {
namespace {

std::vector<bool> restoredFlags(const JournalEntry& entry) {
  std::vector<bool> flags;
  flags.reserve(entry.items.size());
  for (const TrashedItem& item : entry.items) flags.push_back(!item.inTrash());
  return flags;
}

}  // namespace

TrashPresence::TrashPresence(IdentityReader identityOf, Runner runInBackground, QObject* parent)
    : QObject(parent),
      identityOf_(identityOf ? std::move(identityOf) : IdentityReader(TrashRestore::identityToken)),
      runInBackground_(runInBackground ? std::move(runInBackground) : Runner([](std::function<void()> task) {
        WorkerPool::shared().submit(std::move(task));
      })) {}

std::optional<bool> TrashPresence::stillInTrash(const JournalEntry& entry) const {
  if (entry.remainingCount() == 0) return false;
  const auto found = known_.find(entry.id);
  if (found == known_.end() || found->second.restored != restoredFlags(entry)) return std::nullopt;
  return found->second.stillInTrash;
}

void TrashPresence::refresh(const std::vector<JournalEntry>& entries, bool everything) {
  std::vector<JournalEntry> work;
  std::vector<Answer> answers;
  const uint64_t generation = ++generation_;
  for (const JournalEntry& entry : entries) {
    if (entry.remainingCount() == 0) continue;
    std::vector<bool> restored = restoredFlags(entry);
    if (!everything) {
      const auto known = known_.find(entry.id);
      if (known != known_.end() && known->second.restored == restored) continue;
      const auto asked = asked_.find(entry.id);
      if (asked != asked_.end() && asked->second.restored == restored) continue;
    }
    asked_[entry.id] = {restored, generation};
    answers.push_back({entry.id, std::move(restored), generation, false});
    work.push_back(entry);
  }
  if (work.empty()) return;
  QPointer<TrashPresence> guard(this);
  runInBackground_([guard, identityOf = identityOf_, work = std::move(work), answers = std::move(answers)]() mutable {
    for (size_t i = 0; i < work.size(); ++i) answers[i].stillInTrash = bm::stillInTrash(work[i], identityOf);
    postToMainThread(guard, [guard, answers = std::move(answers)] { guard->apply(answers); });
  });
}

void TrashPresence::apply(const std::vector<Answer>& answers) {
  bool any = false;
  for (const Answer& answer : answers) {
    const auto asked = asked_.find(answer.entry);
    // A later request for the entry stands for a newer look at the Trash.
    if (asked == asked_.end() || asked->second.generation != answer.generation) continue;
    asked_.erase(asked);
    known_[answer.entry] = {answer.restored, answer.stillInTrash};
    any = true;
  }
  if (any) emit changed();
}

}  // namespace bm
