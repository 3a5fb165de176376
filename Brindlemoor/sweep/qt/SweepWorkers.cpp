#include "sweep/qt/SweepWorkers.h"

namespace bm::sweepWorkers {

QThreadPool& pool() {
  // The six measurements of a run at once, and what a stopped run still has
  // in flight; threads are made on demand and expire when idle.
  static QThreadPool* workers = [] {
    auto* created = new QThreadPool();
    created->setMaxThreadCount(10);
    return created;
  }();
  return *workers;
}

}  // namespace bm::sweepWorkers
