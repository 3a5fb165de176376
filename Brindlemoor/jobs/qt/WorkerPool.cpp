#include "jobs/qt/WorkerPool.h"

#include <algorithm>

#include "platform/BackgroundPriority.h"

namespace bm {

WorkerPool::WorkerPool() {
  // Scans, measurements and moves block on the disk and may all run at once
  // (the Sweep measures six kinds together); threads expire when idle.
  pool_.setMaxThreadCount(std::max(16, 2 * QThread::idealThreadCount()));
  // Background measuring: a few at a time is plenty, and they must not crowd
  // the window's own work.
  lowPriority_.setMaxThreadCount(2);
}

WorkerPool::~WorkerPool() {
  finishAll();
}

void WorkerPool::finishAll() {
  pool_.waitForDone();
  lowPriority_.waitForDone();
}

void WorkerPool::submitLowPriority(std::function<void()> work) {
  lowPriority_.start([work = std::move(work)] {
    lowerThreadPriority();  // idempotent: the lane's threads stay low
    work();
  });
}

void WorkerPool::submit(std::function<void()> work) {
  pool_.start(std::move(work));
}

bool WorkerPool::tryStart(std::function<void()> work) {
  return pool_.tryStart(std::move(work));
}

bool WorkerPool::idle() const {
  return pool_.activeThreadCount() == 0 && lowPriority_.activeThreadCount() == 0;
}

int WorkerPool::maxThreads() const {
  return pool_.maxThreadCount();
}

void WorkerPool::setMaxThreads(int count) {
  pool_.setMaxThreadCount(count);
}

bool WorkerPool::drain(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  if (!pool_.waitForDone(static_cast<int>(limit.count()))) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return lowPriority_.waitForDone(static_cast<int>(std::max<int64_t>(0, left.count())));
}

}  // namespace bm
