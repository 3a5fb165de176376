#include <gtest/gtest.h>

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

}  // namespace
}  // namespace bm
