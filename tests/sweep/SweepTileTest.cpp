#include <gtest/gtest.h>

#include "sweep/SweepTestSupport.h"
#include "sweep/SweepTile.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;
using test::measuredTile;
using test::sweepTarget;

// The names are stored (the skipped tiles, the journal): they stay as they are.
TEST(SweepTileTest, KindsKeepTheirStoredNames) {
  const std::vector<std::string> raw = {"developer", "appCaches", "installers", "redownloads", "leftovers", "trash"};
  for (size_t i = 0; i < SweepTile::allKinds.size(); ++i) {
    const Kind kind = SweepTile::allKinds[i];
    EXPECT_EQ(SweepTile::rawValue(kind), raw[i]);
    EXPECT_EQ(SweepTile::kindFromRawValue(raw[i]), kind);
  }
  EXPECT_EQ(SweepTile::kindFromRawValue("appcaches"), std::nullopt);
}

// A catalogue tile comes back as the least recoverable of its targets holding
// bytes declares; the other kinds by what they are.
TEST(SweepTileTest, ComesBackAsItsTargetsDeclare) {
  Target shaders = sweepTarget("shaders", "Shaders");
  Target logs = sweepTarget("logs", "Logs");
  logs.comesBack = ComesBack::goneForGood;
  Target pip = sweepTarget("pip", "pip", RiskTier::largeRedownload);
  struct Case {
    SweepTile tile;
    ComesBack comesBack;
  };
  auto bare = [](Kind kind) {
    SweepTile tile;
    tile.kind = kind;
    return tile;
  };
  const std::vector<Case> cases = {
      {measuredTile(Kind::appCaches, {{shaders, 10}}), ComesBack::rebuildsHere},
      {measuredTile(Kind::appCaches, {{shaders, 10}, {logs, 0}}), ComesBack::rebuildsHere},
      {measuredTile(Kind::appCaches, {{shaders, 10}, {logs, 5}}), ComesBack::goneForGood},
      {measuredTile(Kind::redownloads, {{pip, 10}}), ComesBack::downloadsAgain},
      {measuredTile(Kind::redownloads, {{shaders, 0}, {pip, 0}}), ComesBack::downloadsAgain},
      {bare(Kind::installers), ComesBack::downloadsAgain},
      {bare(Kind::leftovers), ComesBack::goneForGood},
      {bare(Kind::trash), ComesBack::goneForGood},
  };
  for (const Case& c : cases) EXPECT_EQ(c.tile.comesBack(), c.comesBack) << SweepTile::rawValue(c.tile.kind);
  EXPECT_FALSE(bare(Kind::installers).rebuildsItself());
}

TEST(SweepTileTest, LeavingTargetsOutRecomputesTotalsAppsAndTitles) {
  const Target gradle = sweepTarget("gradle", "Gradle");
  const Target npm = sweepTarget("npm", "npm");
  const Target quiet = sweepTarget("quiet", "Quiet");
  SweepTile tile = measuredTile(Kind::developer, {{gradle, 300}, {npm, 200}, {quiet, 0}},
                                {{"gradle", {{"Studio", 300}}}, {"npm", {{"Studio", 50}, {"Node", 150}}}});
  EXPECT_EQ(tile.bytes, 500u);
  EXPECT_EQ(tile.appBytes, (std::map<std::string, uint64_t>{{"Studio", 350}, {"Node", 150}}));

  tile.applySkipped({"gradle", "quiet", "someone_else"});
  EXPECT_EQ(tile.leftOut, (std::set<std::string>{"gradle", "quiet"}));
  EXPECT_EQ(tile.perTarget, (std::map<std::string, uint64_t>{{"gradle", 0}, {"npm", 200}, {"quiet", 0}}));
  EXPECT_EQ(tile.bytes, 200u);
  EXPECT_EQ(tile.appBytes, (std::map<std::string, uint64_t>{{"Studio", 50}, {"Node", 150}}));
  // A left-out target that measured nothing is left out but not named.
  EXPECT_EQ(tile.skippedTitles, std::vector<std::string>{"Gradle"});
  EXPECT_EQ(tile.movingTargetIds(), std::set<std::string>{"npm"});

  tile.applySkipped({"gradle", "npm"});
  EXPECT_EQ(tile.bytes, 0u);
  EXPECT_TRUE(tile.appBytes.empty());  // apps whose only targets are out disappear
  EXPECT_TRUE(tile.movingTargetIds().empty());

  tile.applySkipped({});
  EXPECT_EQ(tile.bytes, 500u);
  EXPECT_TRUE(tile.leftOut.empty());
  EXPECT_TRUE(tile.skippedTitles.empty());
}

TEST(SweepTileTest, TilesWithoutMeasuredTargetsIgnoreTheSkippedList) {
  SweepTile installers;
  installers.kind = Kind::installers;
  installers.bytes = 4096;
  installers.installers = SweepInstallerPlan{};
  const SweepTile before = installers;
  installers.applySkipped({"anything"});
  EXPECT_EQ(installers, before);
}

}  // namespace
}  // namespace bm
