#include "platform/qt/WorkerPool.h"

#include <algorithm>

namespace bm {

WorkerPool& WorkerPool::shared() {
  // Never destroyed: the app drains it on quit, and threads still alive at
  // exit must not outlive the libraries' per-thread state torn down before.
  static WorkerPool* pool = new WorkerPool;
  return *pool;
}

WorkerPool::WorkerPool() {
  // Scans, measurements and moves block on the disk and may all run at once
  // (the Sweep measures six kinds together); threads expire when idle.
  pool_.setMaxThreadCount(std::max(16, 2 * QThread::idealThreadCount()));
}

void WorkerPool::submit(std::function<void()> work) {
  pool_.start(std::move(work));
}

bool WorkerPool::tryStart(std::function<void()> work) {
  return pool_.tryStart(std::move(work));
}

bool WorkerPool::idle() const {
  return pool_.activeThreadCount() == 0;
}

int WorkerPool::maxThreads() const {
  return pool_.maxThreadCount();
}

void WorkerPool::setMaxThreads(int count) {
  pool_.setMaxThreadCount(count);
}

bool WorkerPool::drain(std::chrono::milliseconds limit) {
  return pool_.waitForDone(static_cast<int>(limit.count()));
}

}  // namespace bm
