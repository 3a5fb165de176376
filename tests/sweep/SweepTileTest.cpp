#include <gtest/gtest.h>

#include <map>

#include "apps/OrphanLeftoverRecords.h"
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

SweepTile withApps(SweepTile tile, std::map<std::string, uint64_t> apps) {
  tile.appBytes = std::move(apps);
  return tile;
}

SweepTile leftovers(std::vector<std::pair<std::string, uint64_t>> groups) {
  SweepTile tile;
  tile.kind = Kind::leftovers;
  for (auto& [id, bytes] : groups) tile.orphans.push_back({id, 1, bytes});
  return tile;
}

// The counts and names the tile's line is worded from at the screen.
TEST(SweepTileTest, DetailRecords) {
  const Target gradle = sweepTarget("gradle", "Gradle");
  const Target npm = sweepTarget("npm", "npm caches");
  const Target yarn = sweepTarget("yarn", "Yarn");
  const Target cargo = sweepTarget("cargo", "Cargo");
  const SweepTile titled = measuredTile(Kind::developer, {{gradle, 5}, {npm, 30}, {yarn, 20}, {cargo, 10}});
  EXPECT_EQ(titled.topTargetTitles(), (std::vector<std::string>{"npm caches", "Yarn", "Cargo"}));
  EXPECT_TRUE(measuredTile(Kind::developer, {{gradle, 0}}).topTargetTitles().empty());

  const Target chrome =
      sweepTarget("chrome", "Chrome", RiskTier::rebuildsInstantly, RiskLevel::safe, {{"chrome", "Chrome", true}});
  SweepTile thumbnails = withApps(measuredTile(Kind::appCaches, {{chrome, 5}}), {{"Chrome", 5}, {"Thumbnails", 3}});
  thumbnails.notApps = {"Thumbnails"};
  const std::pair<SweepTile, int64_t> counts[] = {
      {withApps(measuredTile(Kind::appCaches, {{gradle, 5}}), {{"Chrome", 5}}), 1},
      {withApps(measuredTile(Kind::appCaches, {{gradle, 5}}), {{"Chrome", 0}}), 0},
      {measuredTile(Kind::appCaches, {{chrome, 5}, {npm, 7}, {yarn, 0}}), 1},  // npm and Yarn are no apps
      {thumbnails, 1},
  };
  for (const auto& [tile, count] : counts) EXPECT_EQ(tile.appCount(), count);
  EXPECT_EQ(thumbnails.otherSources(), std::vector<std::string>{"Thumbnails"});
  EXPECT_EQ(thumbnails.topAppNames(3), std::vector<std::string>{"Chrome"});
}

TEST(SweepTileTest, TitlesAndReclaimLabels) {
  const Target gradle = sweepTarget("java_android", "Gradle");
  const Target npm = sweepTarget("npm", "npm");
  const Target llm = sweepTarget("local_llm_models", "Local LLM models", RiskTier::largeRedownload);
  const Target ml = sweepTarget("ml_framework_caches", "ML framework caches", RiskTier::largeRedownload);
  const Target pip = sweepTarget("python_tools", "Python", RiskTier::largeRedownload);

  EXPECT_EQ(measuredTile(Kind::developer, {{gradle, 10}, {npm, 11}}).reclaimGroup(),
            SweepTile::ReclaimGroup::developer);
  SweepTile empty;
  EXPECT_EQ(empty.reclaimGroup(), SweepTile::ReclaimGroup::developer);

  for (auto targets : {std::vector<std::pair<Target, uint64_t>>{{llm, 5}}, {{ml, 5}}, {{llm, 5}, {ml, 5}, {pip, 0}}}) {
    const SweepTile tile = measuredTile(Kind::redownloads, targets);
    EXPECT_TRUE(tile.isModelsOnly());
    EXPECT_EQ(tile.reclaimGroup(), SweepTile::ReclaimGroup::models);
    EXPECT_EQ(tile.journalGroup(), "models");
  }
  const SweepTile mixed = measuredTile(Kind::redownloads, {{llm, 5}, {pip, 1}});
  EXPECT_FALSE(mixed.isModelsOnly());
  EXPECT_EQ(mixed.reclaimGroup(), SweepTile::ReclaimGroup::redownloads);
  EXPECT_EQ(mixed.journalGroup(), "redownloads");
  EXPECT_FALSE(measuredTile(Kind::redownloads, {{llm, 0}}).isModelsOnly());

  using Group = SweepTile::ReclaimGroup;
  const std::vector<std::pair<Kind, Group>> fixed = {
      {Kind::developer, Group::developer}, {Kind::appCaches, Group::appCaches}, {Kind::installers, Group::installers},
      {Kind::leftovers, Group::leftovers}, {Kind::trash, Group::trash},
  };
  for (const auto& [kind, group] : fixed) {
    SweepTile tile;
    tile.kind = kind;
    EXPECT_EQ(tile.reclaimGroup(), group);
  }
  // The journal files each tile's moves under an id, worded where it shows.
  const std::map<Kind, std::string> groups = {{Kind::developer, "developer"},
                                              {Kind::appCaches, "appCaches"},
                                              {Kind::installers, "installers"},
                                              {Kind::leftovers, "leftovers"},
                                              {Kind::trash, ""}};
  for (const auto& [kind, group] : groups) {
    SweepTile tile;
    tile.kind = kind;
    EXPECT_EQ(tile.journalGroup(), group);
  }
}

TEST(SweepTileTest, TopAppNames) {
  SweepTile tile;
  tile.appBytes = {{"b", 5}, {"a", 5}, {"d", 5}, {"c", 5}, {"zero", 0}, {"big", 9}};
  EXPECT_EQ(tile.topAppNames(3), (std::vector<std::string>{"big", "a", "b"}));
  EXPECT_EQ(tile.topAppNames(10).size(), 5u);
}

// Removed apps are counted as the Apps list counts them: every app once,
// whoever else shares its vendor, and a small trace not at all.
TEST(SweepTileTest, RemovedAppsAreCountedAsTheAppsListCountsThem) {
  constexpr uint64_t big = kSmallLeftBehindBytes;
  const SweepTile tile = leftovers({{"com.tiny.One", big},
                                    {"com.tiny.Two", big},
                                    {"COM.TINY.one", 2 * big},  // the same app, found again
                                    {"org.gone.Editor", big - 1},
                                    {"appimage.viewerpro", 3 * big},
                                    {"", big}});
  EXPECT_EQ(tile.removedAppIds(), (std::set<std::string>{"", "appimage.viewerpro", "com.tiny.one", "com.tiny.two"}));
  EXPECT_EQ(tile.distinctAppCount(), 4);
  // The later group stands for its app, as on the Apps list.
  EXPECT_EQ(leftovers({{"org.a", big}, {"ORG.A", big - 1}}).distinctAppCount(), 0);
}

// The leftovers' line says how they were tied to their apps: an app ID, a
// name recorded while a gone AppImage was installed, or some of each.
TEST(SweepTileTest, LeftoversSayHowTheyWereMatched) {
  using Match = SweepTile::LeftoversMatch;
  const std::vector<std::pair<std::vector<bool>, Match>> cases = {
      {{}, Match::byAppId},
      {{false, false}, Match::byAppId},
      {{true}, Match::byRecordedName},
      {{true, true}, Match::byRecordedName},
      {{false, true}, Match::byEither},
  };
  for (const auto& [byName, match] : cases) {
    SweepTile tile;
    tile.kind = Kind::leftovers;
    for (bool named : byName) tile.orphans.push_back({"org.a", 1, 10, named});
    EXPECT_EQ(tile.leftoversMatch(), match) << byName.size();
  }
}

}  // namespace
}  // namespace bm
