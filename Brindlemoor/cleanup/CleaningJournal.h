#pragma once

#include "cleanup/CleaningService.h"
#include "vault/JournalEntry.h"

namespace bm {

class ReclaimJournal;

// Notes each batch of a clean ahead of its move and records what moved under
// the context's entry and group, in `journal` or, when none is given, in the
// shared journal. Call it through the service's main-thread runner (the
// service does).
CleaningService::JournalRecorder journalInto(JournalContext context, ReclaimJournal* journal = nullptr);

}  // namespace bm
