/*
 * Checks the totals, item counts and records worked out from a list of tiles, with no model or
 * worker involved. Most checks start from one hand-made list whose tiles hold different byte
 * counts, so a wrong sum points to the tile that was let in or left out. The progress checks take
 * plain maps and sets of kinds instead.
 */
#include <gtest/gtest.h>

#include "sweep/SweepTestSupport.h"
#include "sweep/SweepTotals.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;
using test::measuredTile;
using test::sweepTarget;
namespace T = SweepTotals;

SweepTile plainTile(Kind kind, uint64_t bytes) {
  SweepTile tile;
  tile.kind = kind;
  tile.bytes = bytes;
  return tile;
}

std::vector<SweepTile> sampleTiles() {
  SweepTile installers = plainTile(Kind::installers, 40);
  installers.installers = test::installerPlan({"a.dmg", "b.pkg"});
  SweepTile developer = measuredTile(
      Kind::developer, {{sweepTarget("a", "A"), 10}, {sweepTarget("b", "B"), 0}, {sweepTarget("c", "C"), 5}});
  // The items a reclaim of each target makes, as planned after measuring.
  developer.plannedItems = {{"a", 4}, {"c", 3}};
  // Leaving c out takes its 5 bytes and 3 planned items away: the tile goes from 15 bytes to 10,
  // and from 7 items to 4.
  developer.applySkipped({"c"});
  return {developer,
          plainTile(Kind::appCaches, 0),
          installers,
          plainTile(Kind::redownloads, 7),
          plainTile(Kind::leftovers, 3),
          plainTile(Kind::trash, 100)};
}

TEST(SweepTotalsTest, SelectionTotalsNeverTakeLeftoversOrTheTrash) {
  const auto tiles = sampleTiles();
  const T::KindSet all{Kind::developer,   Kind::appCaches, Kind::installers,
                       Kind::redownloads, Kind::leftovers, Kind::trash};
  const auto selected = T::selectedTiles(tiles, all);
  // All six kinds are ticked, yet only four tiles come back. The appCaches tile stays in with 0
  // bytes, so being selected doesn't depend on holding any.
  ASSERT_EQ(selected.size(), 4u);
  EXPECT_EQ(selected.back().kind, Kind::redownloads);
  EXPECT_EQ(T::selectedBytes(tiles, all), 10u + 0 + 40 + 7);
  // Installer items, then the planned items of targets holding bytes (a
  // left-out one counts 0).
  EXPECT_EQ(T::itemsToMove(tiles, {Kind::developer, Kind::installers}), 4 + 2);
  // Ready is 10 + 0 + 40 from developer, appCaches and installers; review is 7 + 3 from
  // redownloads and leftovers. The Trash's 100 is in neither.
  EXPECT_EQ(T::readyBytes(tiles), 50u);
  EXPECT_EQ(T::reviewBytes(tiles), 10u);
  EXPECT_TRUE(T::hasSweepableBytes(tiles));
  EXPECT_FALSE(T::hasSweepableBytes({plainTile(Kind::leftovers, 3), plainTile(Kind::trash, 100)}));
  EXPECT_FALSE(T::kindHasBytes(tiles, Kind::appCaches));  // a tile with 0 bytes
  EXPECT_TRUE(T::kindHasBytes(tiles, Kind::trash));
  EXPECT_EQ(T::tileForKind({}, Kind::trash), nullptr);
}

// The items are told only once every ticked tile that moves something has
// been planned; a tile that moves nothing, or the installers, need no plan.
TEST(SweepTotalsTest, TheItemsToMoveWaitForEveryTickedTilesPlan) {
  std::vector<SweepTile> tiles = sampleTiles();
  SweepTile redownloads = measuredTile(Kind::redownloads, {{sweepTarget("m", "M"), 7}});
  tiles[3] = redownloads;
  const T::KindSet ticked{Kind::developer, Kind::installers, Kind::redownloads};
  // One ticked tile without a plan makes the whole answer unknown, rather than giving the 4 + 2
  // already known as if it were complete.
  EXPECT_EQ(T::itemsToMove(tiles, ticked), std::nullopt);
  EXPECT_TRUE(tiles[3].awaitsItemCount());
  tiles[3].plannedItems = std::map<std::string, uint64_t>{{"m", 9}};
  EXPECT_FALSE(tiles[3].awaitsItemCount());
  EXPECT_EQ(T::itemsToMove(tiles, ticked), 4 + 2 + 9);

  // Nothing of the tile moves: nothing to wait for.
  tiles[0].plannedItems.reset();
  // Only b is left, with 0 bytes, so the tile adds no items although awaitsItemCount() still
  // holds: 2 installers + 9 redownloads = 11.
  tiles[0].applySkipped({"a", "c"});
  EXPECT_TRUE(tiles[0].awaitsItemCount());
  EXPECT_EQ(T::itemsToMove(tiles, ticked), 2 + 9);
  EXPECT_FALSE(plainTile(Kind::installers, 40).awaitsItemCount());
}

TEST(SweepTotalsTest, StillMeasuringOnlyWhileResultsShow) {
  // Redownloads at 0 counts as still measuring just as the Trash at 0.2 does, while kinds absent
  // from this map, such as leftovers, aren't reported.
  const std::map<Kind, double> fractions{{Kind::developer, 1}, {Kind::trash, 0.2}, {Kind::redownloads, 0}};
  const T::KindSet finished{Kind::developer};
  EXPECT_TRUE(T::stillMeasuringKinds(SweepStage::sweeping, fractions, finished).empty());
  EXPECT_EQ(T::stillMeasuringKinds(SweepStage::results, fractions, finished),
            (std::vector<Kind>{Kind::redownloads, Kind::trash}));
  EXPECT_EQ(T::stillMeasuringKinds(SweepStage::reclaiming, fractions, finished).size(), 2u);
  EXPECT_TRUE(T::stillMeasuringKinds(SweepStage::done, fractions, finished).empty());

  // Nullopt means not finished, even when bytes are already known; a finished kind with no entry
  // reads as 0.
  EXPECT_EQ(T::finishedBytes(Kind::trash, finished, {{Kind::trash, 9}}), std::nullopt);
  EXPECT_EQ(T::finishedBytes(Kind::developer, finished, {}), 0u);
  EXPECT_EQ(T::finishedBytes(Kind::developer, finished, {{Kind::developer, 9}}), 9u);
}

TEST(SweepTotalsTest, RecordLeavesOutTheTrashAndEmptyTiles) {
  const auto tiles = sampleTiles();
  // With no sweep time given, the record takes its date from the last argument, here 500; the
  // check at the end passes 9 and gets 9.
  const SweepRecord record = T::makeRecord(tiles, std::nullopt, 2.5, 77, Date::fromSeconds(500));
  EXPECT_EQ(record.date, Date::fromSeconds(500));
  EXPECT_EQ(record.duration, 2.5);
  EXPECT_EQ(record.itemsSeen, 77u);
  ASSERT_EQ(record.tiles.size(), 4u);
  EXPECT_EQ(record.tiles[0], (SweepRecord::Tile{"developer", "developer", 10, true}));
  // What could come back is what the results said can: installers count too.
  EXPECT_EQ(record.tiles[1], (SweepRecord::Tile{"installers", "installers", 40, true}));
  EXPECT_EQ(record.tiles[2], (SweepRecord::Tile{"redownloads", "redownloads", 7, false}));
  EXPECT_EQ(record.tiles[3], (SweepRecord::Tile{"leftovers", "leftovers", 3, false}));
  EXPECT_EQ(record.comingBackBytes(), T::readyBytes(tiles));
  EXPECT_EQ(T::makeRecord(tiles, Date::fromSeconds(9), std::nullopt, 0, Date::fromSeconds(500)).date,
            Date::fromSeconds(9));
}

}  // namespace
}  // namespace bm
