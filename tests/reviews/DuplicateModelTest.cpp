/*
 * Checks the value types behind the duplicates review using made-up paths, so no file has to
 * exist. Small builders make copies and walk candidates; the tests put them into groups, reports,
 * scopes or a home walk and read back the derived answers. Groups work out which copies are extra
 * and what they free, and reports add the groups up. Scopes decide which folders a review takes
 * in, and the same decision filters a finished home walk into duplicate candidates.
 */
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
  // The keep `/h/a` is out, and `/h/c` is out because it shares its storage with `/h/d` and
  // removing it would free nothing. That leaves `/h/b` and its 20 bytes.
  DuplicateGroup group{"id", 10, {copy("/h/a", 10), copy("/h/b", 20), copy("/h/c", 30, {"/h/d"})}, "/h/a"};
  ASSERT_EQ(group.extraCopies().size(), 1u);
  EXPECT_EQ(group.extraCopies()[0].path, "/h/b");
  EXPECT_EQ(group.extraBytes(), 20u);
  // A keep that is not in the group leaves no copy out, so `/h/a` counts as extra beside `/h/b`;
  // the shared `/h/c` still does not.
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
  // The extra copies hold UINT64_MAX - 5 and 10 bytes. A plain sum would wrap round to 4, so the
  // total has to stop at the maximum.
  DuplicateGroup group{"id", 1, {copy("/a", 1), copy("/b", UINT64_MAX - 5), copy("/c", 10)}, "/a"};
  EXPECT_EQ(group.extraBytes(), UINT64_MAX);
  DuplicateReport report;
  // Both groups are already at the maximum, so the sum over groups has to saturate as well as the
  // sum within one.
  report.groups = {group, group};
  EXPECT_EQ(report.extraBytes(), UINT64_MAX);
}

TEST(DuplicateModelTest, AReflinkedCopyFreesOnlyItsPrivateBytes) {
  DuplicateFile partly = copy("/h/b", 100);
  // Where the private bytes are known they replace the physical size: this copy frees 30 of its
  // 100 bytes. With 0 private bytes the next one counts as shared and drops out of the extra
  // copies.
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
  EXPECT_EQ((DuplicateGroup{"id", 1, {copy("/home/u/Documents/a.mov", 1)}, ""}).fileName(), "a.mov");
  // The trailing slash is dropped before the last component is taken; otherwise a folder path
  // would give an empty name.
  EXPECT_EQ((DuplicateGroup{"id", 1, {copy("/home/u/pkg.d/", 1)}, ""}).fileName(), "pkg.d");
  EXPECT_EQ((DuplicateGroup{}).fileName(), "");
}

TEST(DuplicateModelTest, ScopesWithHomesThatDifferBySlashAreNotEqual) {
  // The homes are compared as written, so two spellings of one folder make different scopes.
  EXPECT_NE((DuplicateScope{"/home/u", "/home/u"}), (DuplicateScope{"/home/u", "/home/u/"}));
}

using Placement = ReviewScope::Placement;

struct ScopeCase {
  std::string root;
  std::string folder;
  Placement expected;
};

TEST(DuplicateModelTest, ReviewScopeLeavesOutPrivateAndToolFolders) {
  // The folder name ends in the user's numeric id, so it is built for whoever runs the test.
  const std::string trashOfOtherMounts = "/home/u/.Trash-" + std::to_string(::getuid());
  // The answer depends on the root as well as the folder. `.local/share/fonts` is inside once
  // `.local` is the root, while hidden folders right below the home are outside when the root is
  // the whole home. Trash and keyrings stay outside even below a picked `.local`, and
  // `.password-store` is outside because it does not lie below the root `.config`.
  const ScopeCase cases[] = {
      {"/home/u", "/home/u/.fonts", Placement::outside},
      {"/home/u/.local", "/home/u/.local/share/fonts", Placement::inside},
      {"/home/u", "/home/u/.config", Placement::outside},
      {"/home/u", "/home/u", Placement::inside},
      {"/home/u", "/home/u/Documents", Placement::inside},
      {"/home/u", "/home/u/.cache", Placement::outside},
      {"/home/u/.local", "/home/u/.local/share/Trash/files", Placement::outside},
      {"/home/u/.local", "/home/u/.local/share/keyrings", Placement::outside},
      {"/home/u/.local", "/home/u/.local/share/app", Placement::inside},
      {"/home/u/Documents", "/home/u/Documents/.ssh", Placement::inside},
      {"/home/u", "/home/u/.ssh", Placement::outside},
      {"/home/u/.config", "/home/u/.password-store", Placement::outside},
      {"/home/u", trashOfOtherMounts, Placement::outside},
      // The home folder written with a trailing "/" is still the whole home
      // folder: hidden folders stay out.
      {"/home/u/", "/home/u/.fonts", Placement::outside},
      {"/home/u/", "/home/u/.config", Placement::outside},
  };
  for (const ScopeCase& c : cases) {
    const ReviewScope scope = DuplicateScope{c.root, "/home/u"}.reviewScope();
    EXPECT_EQ(scope.classify(c.folder), c.expected) << c.root << " " << c.folder;
  }
  EXPECT_TRUE((DuplicateScope{"/home/u/", "/home/u"}).isWholeHome());
  EXPECT_FALSE((DuplicateScope{"/home/u/Pictures", "/home/u"}).isWholeHome());
  EXPECT_EQ((DuplicateScope{"/home/u/", "/home/u"}).reviewScope().roots, std::vector<std::string>{"/home/u"});
}

ReviewCandidate at(std::string path, bool isPackage = false) {
  ReviewCandidate c;
  c.path = std::move(path);
  c.isPackage = isPackage;
  return c;
}

TEST(DuplicateModelTest, CandidatesFromTheHomeWalkKeepOnlyFilesTheScopeTakesIn) {
  ReviewHomeWalk walk;
  walk.home = "/home/u";
  walk.started = Date::fromSeconds(1000);
  // The hidden folders go, and so does the AppDir because it is a package, not a file. The two
  // left keep the order of the walk.
  walk.result.candidates = {at("/home/u/.ssh/a.pub"),
                            at("/home/u/.config/b"),
                            at("/home/u/c"),
                            at("/home/u/Applications/Tool.AppDir", true),
                            at("/home/u/.local/share/keyrings/d"),
                            at("/home/u/Documents/e")};
  walk.result.nodeCount = 77;
  walk.result.truncated = true;
  walk.result.warnings = {"w"};
  const DuplicateCandidates made = DuplicateCandidates::fromHomeWalk(walk, "/home/u/.config");
  ASSERT_EQ(made.walk.candidates.size(), 2u);
  EXPECT_EQ(made.walk.candidates[0].path, "/home/u/c");
  EXPECT_EQ(made.walk.candidates[1].path, "/home/u/Documents/e");
  EXPECT_EQ(made.scope, (DuplicateScope{"/home/u", "/home/u", "/home/u/.config"}));
  // The count, the truncation and the warnings describe the whole walk, so filtering does not
  // lower 77 to the 2 candidates kept.
  EXPECT_EQ(made.walk.nodeCount, 77u);
  EXPECT_TRUE(made.walk.truncated);
  EXPECT_EQ(made.walk.warnings, std::vector<std::string>{"w"});
  EXPECT_EQ(made.started, Date::fromSeconds(1000));
}

}  // namespace
}  // namespace bm
