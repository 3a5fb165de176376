/*
 * Gives the journal a function that queues its tasks on the main thread.
 */
#include "vault/qt/JournalOnMainThread.h"

#include "platform/qt/MainThread.h"
#include "vault/ReclaimJournal.h"

namespace bm {

void ownJournalOnMainThread(ReclaimJournal& journal) {
  journal.writeInBackground([](std::function<void()> task) { detail::queueOnMainThread(std::move(task)); });
}

}  // namespace bm
