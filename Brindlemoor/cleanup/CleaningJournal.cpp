#include "cleanup/CleaningJournal.h"

#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {

CleaningService::JournalRecorder journalInto(JournalContext context, ReclaimJournal* journal) {
  using Paths = CleaningService::JournalRecorder::Paths;
  auto noteAhead = [context, journal](const Paths& identities, const std::map<std::string, uint64_t>& sizes,
                                      const Paths& targetIds) {
    std::vector<MoveAhead> moves;
    for (const auto& [path, identity] : identities) {
      auto size = sizes.find(path);
      auto target = targetIds.find(path);
      moves.push_back(MoveAhead{path, identity, size == sizes.end() ? 0 : size->second,
                                target == targetIds.end() ? std::nullopt : std::optional(target->second)});
    }
    ReclaimJournal& target = journal ? *journal : ReclaimJournal::shared();
    return target.noteMovesAhead(context.entryID, context.group, moves);
  };
  auto record = [context, journal](const Paths& moved, const std::map<std::string, uint64_t>& sizes,
                                   const Paths& targetIds) {
    ReclaimJournal& target = journal ? *journal : ReclaimJournal::shared();
    target.appendItems(trashedItemsFromMoves(moved, sizes, context.group, targetIds), context.entryID);
  };
  return CleaningService::JournalRecorder{noteAhead, record};
}

}  // namespace bm
