#pragma once

namespace bm {

class ReclaimJournal;

// Makes the Qt main thread the journal's owner: its observers hear of every
// change there (a mover's appends too), and its writes go to the file's
// serial writer. Call on the main thread, once the application exists.
void ownJournalOnMainThread(ReclaimJournal& journal);

}  // namespace bm
