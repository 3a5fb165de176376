#pragma once

// The running work of a SweepModel; only its own sources include this.

#include <QPointer>
#include <stop_token>

#include "sweep/qt/SweepModel.h"
#include "vault/qt/WorkCenter.h"

namespace bm {

// What stop() cancels: a measuring run or a reclaim.
struct SweepModel::Task {
  // A run that goes away has stopped too.
  virtual ~Task() { stop.request_stop(); }
  // Requested on the main thread; the cleaning services get its token, so a
  // stop before their operation began still reaches them.
  std::stop_source stop;
  bool stopped() const { return stop.stop_requested(); }
};

struct SweepModel::MeasuringRun : SweepModel::Task {
  int64_t generation = 0;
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

struct SweepModel::ReclaimRun : SweepModel::Task {
  int64_t generation = 0;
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

}  // namespace bm
