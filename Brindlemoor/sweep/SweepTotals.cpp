/*
 * Picks and sums tiles, sorts kinds by how far their measuring got, and builds the put-back
 * figures and the record of a sweep. These are free functions that keep no state and work on what
 * they are handed. Byte sums go through tileForKind or selectedTiles and saturate, so a huge total
 * sticks at the top instead of wrapping to a small one.
 */
#include "sweep/SweepTotals.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "base/SaturatingAdd.h"

namespace bm::SweepTotals {
namespace {

// Takes the first tile of each listed kind; a kind without a tile adds nothing.
uint64_t bytesOfKinds(const std::vector<SweepTile>& tiles, std::span<const Kind> kinds) {
  uint64_t total = 0;
  for (Kind kind : kinds)
    if (const SweepTile* tile = tileForKind(tiles, kind)) total = saturatingAdd(total, tile->bytes);
  return total;
}

}  // namespace

// The pointer leads into the caller's vector and is good while that vector lives and is not
// changed.
const SweepTile* tileForKind(const std::vector<SweepTile>& tiles, Kind kind) {
  for (const SweepTile& tile : tiles)
    if (tile.kind == kind) return &tile;
  return nullptr;
}

bool kindHasBytes(const std::vector<SweepTile>& tiles, Kind kind) {
  const SweepTile* tile = tileForKind(tiles, kind);
  return tile && tile->bytes > 0;
}

// Returns copies in tile order. A selected kind that cannot be ticked is dropped here, which keeps
// it out of the byte and item totals too.
std::vector<SweepTile> selectedTiles(const std::vector<SweepTile>& tiles, const KindSet& selection) {
  std::vector<SweepTile> selected;
  for (const SweepTile& tile : tiles)
    if (selection.count(tile.kind) && SweepTile::isTickable(tile.kind)) selected.push_back(tile);
  return selected;
}

uint64_t selectedBytes(const std::vector<SweepTile>& tiles, const KindSet& selection) {
  uint64_t total = 0;
  for (const SweepTile& tile : selectedTiles(tiles, selection)) total = saturatingAdd(total, tile.bytes);
  return total;
}

// Nothing means the count is not known yet, while 0 means there is nothing to move. Four
// installers and a tile with 3 and 2 planned items make 9; while that tile has no plan, there is
// no count at all, not 4.
std::optional<int64_t> itemsToMove(const std::vector<SweepTile>& tiles, const KindSet& selection) {
  uint64_t count = 0;
  for (const SweepTile& tile : selectedTiles(tiles, selection)) {
    if (tile.installers) {
      count = saturatingAdd(count, static_cast<uint64_t>(tile.installers->items.size()));
      continue;
    }
    const std::set<std::string> moving = tile.movingTargetIds();
    // Checked before the plan, so a ticked tile with nothing to move does not hold back the count.
    if (moving.empty()) continue;
    if (!tile.plannedItems) return std::nullopt;
    // Adds up moving targets alone, as the plan may also list some since left out. One the plan
    // does not name adds 0.
    for (const std::string& id : moving)
      if (auto it = tile.plannedItems->find(id); it != tile.plannedItems->end())
        count = saturatingAdd(count, it->second);
  }
  // Capped before the cast, since a larger unsigned value would turn negative.
  return static_cast<int64_t>(std::min<uint64_t>(count, INT64_MAX));
}

bool isReadyKind(Kind kind) {
  return std::find(std::begin(readyKinds), std::end(readyKinds), kind) != std::end(readyKinds);
}

uint64_t readyBytes(const std::vector<SweepTile>& tiles) {
  return bytesOfKinds(tiles, readyKinds);
}

uint64_t reviewBytes(const std::vector<SweepTile>& tiles) {
  constexpr Kind kReviewKinds[] = {Kind::redownloads, Kind::leftovers};
  return bytesOfKinds(tiles, kReviewKinds);
}

// Bytes in leftovers or the Trash alone do not count, because those kinds cannot be ticked.
bool hasSweepableBytes(const std::vector<SweepTile>& tiles) {
  for (const SweepTile& tile : tiles)
    if (SweepTile::isTickable(tile.kind) && tile.bytes > 0) return true;
  return false;
}

std::vector<Kind> stillMeasuringKinds(SweepStage stage, const std::map<Kind, double>& moduleFractions,
                                      const KindSet& finishedKinds) {
  std::vector<Kind> kinds;
  if (stage != SweepStage::results && stage != SweepStage::reclaiming) return kinds;
  // A share without a finish means still measuring. With shares for developer and trash and only
  // developer finished, this gives trash, and unreadKinds gives the other four. Going through
  // allKinds keeps tile order.
  for (Kind kind : SweepTile::allKinds)
    if (moduleFractions.count(kind) && !finishedKinds.count(kind)) kinds.push_back(kind);
  return kinds;
}

std::vector<Kind> unreadKinds(SweepStage stage, const std::map<Kind, double>& moduleFractions,
                              const KindSet& finishedKinds) {
  std::vector<Kind> kinds;
  // Before any run there are no shares and nothing to call unread.
  if (stage != SweepStage::results || moduleFractions.empty()) return kinds;
  for (Kind kind : SweepTile::allKinds)
    if (!moduleFractions.count(kind) && !finishedKinds.count(kind)) kinds.push_back(kind);
  return kinds;
}

std::optional<uint64_t> finishedBytes(Kind kind, const KindSet& finishedKinds,
                                      const std::map<Kind, uint64_t>& moduleBytes) {
  if (!finishedKinds.count(kind)) return std::nullopt;
  auto it = moduleBytes.find(kind);
  // A finished kind with no entry found nothing and gives 0, unlike an unfinished one, which gives
  // nothing.
  return it == moduleBytes.end() ? 0 : it->second;
}

std::optional<LastReclaimPutBack> lastReclaimPutBack(const std::optional<JournalEntry>& lastReclaim,
                                                     uint64_t reclaimedBytes) {
  if (!lastReclaim) return std::nullopt;
  const int64_t still = lastReclaim->remainingCount();
  // Nothing came back: what the emptied Trash took is not back either.
  if (std::none_of(lastReclaim->items.begin(), lastReclaim->items.end(),
                   [](const TrashedItem& item) { return item.restored; }))
    return std::nullopt;
  LastReclaimPutBack facts;
  for (const TrashedItem& item : lastReclaim->items) facts.movedBytes = saturatingAdd(facts.movedBytes, item.bytes);
  // The entry does not account for all that was reclaimed, so its figures would mislead: 800
  // reclaimed against items of 300 and 400 gives nothing.
  if (reclaimedBytes > facts.movedBytes) return std::nullopt;
  facts.stillInTrashBytes = lastReclaim->remainingBytes();
  facts.stillInTrashCount = still;
  facts.emptiedCount = lastReclaim->emptiedCount();
  return facts;
}

SweepRecord makeRecord(const std::vector<SweepTile>& tiles, std::optional<Date> sweptAt,
                       std::optional<double> lastDuration, uint64_t itemsSeen, Date now) {
  SweepRecord record;
  // Without a sweep time the record is dated by the caller's now.
  record.date = sweptAt.value_or(now);
  record.duration = lastDuration;
  record.itemsSeen = itemsSeen;
  for (const SweepTile& tile : tiles) {
    // The Trash is emptied, not moved, so it has no journal group to store as a title.
    if (tile.kind == Kind::trash || tile.bytes == 0) continue;
    // "Could come back" later says what the results said can: the ready kinds.
    record.tiles.push_back({SweepTile::rawValue(tile.kind), tile.journalGroup(), tile.bytes, isReadyKind(tile.kind)});
  }
  return record;
}

}  // namespace bm::SweepTotals
