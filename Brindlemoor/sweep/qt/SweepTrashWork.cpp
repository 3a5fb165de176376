#include "sweep/qt/SweepTrashWork.h"

namespace bm {

void SweepTrashWork::putBackStarted() {
  if (puttingBack_++ == 0) emit isPuttingBackChanged();
}

void SweepTrashWork::putBackEnded() {
  if (--puttingBack_ == 0) emit isPuttingBackChanged();
}

bool SweepTrashWork::joinEmptying(EmptyingDone done) {
  const bool running = isEmptyingTrash();
  emptyingWaiting_.push_back(std::move(done));
  if (running) return false;
  emit isEmptyingTrashChanged();
  return true;
}

void SweepTrashWork::emptyingEnded(const std::optional<std::string>& failure) {
  auto waiting = std::move(emptyingWaiting_);
  emptyingWaiting_.clear();
  emit isEmptyingTrashChanged();
  for (auto& callback : waiting)
    if (callback) callback(failure);
}

}  // namespace bm
