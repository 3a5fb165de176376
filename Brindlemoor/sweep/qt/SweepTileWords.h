#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>
#include <vector>

#include "sweep/SweepTile.h"

namespace bm {

// The Sweep tiles' names, in one translation context.
class SweepTileWords {
  Q_DECLARE_TR_FUNCTIONS(SweepTileWords)

 public:
  // The name of what a tile moves, in the job line and the lists of tiles.
  static QString reclaimGroupText(SweepTile::ReclaimGroup group);
  // A tile's heading: "Build products & tool caches", ...
  static QString title(const SweepTile& tile);
  // The heading of a tile the last Sweep recorded, from its stored group
  // (SweepTile::journalGroup); a record written before groups were stored
  // holds the English heading, shown as it is.
  static QString recordedTitle(const std::string& stored);
  // "matched by app ID, never by name", lower-case as it follows a count.
  static QString leftoversMatchText(SweepTile::LeftoversMatch match);
  // "A, B, C".
  static QString commaList(const std::vector<std::string>& names);
  // "A", "A and B", "A, B and C".
  static QString nameList(const std::vector<std::string>& names);
};

}  // namespace bm
