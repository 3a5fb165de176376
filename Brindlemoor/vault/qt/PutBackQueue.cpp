/*
 * Keeps one line of jobs per entry: run() appends, startFront() calls the job at the head with a
 * finish callback, and that callback leads to endFront(), which drops the head and starts the
 * next. An entry leaves the map with its last job, so being in the map means running or waiting.
 */
#include "vault/qt/PutBackQueue.h"

#include <QPointer>
#include <memory>

#include "jobs/qt/WorkCenter.h"

namespace bm {

PutBackQueue& PutBackQueue::of(WorkCenter& center) {
  if (auto* queue = center.findChild<PutBackQueue*>(QString(), Qt::FindDirectChildrenOnly)) return *queue;
  return *new PutBackQueue(&center);
}

bool PutBackQueue::isPuttingBack(const Uuid& entryID) const {
  return runs_.count(entryID) > 0;
}

std::optional<QString> PutBackQueue::emptyingRefusal() const {
  if (!isPuttingBackAny()) return std::nullopt;
  return tr("Put Back is still running; empty the Trash when it has finished.");
}

void PutBackQueue::run(const Uuid& entryID, Run run) {
  std::deque<Run>& queue = runs_[entryID];
  queue.push_back(std::move(run));
  if (queue.size() > 1) return;
  emit puttingBackChanged();
  startFront(entryID);
}

void PutBackQueue::startFront(const Uuid& entryID) {
  // Copied out because a job may finish before its call returns, and endFront() then pops the
  // deque's own copy.
  const Run run = runs_.at(entryID).front();
  // Shared by all copies of the callback, so a second call cannot pop the next job.
  auto once = std::make_shared<bool>(false);
  run([self = QPointer<PutBackQueue>(this), entryID, once] {
    if (*once || !self) return;
    *once = true;
    self->endFront(entryID);
  });
}

void PutBackQueue::endFront(const Uuid& entryID) {
  auto found = runs_.find(entryID);
  if (found == runs_.end()) return;
  found->second.pop_front();
  if (!found->second.empty()) {
    startFront(entryID);
    return;
  }
  runs_.erase(found);
  emit puttingBackChanged();
}

}  // namespace bm
