#include <gtest/gtest.h>

#include <map>

#include "base/ProgressCallback.h"
#include "cleanup/Catalog.h"
#include "cleanup/CatalogMeasure.h"
#include "fs/PathPolicy.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "sweep/SweepCatalog.h"
#include "sweep/SweepTestSupport.h"

namespace bm {
namespace {

using Kind = SweepTile::Kind;
using test::pathSpec;
using test::sweepTarget;

// The tile is the one the row declares, whatever its words say.
TEST(SweepCatalogTest, KindOfTargetIsTheDeclaredShelf) {
  auto declared = [](std::string id, std::string title, std::optional<SweepShelf> shelf) {
    Target t = sweepTarget(std::move(id), std::move(title));
    t.shelf = shelf;
    return t;
  };
  struct Case {
    Target target;
    std::optional<Kind> kind;
  };
  const std::vector<Case> cases = {
      {declared("node_chrome", "Node and Chrome", SweepShelf::developer), Kind::developer},
      {declared("video", "Video thumbnails", SweepShelf::appCaches), Kind::appCaches},
      {declared("go_cache", "Go caches", SweepShelf::redownloads), Kind::redownloads},
      {declared("app_logs", "Application logs", std::nullopt), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sweepKindOfTarget(c.target), c.kind) << c.target.id;
}

// The items a Sweep says it looked at are the entries its kinds' walks read,
// each once: measured kind by kind, as the Sweep measures, they add up to
// what one walk of every kind's folders reads, nested and shared folders
// included.
TEST(SweepCatalogTest, TheKindsLookAtEveryEntryOnce) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  for (const char* file :
       {".cache/thumbnails/normal/a.png", ".cache/thumbnails/large/b.png", ".cache/pip/http/c", ".npm/_cacache/index/d",
        ".cache/huggingface/hub/models--x/blobs/e", ".cache/fontconfig/f",
        ".var/app/org.example.Tool/cache/fontconfig/g", ".cache/mesa_shader_cache/h", ".config/Code/Cache/i",
        ".cargo/registry/cache/j", ".cache/google-chrome/Default/Cache/k", "Documents/l"})
    tree.file(std::string("home/") + file, "x");
  const std::shared_ptr<const PathPolicy> paths = test::pathsOf(home);
  const std::vector<Target> catalog = catalogTargets(DistributionMode::direct);
  ClosureProgressCallback quiet([](const ProgressEvent&) {});
  uint64_t sum = 0;
  for (Kind kind : {Kind::developer, Kind::appCaches, Kind::redownloads})
    sum += measureCatalogTargets(*paths, targetsOfKind(catalog, kind), quiet).itemCount;
  std::vector<Target> every = catalog;
  for (Target& target : every) target.enabled = sweepKindOfTarget(target).has_value();
  const ScanResult whole = measureCatalogTargets(*paths, every, quiet);
  EXPECT_EQ(sum, whole.itemCount);
  EXPECT_GE(whole.itemCount, 11u);  // the eleven cache files at least, never the document
}

// Every built-in row declares its tile and how it comes back, and the two
// agree: the rebuilding tiles hold what rebuilds here, the redownloads tile
// what downloads again, and what is gone for good is in no Sweep.
TEST(SweepCatalogTest, EveryBuiltInRowDeclaresATileThatMatchesHowItComesBack) {
  for (const Target& target : catalogTargets(DistributionMode::direct)) {
    const std::optional<Kind> kind = sweepKindOfTarget(target);
    switch (target.comesBack) {
      case ComesBack::rebuildsHere:
        ASSERT_TRUE(kind) << target.id;
        EXPECT_TRUE(*kind == Kind::developer || *kind == Kind::appCaches) << target.id;
        break;
      case ComesBack::downloadsAgain:
        EXPECT_EQ(kind, Kind::redownloads) << target.id;
        break;
      case ComesBack::goneForGood:
        EXPECT_EQ(kind, std::nullopt) << target.id;
        break;
    }
  }
}

// The desktop's own caches that rebuild on this machine are never called
// downloads, and logs are never said to come back.
TEST(SweepCatalogTest, DesktopCachesRebuildAndLogsAreGoneForGood) {
  const std::map<std::string, ComesBack> expected = {{"system_quicklook", ComesBack::rebuildsHere},
                                                     {"system_icon_caches", ComesBack::rebuildsHere},
                                                     {"system_font_caches", ComesBack::rebuildsHere},
                                                     {"system_search_index", ComesBack::rebuildsHere},
                                                     {"system_shader_caches", ComesBack::rebuildsHere},
                                                     {"creative_caches", ComesBack::rebuildsHere},
                                                     {"app_logs", ComesBack::goneForGood},
                                                     {"python_tools", ComesBack::downloadsAgain},
                                                     {"local_llm_models", ComesBack::downloadsAgain},
                                                     {"browser_caches", ComesBack::rebuildsHere}};
  std::map<std::string, ComesBack> found;
  for (const Target& target : catalogTargets(DistributionMode::direct))
    if (expected.count(target.id)) found[target.id] = target.comesBack;
  EXPECT_EQ(found, expected);
}

TEST(SweepCatalogTest, CatalogTileSplitsBytesByAppAndCountsARepeatedTargetOnce) {
  const Target chat = sweepTarget("chat", "Chat", RiskTier::rebuildsInstantly, RiskLevel::safe,
                                  {{"slack", "Slack", true}, {"zoom", "Zoom", true}, {"slack", "Other", true}},
                                  {pathSpec("a", "slack"), pathSpec("b", "zoom"), pathSpec("c", "missing"),
                                   pathSpec(std::nullopt, "zoom"), pathSpec("zero", "zoom")});
  const Target browser = sweepTarget("browser", "Browser");
  Target dev = sweepTarget("npm", "npm");
  dev.shelf = SweepShelf::developer;
  ScanResult result;
  // One folder reported twice must not count twice.
  result.perTargetBytes = {{"chat", 700}, {"chat", 700}, {"npm", 99}};
  result.perPathBytes = {
      {"chat", "a", 400}, {"chat", "a", 400}, {"chat", "b", 200}, {"chat", "c", 100}, {"chat", "zero", 0}};
  result.itemCount = 12;
  result.warnings = {"Cannot read x"};

  const SweepTile tile = sweepCatalogTile(Kind::appCaches, result, {chat, dev, browser});
  EXPECT_EQ(tile.kind, Kind::appCaches);
  ASSERT_EQ(tile.targets.size(), 2u);
  EXPECT_EQ(tile.targets[0].id, "chat");
  EXPECT_EQ(tile.targets[1].id, "browser");
  EXPECT_EQ(tile.measured, (std::map<std::string, uint64_t>{{"chat", 700}, {"browser", 0}}));
  EXPECT_EQ(tile.appBytesByTarget.at("chat"),
            (std::map<std::string, uint64_t>{{"Slack", 400}, {"Zoom", 200}, {"Chat", 100}}));
  EXPECT_EQ(tile.bytes, 700u);
  EXPECT_EQ(tile.perTarget, (std::map<std::string, uint64_t>{{"chat", 700}, {"browser", 0}}));
  EXPECT_EQ(tile.appBytes, (std::map<std::string, uint64_t>{{"Slack", 400}, {"Zoom", 200}, {"Chat", 100}}));
  // A path of no known app counts under its target's title, which is no app.
  EXPECT_EQ(tile.notApps, std::set<std::string>{"Chat"});
  EXPECT_EQ(tile.appCount(), 2);
  EXPECT_EQ(tile.otherSources(), std::vector<std::string>{"Chat"});
  EXPECT_EQ(tile.itemCount, 12u);
  EXPECT_EQ(tile.warnings, result.warnings);
  EXPECT_EQ(tile.scanResult, result);
  EXPECT_TRUE(tile.leftOut.empty());

  EXPECT_TRUE(sweepCatalogTile(Kind::trash, result, {chat}).targets.empty());
}

TEST(SweepCatalogTest, JoinedMeasurementKeepsTheLargestFigures) {
  ScanResult developer;
  developer.perTargetBytes = {{"shared", 10}, {"dev", 5}};
  developer.perPathBytes = {{"shared", "p", 10}};
  developer.warnings = {"w1"};
  developer.durationMs = 40;
  developer.itemCount = 3;
  ScanResult redownloads;
  redownloads.perTargetBytes = {{"shared", 30}};
  redownloads.perPathBytes = {{"shared", "p", 30}};
  redownloads.warnings = {"w2"};
  redownloads.durationMs = 90;
  redownloads.itemCount = 4;

  EXPECT_EQ(joinCatalogParts({}), std::nullopt);
  EXPECT_EQ(joinCatalogParts({{Kind::trash, developer}}), std::nullopt);
  const auto joined = joinCatalogParts({{Kind::redownloads, redownloads}, {Kind::developer, developer}});
  ASSERT_TRUE(joined);
  EXPECT_EQ(largestBytesPerTarget(*joined), (std::map<std::string, uint64_t>{{"shared", 30}, {"dev", 5}}));
  EXPECT_EQ(joined->totalBytes, 35u);
  EXPECT_EQ(joined->perPathBytes, (std::vector<PathSize>{{"shared", "p", 30}}));
  EXPECT_EQ(joined->warnings, (std::vector<std::string>{"w1", "w2"}));  // in part order
  EXPECT_EQ(joined->durationMs, 90u);
  EXPECT_EQ(joined->itemCount, 7u);
}

TEST(SweepCatalogTest, TargetsForTileEnableOnlyMovingTargetsNotSkippedNow) {
  const Target a = sweepTarget("a", "A");
  const Target b = sweepTarget("b", "B");
  const Target c = sweepTarget("c", "C");
  const Target other = sweepTarget("other", "Other", RiskTier::largeRedownload);
  SweepTile tile = test::measuredTile(Kind::developer, {{a, 5}, {b, 0}, {c, 7}});
  tile.applySkipped({"c"});
  const auto targets = sweepTargetsForTile(tile, {a, other, b, c}, {});
  ASSERT_EQ(targets.size(), 4u);
  EXPECT_EQ((std::vector<bool>{targets[0].enabled, targets[1].enabled, targets[2].enabled, targets[3].enabled}),
            (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(sweepTargetsForTile(tile, {a}, {"a"}).front().enabled);
  EXPECT_EQ(targetsOfKind({a, other}, Kind::redownloads)[1].enabled, true);
  EXPECT_EQ(targetsOfKind({a, other}, Kind::redownloads)[0].enabled, false);
}

}  // namespace
}  // namespace bm
