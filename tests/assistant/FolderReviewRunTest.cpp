#include <gtest/gtest.h>

#include "ReviewTrees.h"
#include "assistant/FolderReviewRun.h"
#include "base/CleanerError.h"
#include "platform/Home.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::kGiB;
using test::reviewFile;
using test::reviewFolder;
using test::TempTree;

// Gives the message of the CleanerError, or "no error" when the walk succeeds. Other exceptions
// pass through and fail the test.
std::string failureOf(const std::string& path, std::chrono::system_clock::time_point deadline,
                      std::stop_token stop = {}) {
  try {
    collectReviewTree(*test::processPaths(), path, deadline, stop);
  } catch (const CleanerError& error) {
    return error.message();
  }
  return "no error";
}

auto later() {
  return std::chrono::system_clock::now() + std::chrono::seconds(60);
}

TEST(FolderReviewRunTest, MeasuresARealFolder) {
  TempTree tree;
  tree.sizedFile("Projects/a.bin", 64 * 1024);
  tree.sizedFile("Projects/sub/b.bin", 32 * 1024);
  const InventoryNode measured = collectReviewTree(*test::processPaths(), tree.path("Projects") + "/", later());
  EXPECT_EQ(measured.path, tree.path("Projects")) << "normalised";
  EXPECT_TRUE(measured.isDirectory);
  EXPECT_TRUE(measured.isComplete);
  EXPECT_EQ(measured.fileCount, 2u);
  // A lower bound only, since the file system may allocate more than the 96 KiB written.
  EXPECT_GE(measured.physicalBytes, 96u * 1024);

  // The deadline has passed by the time the walk starts.
  const InventoryNode cut =
      collectReviewTree(*test::processPaths(), tree.path("Projects"), std::chrono::system_clock::now());
  EXPECT_FALSE(cut.isComplete) << "a walk past its deadline is incomplete, not an error";
}

TEST(FolderReviewRunTest, RefusesWhatIsNoRealFolder) {
  TempTree tree;
  tree.dir("real");
  tree.file("file.txt", "x");
  const std::string link = tree.symlink(tree.path("real"), "link");
  std::stop_source stopped;
  stopped.request_stop();
  // The test doesn't create this folder, so the refusal must name the protected place whether or
  // not it exists.
  const std::string documents = HomePaths::ofProcess().home + "/Documents/Taxes";
  EXPECT_EQ(failureOf(link, later()), "Expected a non-symlink directory: " + link);
  EXPECT_EQ(failureOf(tree.path("file.txt"), later()), "Expected a non-symlink directory: " + tree.path("file.txt"));
  EXPECT_EQ(failureOf(tree.path("missing"), later()), "Expected a non-symlink directory: " + tree.path("missing"));
  EXPECT_EQ(failureOf(documents, later()), "Protected location: " + documents);
  EXPECT_EQ(failureOf(tree.path("real"), later(), stopped.get_token()), "Operation cancelled");
  // Only the refusal is required here; the wording is left open.
  EXPECT_NE(failureOf("relative/path", later()), "no error");
}

TEST(FolderReviewRunTest, CountsSparseFiles) {
  // Only vm.img counts: 64 GiB long with 10 GiB on disk. small.img is one byte short of 1 GiB, and
  // full.bin is given no separate length. The expected values are the count, the apparent bytes
  // and the disk bytes.
  const InventoryNode tree =
      reviewFolder("/r", {reviewFile("/r/vm.img", 10 * kGiB, 1, 64 * kGiB), reviewFile("/r/full.bin", 2 * kGiB),
                          reviewFolder("/r/d", {reviewFile("/r/d/small.img", 1024, 1, kGiB - 1)})});
  EXPECT_EQ(countSparseFiles(tree), (SparseFiles{1, 68'719'476'736, 10'737'418'240}));
  // A plain 64-bit sum of the two lengths would wrap round to UINT64_MAX - 1.
  const InventoryNode huge =
      reviewFolder("/r", {reviewFile("/r/a", 1, 1, UINT64_MAX), reviewFile("/r/b", 1, 1, UINT64_MAX)});
  EXPECT_EQ(countSparseFiles(huge).apparentBytes, UINT64_MAX) << "sums stay at the largest value";
}

TEST(FolderReviewRunTest, OneMoveAsksForEachPathOnceAndOnlyTheOutermost) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> expected;
  };
  // A parent removes its descendants whether it comes before or after them, and /a/bc stays
  // because it only shares leading text with /a/b.
  const Case cases[] = {
      {{"/a/x", "/a/y", "/a/x"}, {"/a/x", "/a/y"}},
      {{"/a/b/c", "/a/b", "/a/bc"}, {"/a/b", "/a/bc"}},
      {{"/a/b", "/a/b/c/d", "/z"}, {"/a/b", "/z"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(outermostPaths(c.paths), c.expected);
}

TEST(FolderReviewRunTest, TheAnswerIsCheckedAgainstTheCatalogueAndTheVault) {
  const std::string R = "/r/Projects";
  const InventoryNode tree = reviewFolder(R, {reviewFolder(R + "/build", {reviewFile(R + "/build/x.o", kGiB, 1'000)}),
                                              reviewFolder(R + "/cache", {reviewFile(R + "/cache/y", kGiB, 1'000)}),
                                              reviewFile(R + "/old.iso", 2 * kGiB, 1'000)});
  const PreparedFolderReview review =
      prepareFolderReview(R, tree, *test::pathsOf("/home/x"), Date::fromSeconds(1'700'000'000));
  ASSERT_FALSE(review.entries.empty());
  EXPECT_NE(review.sentFacts.find("\n  \"complete\": true"), std::string::npos);
  // Ids depend on the order of the list, so the answer below looks them up by path.
  std::map<std::string, std::string> idOf;
  for (const auto& entry : review.entries) idOf[entry.relativePath] = entry.id;

  CatalogIndex catalogue;
  // The catalogue already covers the cache folder, so a suggestion for it must be left out.
  catalogue.entries.push_back(
      {R + "/cache", "some_cache", "Caches", RiskLevel::safe, ComesBack::rebuildsHere, "", {}, ""});
  std::vector<std::string> planned;
  // Records the paths it was asked for, allows each at 5 bytes and refuses the .iso. The 5 can't
  // be mistaken for a measured size, so it shows whose figure ends up in the result.
  SuggestionPlanner planner = [&](const std::vector<std::string>& paths) {
    planned = paths;
    VaultPlan plan;
    for (const std::string& path : paths) {
      VaultPlanItem item;
      item.requestedPath = path;
      item.physicalBytes = 5;
      if (path.ends_with(".iso")) item.denied = RefusalKind::gitWorkingTree;
      plan.items.push_back(item);
    }
    return plan;
  };
  FolderReviewAnswer answer;
  // at() throws for a path that got no entry, where [] would quietly insert an empty id.
  for (const char* path : {"build", "cache", "old.iso"})
    answer.suggestions.push_back({idOf.at(path), path, "old", "", "low"});
  // This file lies inside the suggested build folder; keeping it doesn't remove that suggestion.
  answer.keep.push_back({idOf.at("build/x.o"), "used"});
  const VerifiedAnswer checked = checkFolderReviewAnswer(review, answer, catalogue, planner, *test::pathsOf("/home/x"),
                                                         Date::fromSeconds(1'700'000'000));
  // The vault is asked in order of size, 2 GiB before 1 GiB. Afterwards build comes first, because
  // the refused .iso moves behind what can be moved.
  EXPECT_EQ(planned, (std::vector<std::string>{R + "/old.iso", R + "/build"}))
      << "the catalogue's folder never reaches the vault";
  ASSERT_EQ(checked.suggestions.size(), 2u);
  EXPECT_EQ(checked.suggestions[0].relativePath, "build");
  EXPECT_EQ(checked.suggestions[0].bytes, 5u);
  EXPECT_EQ(checked.suggestions[1].blocked, RefusalKind::gitWorkingTree);
  EXPECT_EQ(checked.kept, (std::vector<KeptEntry>{{"build/x.o", "used", kGiB}}));
  // The catalogue's folder is left out and said to be; the blocked one stays.
  EXPECT_EQ(checked.leftOut, 1);
  // Suggestions dropped earlier add to the count: 2 + 1 for the cache folder = 3.
  answer.droppedSuggestions = 2;
  EXPECT_EQ(checkFolderReviewAnswer(review, answer, catalogue, planner, *test::pathsOf("/home/x"),
                                    Date::fromSeconds(1'700'000'000))
                .leftOut,
            3);
}

}  // namespace
}  // namespace bm
