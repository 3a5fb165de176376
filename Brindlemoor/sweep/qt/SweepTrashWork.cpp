/*
 * Keeps count of running Put Backs and holds the queue of callers waiting on an emptying, and
 * signals when an answer changes. joinEmptying queues a caller and tells it whether to start the
 * job; emptyingEnded then gives the whole queue one answer.
 */
#include "sweep/qt/SweepTrashWork.h"

#include "vault/qt/MoveWords.h"
#include "vault/qt/PutBackQueue.h"

namespace bm {

QString EmptyingFailure::sentence() const {
  return stayed ? trashEmptyErrorSentence(*stayed, moreStayed) : text;
}

void SweepTrashWork::followPutBacks(PutBackQueue& putBacks) {
  auto refresh = [this, &putBacks] {
    std::optional<QString> refusal = putBacks.emptyingRefusal();
    if (refusal == emptyTrashRefusal_) return;
    emptyTrashRefusal_ = std::move(refusal);
    emit emptyTrashRefusalChanged();
  };
  // The queue is the work center's child, which outlives the Sweep.
  connect(&putBacks, &PutBackQueue::puttingBackChanged, this, refresh);
  refresh();
}

void SweepTrashWork::putBackStarted() {
  if (puttingBack_++ == 0) emit isPuttingBackChanged();
}

void SweepTrashWork::putBackEnded() {
  if (--puttingBack_ == 0) emit isPuttingBackChanged();
}

bool SweepTrashWork::joinEmptying(EmptyingDone done) {
  // Read before the push, since isEmptyingTrash answers from whether this queue is empty.
  const bool running = isEmptyingTrash();
  emptyingWaiting_.push_back(std::move(done));
  if (running) return false;
  emit isEmptyingTrashChanged();
  return true;
}

void SweepTrashWork::emptyingEnded(const std::optional<EmptyingFailure>& failure) {
  // Taken out before the signal and the callbacks, so isEmptyingTrash is already false there and a
  // callback may join a new emptying without disturbing the loop.
  auto waiting = std::move(emptyingWaiting_);
  emptyingWaiting_.clear();
  emit isEmptyingTrashChanged();
  for (auto& callback : waiting)
    if (callback) callback(failure);
}

}  // namespace bm
