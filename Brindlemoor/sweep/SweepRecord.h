#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "sweep/SweepTile.h"

namespace bm {

// The record of the last sweep, kept under "bm.sweep.last".
struct SweepRecord {
  struct Tile {
    std::string kind;  // the tile kind's raw value; not checked when read back
    // The tile's group (SweepTile::journalGroup), which the screens word;
    // records written before hold the English heading here.
    std::string title;
    uint64_t bytes = 0;      // lowered by later reclaims
    bool comesBack = false;  // counted in what could come back (the ready kinds)
    bool operator==(const Tile&) const = default;
  };

  Date date;
  std::optional<double> duration;  // seconds of the measuring run
  uint64_t itemsSeen = 0;
  std::vector<Tile> tiles;
  // The reclaim that lowers `tiles` (its journal entry's id) and the tiles as
  // they stood before it: once all it moved is back, they stand again.
  std::optional<std::string> reclaimEntry;
  std::vector<Tile> tilesBeforeReclaim;

  // Lowers the first tile of `kind` by the moved bytes (never below 0) and
  // drops it once it reaches 0.
  void deductMoved(uint64_t bytes, SweepTile::Kind kind);
  // What the ready tiles held: the results' "can come back", as it stands now.
  uint64_t comingBackBytes() const;
  // The record as it was before the reclaim moved anything.
  SweepRecord beforeReclaim() const;

  bool operator==(const SweepRecord&) const = default;
};

// Compact JSON: "date" as seconds since 2001-01-01 00:00:00 UTC, "duration"
// left out when absent. Nothing when the record cannot be encoded (a
// duration that is not a finite number).
std::optional<std::string> encodeSweepRecord(const SweepRecord& record);
// All or nothing: any missing or mistyped field gives nothing. Unknown keys
// are ignored; a null "duration" reads as none.
std::optional<SweepRecord> decodeSweepRecord(const std::string& json);

}  // namespace bm
