#include "cleanup/CleaningJournal.h"

#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {

CleaningService::JournalRecorder journalInto(JournalContext context, ReclaimJournal* journal) {
  return [context = std::move(context), journal](const std::map<std::string, std::string>& moved,
                                                 const std::map<std::string, uint64_t>& sizes,
                                                 const std::map<std::string, std::string>& targetIds) {
    ReclaimJournal& target = journal ? *journal : ReclaimJournal::shared();
    target.appendItems(trashedItemsFromMoves(moved, sizes, context.group, targetIds), context.entryID);
  };
}

}  // namespace bm
