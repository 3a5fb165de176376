#pragma once

#include "cleanup/CleaningService.h"
#include "vault/JournalEntry.h"

namespace bm {

class ReclaimJournal;

// Records what a clean moves under the context's entry and group, in
// `journal` or, when none is given, in the shared journal (each batch noted
// ahead of its move).
CleaningService::JournalRecorder journalInto(JournalContext context, ReclaimJournal* journal = nullptr);

}  // namespace bm
