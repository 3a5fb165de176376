/*
 * Answers from memory whether an entry still has something in the Trash, while the look itself is
 * a background job. refresh() gathers the entries that need one in asked_, the job works on copies
 * of them, and apply() moves the results to known_ and emits changed(). The restored flags are
 * stored with each answer, so stillInTrash() gives none once they differ.
 */
#include "vault/qt/TrashPresence.h"

namespace bm {
namespace {

// One flag per item, in order: three items with only the second restored give {false, true,
// false}, and putting back another changes the key.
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
      look_(this, std::move(runInBackground)) {}

std::optional<bool> TrashPresence::stillInTrash(const JournalEntry& entry) const {
  if (entry.remainingCount() == 0) return false;
  const auto found = known_.find(entry.id);
  if (found == known_.end() || found->second.restored != restoredFlags(entry)) return std::nullopt;
  return found->second.stillInTrash;
}

void TrashPresence::refresh(const std::vector<JournalEntry>& entries, bool everything) {
  bool added = false;
  for (const JournalEntry& entry : entries) {
    if (entry.remainingCount() == 0) continue;
    if (!everything) {
      const auto known = known_.find(entry.id);
      if (known != known_.end() && known->second.restored == restoredFlags(entry)) continue;
      const auto asked = asked_.find(entry.id);
      // Already being looked at with the same flags, so asking again would gain nothing.
      if (asked != asked_.end() && restoredFlags(asked->second) == restoredFlags(entry)) continue;
    }
    asked_.insert_or_assign(entry.id, entry);
    added = true;
  }
  if (!added) return;
  std::vector<JournalEntry> work;
  // Takes all of asked_, not just the additions: the new look replaces the running one, whose
  // unanswered entries would otherwise be lost.
  for (const auto& [id, entry] : asked_) work.push_back(entry);
  look_.start<std::vector<Answer>>(
      [identityOf = identityOf_, work = std::move(work)](const BMJob::Context&) {
        std::vector<Answer> answers;
        for (const JournalEntry& entry : work)
          answers.push_back({entry.id, restoredFlags(entry), bm::stillInTrash(entry, identityOf)});
        return answers;
      },
      [this](BMJob::Result<std::vector<Answer>> result) {
        if (result.value)
          apply(*result.value);
        else
          asked_.clear();  // asked again on the next refresh
      });
}

void TrashPresence::apply(const std::vector<Answer>& answers) {
  for (const Answer& answer : answers) {
    asked_.erase(answer.entry);
    known_[answer.entry] = {answer.restored, answer.stillInTrash};
  }
  if (!answers.empty()) emit changed();
}

}  // namespace bm
