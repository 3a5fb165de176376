/*
 * Packs the context and the unowned journal pointer into one recorder.
 */
#include "cleanup/CleaningJournal.h"

namespace bm {

CleaningService::JournalRecorder journalInto(JournalContext context, ReclaimJournal* journal) {
  return CleaningService::JournalRecorder{std::move(context), journal};
}

}  // namespace bm
