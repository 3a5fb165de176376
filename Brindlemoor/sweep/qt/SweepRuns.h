#pragma once

// The running work of a SweepModel; only its own sources include this.

#include <QPointer>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "jobs/qt/BMJob.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "sweep/qt/SweepModel.h"

namespace bm {

struct SweepModel::MeasuringRun {
  std::vector<Target> catalog;
  std::map<Kind, std::shared_ptr<CleaningService>> services;
  int pending = 0;  // measurements not taken yet
};

// One measurement's end: a tile, or the description of what failed.
struct SweepModel::Measured {
  Kind kind = Kind::developer;
  std::optional<SweepTile> tile;
  std::string error;
};

struct SweepModel::ReclaimRun {
  std::vector<SweepTile> tiles;  // the ticked tiles, in tile order
  Uuid job;
  uint64_t total = 0;
  Uuid entry;
  std::vector<Target> catalog;
  std::shared_ptr<CleaningService> service;
  std::shared_ptr<SweepInstallerSource> installers;
  ReclaimJournal* journal = nullptr;
  QPointer<WorkCenter> workCenter;
  bool ended = false;

  // The run stops touching anything: its job goes without an outcome line.
  void abandon() {
    if (ended) return;
    ended = true;
    if (workCenter) workCenter->remove(job);
  }
};

// One piece of a Sweep run's work on `pool`: its value, or the text of what
// it threw, reaches `land` on the main thread while the run is current.
template <class Value>
void runPiece(WorkerPool& pool, const BMJob::Context& run, std::function<Value()> work,
              std::function<void(std::optional<Value>, std::string)> land) {
  pool.submit([run, work = std::move(work), land = std::move(land)]() mutable {
    auto [value, error] = BMJob::outcomeOf<Value>(work);
    if (run.stale()) return;
    run.onMainThread([value = std::move(value), error = std::move(error), land = std::move(land)]() mutable {
      land(std::move(value), std::move(error));
    });
  });
}

}  // namespace bm
