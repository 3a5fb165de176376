#pragma once

#include <QCoreApplication>
#include <QString>

#include "sweep/SweepTile.h"

namespace bm {

// The Sweep tiles' names, in one translation context.
class SweepTileWords {
  Q_DECLARE_TR_FUNCTIONS(SweepTileWords)

 public:
  // The name of what a tile moves, in the job line and the lists of tiles.
  static QString reclaimGroupText(SweepTile::ReclaimGroup group);
};

}  // namespace bm
