/*
 * Pins the exact English wording that SweepTileWords gives for reclaim groups, tile headings,
 * leftovers matches and name lists. Headings are checked along two paths that must agree: from a
 * live SweepTile, and from the group string its journalGroup() returns. The expected texts are
 * literals, so a change of wording has to be made here too.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "sweep/qt/SweepTileWords.h"

namespace bm {
namespace {

// Each tile's group is named in the job line and the lists as it always was.
TEST(SweepTileWordsTest, NamesEachReclaimGroup) {
  using Group = SweepTile::ReclaimGroup;
  const std::vector<std::pair<Group, QString>> names = {
      {Group::developer, "Developer junk"},
      {Group::appCaches, "App caches"},
      {Group::installers, "Installers already used"},
      {Group::models, "AI models you can re-download"},
      {Group::redownloads, "Downloads apps fetch again"},
      {Group::leftovers, "Leftovers of removed apps"},
      {Group::trash, "Already in your Trash"},
  };
  for (const auto& [group, name] : names) EXPECT_EQ(SweepTileWords::reclaimGroupText(group), name);
}

// A tile's heading, live or as the last Sweep recorded it: models-only
// redownloads are told apart, and an older record's English heading shows
// as it was stored.
TEST(SweepTileWordsTest, NamesEachTileLiveAndRecorded) {
  using Kind = SweepTile::Kind;
  const std::vector<std::tuple<Kind, bool, std::string, QString>> cases = {
      {Kind::developer, false, "developer", "Build products & tool caches"},
      {Kind::appCaches, false, "appCaches", "App caches that rebuild themselves"},
      {Kind::installers, false, "installers", "Installers for apps you already installed"},
      {Kind::redownloads, true, "models", "AI models you can re-download"},
      {Kind::redownloads, false, "redownloads", "Downloads apps fetch again"},
      {Kind::leftovers, false, "leftovers", "Leftovers of removed apps"},
  };
  for (const auto& [kind, modelsOnly, group, title] : cases) {
    SweepTile tile;
    tile.kind = kind;
    // The kind alone does not give the models heading: both redownloads rows share one kind, and
    // only the row with local_llm_models as its sole target, holding 5 in perTarget, is expected
    // to journal as "models".
    if (modelsOnly) {
      tile.targets.push_back(Target{});
      tile.targets.back().id = "local_llm_models";
      tile.perTarget["local_llm_models"] = 5;
    }
    // Ties the two title checks together: the group looked up below is the one this tile really
    // journals. A mismatch ends the whole test, including the checks after the loop.
    ASSERT_EQ(tile.journalGroup(), group);
    EXPECT_EQ(SweepTileWords::title(tile), title) << group;
    EXPECT_EQ(SweepTileWords::recordedTitle(group), title) << group;
  }
  SweepTile trash;
  trash.kind = Kind::trash;
  EXPECT_EQ(SweepTileWords::title(trash), "Already in your Trash");
  // A string that is not a known group key comes back unchanged, whether it is a full heading or a
  // bare word such as "sweep".
  EXPECT_EQ(SweepTileWords::recordedTitle("Build products & tool caches"), "Build products & tool caches");
  EXPECT_EQ(SweepTileWords::recordedTitle("sweep"), "sweep");
}

TEST(SweepTileWordsTest, NamesHowLeftoversWereMatched) {
  using Match = SweepTile::LeftoversMatch;
  EXPECT_EQ(SweepTileWords::leftoversMatchText(Match::byAppId), "matched by app ID, never by name");
  EXPECT_EQ(SweepTileWords::leftoversMatchText(Match::byRecordedName), "matched by a recorded name, never a guess");
  EXPECT_EQ(SweepTileWords::leftoversMatchText(Match::byEither), "matched by app ID or a recorded name, never a guess");
}

TEST(SweepTileWordsTest, ListsNames) {
  EXPECT_EQ(SweepTileWords::nameList({}), "");
  EXPECT_EQ(SweepTileWords::nameList({"Gradle"}), "Gradle");
  EXPECT_EQ(SweepTileWords::nameList({"Gradle", "npm"}), "Gradle and npm");
  // Commas separate all but the last pair, which is joined by "and" with no comma before it.
  EXPECT_EQ(SweepTileWords::nameList({"Gradle", "npm", "Docker"}), "Gradle, npm and Docker");
}

}  // namespace
}  // namespace bm
