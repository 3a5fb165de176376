#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/Date.h"
#include "sweep/SweepRecord.h"
#include "sweep/SweepStage.h"
#include "sweep/SweepTile.h"
#include "vault/JournalEntry.h"

namespace bm {

// The totals and lists worked out from a Sweep's tiles and ticks. Pure:
// the model calls them on every read, so nothing is ever stale.
namespace SweepTotals {

using Kind = SweepTile::Kind;
using KindSet = std::set<Kind>;

const SweepTile* tileForKind(const std::vector<SweepTile>& tiles, Kind kind);
bool kindHasBytes(const std::vector<SweepTile>& tiles, Kind kind);
// Ticked tiles in tile order, never the leftovers or the Trash.
std::vector<SweepTile> selectedTiles(const std::vector<SweepTile>& tiles, const KindSet& selection);
uint64_t selectedBytes(const std::vector<SweepTile>& tiles, const KindSet& selection);
// The Trash items a reclaim of the ticked tiles makes, as the result and
// Activity count them: each installer, and the planned items of each
// catalogue target holding bytes. None while a ticked tile with such a
// target has not been planned yet.
std::optional<int64_t> itemsToMove(const std::vector<SweepTile>& tiles, const KindSet& selection);
// The kinds the results call ready to go: developer, appCaches and installers.
inline constexpr Kind readyKinds[] = {Kind::developer, Kind::appCaches, Kind::installers};
bool isReadyKind(Kind kind);
// The ready kinds' bytes, ticked or not.
uint64_t readyBytes(const std::vector<SweepTile>& tiles);
// redownloads and leftovers.
uint64_t reviewBytes(const std::vector<SweepTile>& tiles);
bool hasSweepableBytes(const std::vector<SweepTile>& tiles);
// Kinds that started and have not finished, while results already show.
std::vector<Kind> stillMeasuringKinds(SweepStage stage, const std::map<Kind, double>& moduleFractions,
                                      const KindSet& finishedKinds);
// Kinds a stop left unread while the results show: neither finished nor
// still measuring (a run gives every kind a share when it starts; a stop
// keeps only the finished kinds' shares).
std::vector<Kind> unreadKinds(SweepStage stage, const std::map<Kind, double>& moduleFractions,
                              const KindSet& finishedKinds);
std::optional<uint64_t> finishedBytes(Kind kind, const KindSet& finishedKinds,
                                      const std::map<Kind, uint64_t>& moduleBytes);

// The last reclaim as its journal entry stands once Put Back (from Activity
// or the Reclaim moment) brought anything of it home: what it moved and what
// is still in the Trash. None while nothing came back, or while an earlier
// reclaim still counts in the reclaimed bytes.
struct LastReclaimPutBack {
  uint64_t movedBytes = 0;
  uint64_t stillInTrashBytes = 0;
  int64_t stillInTrashCount = 0;
  int64_t emptiedCount = 0;  // gone with an emptied Trash: never came back
  bool allCameBack() const { return stillInTrashCount == 0 && emptiedCount == 0; }
  bool operator==(const LastReclaimPutBack&) const = default;
};
std::optional<LastReclaimPutBack> lastReclaimPutBack(const std::optional<JournalEntry>& lastReclaim,
                                                     uint64_t reclaimedBytes);

// The record of the tiles as they stand: every tile but the Trash and the
// empty ones.
SweepRecord makeRecord(const std::vector<SweepTile>& tiles, std::optional<Date> sweptAt,
                       std::optional<double> lastDuration, uint64_t itemsSeen, Date now);

}  // namespace SweepTotals
}  // namespace bm
