/*
 * Builds folder trees by hand, runs the walk that picks folders for an automatic review over them,
 * and compares the paths it returns, order included. Most tests go through collect(), which fixes
 * the threshold, the depth limit and the path policy, so a case differs only in its tree and, at
 * times, its catalogue index. In these trees the number given to spaceFolder is what the folder
 * holds beside its listed children: 4 GiB with a 36 GiB child makes 40 GiB. The last test takes
 * the sorted list from automaticReviewFolders instead.
 */
#include <gtest/gtest.h>

#include "ReviewTrees.h"
#include "assistant/ReviewableFolders.h"
#include "support/FixturePaths.h"

namespace bm {
namespace {

using test::kGiB;
using test::spaceFile;
using test::spaceFolder;

const std::string H = "/home/ana";
// The static keeps the policy alive for the whole run, so the returned reference stays valid and
// the fixture paths are built once.
const PathPolicy& homePolicy() {
  static const auto policy = test::pathsOf(H);
  return *policy;
}

std::vector<std::string> collect(const SpaceNode& root, const CatalogIndex& index = {}) {
  std::vector<SpaceNode> found;
  collectReviewableFolders(root, 0, kAutomaticReviewThreshold, homePolicy(), kAutomaticReviewDepthLimit, found, index);
  std::vector<std::string> paths;
  for (const SpaceNode& node : found) {
    // Checked for each folder found, so every test that uses collect() also proves that results
    // carry no subtree.
    EXPECT_TRUE(node.children.empty()) << "listed without children";
    paths.push_back(node.path);
  }
  return paths;
}

using Paths = std::vector<std::string>;

TEST(ReviewableFoldersTest, WhatMayNeverBeReviewed) {
  for (const char* name : {"/Videos", "/Pictures", "/.Trash", "/Documents", "/.ssh"}) {
    // The home holds 41 GiB here, yet an empty list is expected: a refused child must not make the
    // home itself a candidate.
    SpaceNode home = spaceFolder(H, kGiB, {spaceFolder(H + name, 40 * kGiB)});
    EXPECT_EQ(collect(home), Paths{}) << name;
  }
  // The Trash is 40 of the 41 GiB in Projects, about 98 %. An ordinary child of that share would
  // be listed in place of its parent; this one may not be, so Projects stays.
  SpaceNode deep =
      spaceFolder(H, 0, {spaceFolder(H + "/Projects", kGiB, {spaceFolder(H + "/Projects/.Trash", 40 * kGiB)})});
  EXPECT_EQ(collect(deep), Paths{H + "/Projects"}) << "a Trash folder is never a candidate";
  SpaceNode file = spaceFolder(H, 0, {spaceFile(H + "/disk.img", 60 * kGiB)});
  EXPECT_EQ(collect(file), Paths{}) << "files never qualify";
}

// Where apps keep their own data and every Trash stay out, whole: beside
// ~/Projects only ~/Projects is listed.
TEST(ReviewableFoldersTest, AppDataAndTrashFoldersAreNeitherListedNorEntered) {
  const std::string P = H + "/Projects";
  // A chain of folders, the last one 40 GiB, each holding the next.
  auto chain = [](const std::string& top, std::initializer_list<const char*> below) {
    // Each entry is a full path made from the one before: "snap" and {"steam"} give
    // /home/ana/snap, then /home/ana/snap/steam.
    std::vector<std::string> paths = {H + "/" + top};
    for (const char* name : below) paths.push_back(paths.back() + "/" + name);
    SpaceNode node = spaceFolder(paths.back(), 40 * kGiB);
    // Wraps from the inside out. With three paths i takes the values 1 and 0, because the test
    // lowers it before the body runs; the last path is already the innermost node.
    for (size_t i = paths.size() - 1; i-- > 0;) node = spaceFolder(paths[i], 0, {node});
    return node;
  };
  struct Case {
    const char* name;
    SpaceNode big;
  };
  const Case cases[] = {
      {"the home Trash", chain(".local", {"share", "Trash", "files"})},
      {"a per-device Trash", chain(".Trash-1000", {"files"})},
      {"a Flatpak's own folder", chain(".var", {"app", "com.valvesoftware.Steam"})},
      {"an app's settings", chain(".config", {"Code"})},
      {"an app's data", chain(".local", {"share", "Steam"})},
      {"an app's state", chain(".local", {"state", "wireplumber"})},
      {"a cache the catalogue does not know", chain(".cache", {"tracker-extract"})},
      {"a snap's own folder", chain("snap", {"steam"})},
  };
  for (const Case& c : cases) {
    // Projects is as big as the chain, so the walk has something to list and an empty result
    // cannot pass for a correct one.
    SpaceNode home = spaceFolder(H, 0, {spaceFolder(P, 40 * kGiB), c.big});
    EXPECT_EQ(collect(home), Paths{P}) << c.name;
  }

  // Where XDG moves the data folder, its app data and its Trash stay out there.
  HomePaths moved = HomePaths::forFixture(H);
  // The three fields have to agree: the Trash lies inside the moved data folder, and xdg maps the
  // usual .local/share to the same place.
  moved.dataHome = H + "/data";
  moved.xdg = {{".local/share", moved.dataHome}};
  moved.trash = moved.dataHome + "/Trash";
  const PathPolicy policy(moved, {});
  for (const char* name : {"/data/Steam", "/data/Trash"}) {
    SpaceNode home =
        spaceFolder(H, 0, {spaceFolder(P, 40 * kGiB), spaceFolder(H + "/data", 0, {spaceFolder(H + name, 40 * kGiB)})});
    std::vector<SpaceNode> found;
    collectReviewableFolders(home, 0, kAutomaticReviewThreshold, policy, kAutomaticReviewDepthLimit, found, {});
    // Stops the test before front() is called on an empty vector.
    ASSERT_EQ(found.size(), 1u) << name;
    EXPECT_EQ(found.front().path, P) << name;
  }
}

TEST(ReviewableFoldersTest, AFolderTheCatalogueKnowsIsNeitherListedNorEntered) {
  CatalogIndex index;
  index.entries.push_back(
      {H + "/.cache", "user_caches", "Caches", RiskLevel::safe, ComesBack::rebuildsHere, "", {}, ""});
  // The known folder holds 50 GiB and its pip child 20 GiB, so both are larger than Projects and
  // only the index entry's path is given, not the child's.
  SpaceNode home = spaceFolder(H, 0,
                               {spaceFolder(H + "/.cache", 30 * kGiB, {spaceFolder(H + "/.cache/pip", 20 * kGiB)}),
                                spaceFolder(H + "/Projects", 10 * kGiB)});
  EXPECT_EQ(collect(home, index), Paths{H + "/Projects"});
}

TEST(ReviewableFoldersTest, WhereTheWalkStopsAndDescends) {
  struct Case {
    const char* name;
    SpaceNode root;
    Paths expected;
  };
  const std::string P = H + "/Projects";
  // Shares are taken of the folder's total: 30 of 10 + 30 GiB is 75 %, so the folder stays; 36 of
  // 4 + 36 GiB is 90 %, so the child replaces it. At depth 2 the split turns on what the children
  // leave over, 4 GiB against 6 GiB. In the last case d is at depth 4 and ends the walk, although
  // e holds all of its 10 GiB.
  const Case cases[] = {
      {"one big child at depth 0 is entered; without big children it is listed",
       spaceFolder(H, kGiB, {spaceFolder(P, 40 * kGiB)}),
       {P}},
      {"depth 1, one child under 85 %: the folder itself",
       spaceFolder(H, 0, {spaceFolder(P, 10 * kGiB, {spaceFolder(P + "/a", 30 * kGiB)})}),
       {P}},
      {"depth 1, one child of 90 %: the child",
       spaceFolder(H, 0, {spaceFolder(P, 4 * kGiB, {spaceFolder(P + "/a", 36 * kGiB)})}),
       {P + "/a"}},
      {"depth 1, two children: both, whatever they leave",
       spaceFolder(H, 0,
                   {spaceFolder(P, 5 * kGiB, {spaceFolder(P + "/a", 20 * kGiB), spaceFolder(P + "/b", 15 * kGiB)})}),
       {P + "/a", P + "/b"}},
      {"depth 2, two children leaving 4 kGiB: the children",
       spaceFolder(H, 0,
                   {spaceFolder(P, 0,
                                {spaceFolder(P + "/x", 4 * kGiB,
                                             {spaceFolder(P + "/x/a", 8 * kGiB), spaceFolder(P + "/x/b", 8 * kGiB)}),
                                 spaceFolder(P + "/y", 6 * kGiB)})}),
       {P + "/x/a", P + "/x/b", P + "/y"}},
      {"depth 2, two children leaving 6 kGiB: the folder",
       spaceFolder(H, 0,
                   {spaceFolder(P, 0,
                                {spaceFolder(P + "/x", 6 * kGiB,
                                             {spaceFolder(P + "/x/a", 8 * kGiB), spaceFolder(P + "/x/b", 6 * kGiB)}),
                                 spaceFolder(P + "/y", 6 * kGiB)})}),
       {P + "/x", P + "/y"}},
      {"depth 4 is always listed",
       spaceFolder(
           H, 0,
           {spaceFolder(H + "/a", 0,
                        {spaceFolder(H + "/a/b", 0,
                                     {spaceFolder(H + "/a/b/c", 0,
                                                  {spaceFolder(H + "/a/b/c/d", 0,
                                                               {spaceFolder(H + "/a/b/c/d/e", 10 * kGiB)})})})})}),
       {H + "/a/b/c/d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(collect(c.root), c.expected) << c.name;
}

TEST(ReviewableFoldersTest, TheAutomaticListIsLargestFirst) {
  // Sizes of 6, 9 and 7 GiB are neither rising nor falling, so tree order and path order both
  // differ from the expected b, c, a.
  SpaceNode home = spaceFolder(
      H, 0, {spaceFolder(H + "/a", 6 * kGiB), spaceFolder(H + "/b", 9 * kGiB), spaceFolder(H + "/c", 7 * kGiB)});
  Paths paths;
  for (const SpaceNode& node : automaticReviewFolders(home, homePolicy(), {})) paths.push_back(node.path);
  EXPECT_EQ(paths, (Paths{H + "/b", H + "/c", H + "/a"}));
}

}  // namespace
}  // namespace bm
