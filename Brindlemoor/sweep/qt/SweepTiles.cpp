/*
 * Keeps the tiles and the ticked kinds. Each change is made on a copy and then handed whole to
 * setTiles or setSelection, so listeners don't meet a half-edited list.
 */
#include "sweep/qt/SweepTiles.h"

#include <algorithm>

#include "platform/qt/NotifyOnChange.h"
#include "sweep/SweepTotals.h"

namespace bm {
namespace {

void sortByKind(std::vector<SweepTile>& tiles) {
  // Order follows the Kind enum's values; the stable sort keeps tiles of equal kind in the order
  // they were added.
  std::stable_sort(tiles.begin(), tiles.end(), [](const SweepTile& a, const SweepTile& b) { return a.kind < b.kind; });
}

}  // namespace

void SweepTiles::setTiles(std::vector<SweepTile> tiles) {
  assignNotifying(this, tiles_, std::move(tiles), &SweepTiles::tilesChanged);
}

void SweepTiles::setSelection(KindSet selection) {
  assignNotifying(this, selection_, std::move(selection), &SweepTiles::selectionChanged);
}

// The tile is stored before its tick, so whoever reacts to the selection signal already finds it.
void SweepTiles::add(SweepTile tile, bool tick) {
  const SweepTile::Kind kind = tile.kind;
  std::vector<SweepTile> tiles = tiles_;
  tiles.push_back(std::move(tile));
  sortByKind(tiles);
  setTiles(std::move(tiles));
  if (!tick) return;
  KindSet selection = selection_;
  selection.insert(kind);
  setSelection(std::move(selection));
}

// The selection is left as it is, ticks of removed kinds included.
void SweepTiles::remove(const KindSet& kinds) {
  std::vector<SweepTile> kept = tiles_;
  std::erase_if(kept, [&](const SweepTile& tile) { return kinds.count(tile.kind) > 0; });
  setTiles(std::move(kept));
}

// Passing nullopt just drops the kind's tile.
void SweepTiles::replace(SweepTile::Kind kind, std::optional<SweepTile> tile) {
  std::vector<SweepTile> tiles = tiles_;
  std::erase_if(tiles, [kind](const SweepTile& kept) { return kept.kind == kind; });
  if (tile) tiles.push_back(std::move(*tile));
  sortByKind(tiles);
  setTiles(std::move(tiles));
}

void SweepTiles::toggle(SweepTile::Kind kind) {
  if (!SweepTotals::tileForKind(tiles_, kind)) return;
  if (!SweepTile::isTickable(kind)) return;
  KindSet selection = selection_;
  // erase returns 0 when the kind was not ticked, and only then is it inserted.
  if (!selection.erase(kind)) selection.insert(kind);
  setSelection(std::move(selection));
}

void SweepTiles::applySkipped(const std::set<std::string>& skipped) {
  std::vector<SweepTile> tiles = tiles_;
  for (SweepTile& tile : tiles) tile.applySkipped(skipped);
  // The tiles must be stored first, as the loop below reads tiles_ to drop the ticks of kinds left
  // without bytes.
  setTiles(std::move(tiles));
  KindSet kept;
  for (SweepTile::Kind kind : selection_)
    if (SweepTotals::kindHasBytes(tiles_, kind)) kept.insert(kind);
  setSelection(std::move(kept));
}

}  // namespace bm
