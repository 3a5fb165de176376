#pragma once

#include "cleanup/CleaningService.h"
#include "vault/JournalEntry.h"

namespace bm {

class ReclaimJournal;

// Records each moved batch of a clean under the context's entry and group, in
// `journal` or, when none is given, in the shared journal. Call it through
// the service's main-thread runner (the service does).
CleaningService::JournalRecorder journalInto(JournalContext context, ReclaimJournal* journal = nullptr);

}  // namespace bm
