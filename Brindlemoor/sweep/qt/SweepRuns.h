#pragma once

// The running work of a SweepModel; only its own sources include this.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sweep/qt/SweepModel.h"

namespace bm {

// A measuring run: one sub-job of the Sweep's job per kind.
struct SweepModel::MeasuringRun {
  std::vector<Target> catalog;
  std::map<Kind, std::shared_ptr<CleaningService>> services;
};

// One measurement's end: a tile, or the description of what failed.
struct SweepModel::Measured {
  Kind kind = Kind::developer;
  std::optional<SweepTile> tile;
  std::string error;
};

// A reclaim run: its tiles move one after another, each a sub-job of the
// Sweep's job (two when what is left is measured after the move).
struct SweepModel::ReclaimRun {
  std::vector<SweepTile> tiles;  // the ticked tiles, in tile order
  uint64_t total = 0;
  Uuid entry;
  std::vector<Target> catalog;
  std::shared_ptr<CleaningService> service;
  std::shared_ptr<SweepInstallerSource> installers;
  ReclaimJournal* journal = nullptr;
  bool ended = false;         // finished, or dropped for a newer run
  bool leftItsPlace = false;  // an item left its place without reaching the Trash
};

}  // namespace bm
