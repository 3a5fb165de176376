#pragma once

#include <QPointer>
#include <cstdint>

#include "platform/qt/MainThread.h"
#include "vault/ReclaimJournal.h"

namespace bm {

// Makes the Qt main thread the journal's owner: its observers hear of every
// change there (a mover's appends too), and its writes go to the file's
// serial writer. Call on the main thread, once the application exists.
void ownJournalOnMainThread(ReclaimJournal& journal);

// Follows `journal` on the main thread: after each change `follow(*receiver)`
// runs there while `receiver` exists, whichever thread made the change (a
// journal the main thread does not own calls its observers on the mover's).
// Call on the main thread; the result is the observer's id.
template <class Receiver, class Follow>
uint64_t followJournalOnMainThread(ReclaimJournal& journal, Receiver* receiver, Follow follow) {
  return journal.addObserver(
      [self = QPointer<Receiver>(receiver), follow] { postToMainThread(self, [self, follow] { follow(*self); }); });
}

}  // namespace bm
