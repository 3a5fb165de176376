#include <gtest/gtest.h>
#include <unistd.h>

#include "reviews/DuplicateModel.h"

namespace bm {
namespace {

DuplicateFile copy(std::string path, uint64_t bytes, std::vector<std::string> shared = {}) {
  DuplicateFile file;
  file.path = std::move(path);
  file.physicalBytes = bytes;
  file.sharedWith = std::move(shared);
  return file;
}

TEST(DuplicateModelTest, ExtraCopiesLeaveOutTheKeepAndSharedCopies) {
  DuplicateGroup group{"id", 10, {copy("/h/a", 10), copy("/h/b", 20), copy("/h/c", 30, {"/h/d"})}, "/h/a"};
  ASSERT_EQ(group.extraCopies().size(), 1u);
  EXPECT_EQ(group.extraCopies()[0].path, "/h/b");
  EXPECT_EQ(group.extraBytes(), 20u);
  EXPECT_EQ(group.extraCopies("/elsewhere").size(), 2u);
  EXPECT_EQ(group.fileName(), "a");

  DuplicateReport report;
  EXPECT_EQ(report.extraBytes(), 0u);
  EXPECT_EQ(report.extraCopyCount(), 0);
  report.groups = {group, group};
  EXPECT_EQ(report.extraBytes(), 40u);
  EXPECT_EQ(report.extraCopyCount(), 2);
}

TEST(DuplicateModelTest, SumsSaturate) {
  DuplicateGroup group{"id", 1, {copy("/a", 1), copy("/b", UINT64_MAX - 5), copy("/c", 10)}, "/a"};
  EXPECT_EQ(group.extraBytes(), UINT64_MAX);
  DuplicateReport report;
  report.groups = {group, group};
  EXPECT_EQ(report.extraBytes(), UINT64_MAX);
}

TEST(DuplicateModelTest, AReflinkedCopyFreesOnlyItsPrivateBytes) {
  DuplicateFile partly = copy("/h/b", 100);
  partly.privateBytes = 30;
  DuplicateFile fully = copy("/h/c", 100);
  fully.privateBytes = 0;
  DuplicateGroup group{"id", 100, {copy("/h/a", 100), partly, fully}, "/h/a"};
  EXPECT_FALSE(partly.isShared());
  EXPECT_TRUE(fully.isShared());
  ASSERT_EQ(group.extraCopies().size(), 1u);
  EXPECT_EQ(group.extraBytes(), 30u);
}

TEST(DuplicateModelTest, FileNameIgnoresATrailingSlash) {
  EXPECT_EQ((DuplicateGroup{"id", 1, {copy("/Users/u/Documents/a.mov", 1)}, ""}).fileName(), "a.mov");
  EXPECT_EQ((DuplicateGroup{"id", 1, {copy("/home/u/pkg.d/", 1)}, ""}).fileName(), "pkg.d");
  EXPECT_EQ((DuplicateGroup{}).fileName(), "");
}

TEST(DuplicateModelTest, ScopesWithHomesThatDifferBySlashAreNotEqual) {
  EXPECT_NE((DuplicateScope{"/Users/u", "/Users/u"}), (DuplicateScope{"/Users/u", "/Users/u/"}));
}

using Placement = ReviewScope::Placement;

struct ScopeCase {
  std::string root;
  std::string folder;
  Placement expected;
};

TEST(DuplicateModelTest, ReviewScopeLeavesOutPrivateAndToolFolders) {
  const std::string trashOfOtherMounts = "/Users/u/.Trash-" + std::to_string(::getuid());
  const ScopeCase cases[] = {
      {"/Users/u", "/Users/u/Library/Fonts", Placement::outside},
      {"/Users/u/Library", "/Users/u/Library/Fonts", Placement::inside},
      {"/Users/u", "/Users/u/.config", Placement::outside},
      {"/Users/u", "/Users/u", Placement::inside},
      {"/Users/u", "/Users/u/Documents", Placement::inside},
      {"/Users/u", "/Users/u/Library/Caches/x", Placement::outside},
      {"/Users/u/Library", "/Users/u/Library/Caches/x", Placement::outside},
      {"/Users/u/.local", "/Users/u/.local/share/Trash/files", Placement::outside},
      {"/Users/u/.local", "/Users/u/.local/share/keyrings", Placement::outside},
      {"/Users/u/.local", "/Users/u/.local/share/app", Placement::inside},
      {"/Users/u/Documents", "/Users/u/Documents/.ssh", Placement::inside},
      {"/Users/u", "/Users/u/.ssh", Placement::outside},
      {"/Users/u/.config", "/Users/u/.password-store", Placement::outside},
      {"/Users/u", trashOfOtherMounts, Placement::outside},
      // The home folder written with a trailing "/" is still the whole home
      // folder: Library and hidden folders stay out.
      {"/Users/u/", "/Users/u/Library/Fonts", Placement::outside},
      {"/Users/u/", "/Users/u/.config", Placement::outside},
  };
  for (const ScopeCase& c : cases) {
    const ReviewScope scope = DuplicateScope{c.root, "/Users/u"}.reviewScope();
    EXPECT_EQ(scope.classify(c.folder), c.expected) << c.root << " " << c.folder;
  }
  EXPECT_TRUE((DuplicateScope{"/Users/u/", "/Users/u"}).isWholeHome());
  EXPECT_FALSE((DuplicateScope{"/Users/u/Pictures", "/Users/u"}).isWholeHome());
  EXPECT_EQ((DuplicateScope{"/Users/u/", "/Users/u"}).reviewScope().roots, std::vector<std::string>{"/Users/u"});
}

ReviewCandidate at(std::string path, bool isPackage = false) {
  ReviewCandidate c;
  c.path = std::move(path);
  c.isPackage = isPackage;
  return c;
}

TEST(DuplicateModelTest, CandidatesFromTheHomeWalkKeepOnlyFilesTheScopeTakesIn) {
  ReviewHomeWalk walk;
  walk.home = "/Users/u";
  walk.started = Date::fromSeconds(1000);
  walk.result.candidates = {
      at("/Users/u/Library/Fonts/a.ttf"),        at("/Users/u/.config/b"),        at("/Users/u/c"),
      at("/Users/u/Movies/Cut.fcpbundle", true), at("/Users/u/Library/Caches/d"), at("/Users/u/Documents/e")};
  walk.result.nodeCount = 77;
  walk.result.truncated = true;
  walk.result.warnings = {"w"};
  const DuplicateCandidates made = DuplicateCandidates::fromHomeWalk(walk);
  ASSERT_EQ(made.walk.candidates.size(), 2u);
  EXPECT_EQ(made.walk.candidates[0].path, "/Users/u/c");
  EXPECT_EQ(made.walk.candidates[1].path, "/Users/u/Documents/e");
  EXPECT_EQ(made.scope, (DuplicateScope{"/Users/u", "/Users/u"}));
  EXPECT_EQ(made.walk.nodeCount, 77u);
  EXPECT_TRUE(made.walk.truncated);
  EXPECT_EQ(made.walk.warnings, std::vector<std::string>{"w"});
  EXPECT_EQ(made.started, Date::fromSeconds(1000));
}

}  // namespace
}  // namespace bm
