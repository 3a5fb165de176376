/*
 * Checks how a path template and an optional glob pattern become a list of existing absolute
 * paths. The fixture's resolve fills a PathSpec and calls CoreFileSystem::resolveRoots, which
 * returns the roots and reports refusals through the shared warnings. Missing paths, links and
 * protected entries disappear without a word, while malformed, out-of-scope, too deep or
 * unreadable paths give a warning. Cancellation is neither of these: it is thrown.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "fs/PathPolicy.h"
#include "support/ProcessHelpers.h"
#include "support/Stops.h"

namespace bm {
namespace {

using test::thrownBy;
using Paths = std::vector<std::string>;

class RootResolutionTest : public test::HomeFixture {
 protected:
  // The empty third argument is a stop token that can never be stopped; the cancellation tests
  // call CoreFileSystem directly to pass another.
  Paths resolve(const std::string& templatePath, std::optional<std::string> pattern = std::nullopt) {
    PathSpec spec;
    spec.templatePath = templatePath;
    spec.pattern = std::move(pattern);
    return CoreFileSystem::resolveRoots(policy(), spec, {}, warnings);
  }
  // Shared by the resolve calls of a test, so it is cleared before the next refusal is compared
  // exactly.
  Paths warnings;
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(RootResolutionTest, TemplatesWithoutPattern) {
  EXPECT_EQ(resolve("~"), Paths{home});
  // A path that does not exist yet is no error: the result is empty and no warning is left.
  EXPECT_EQ(resolve("~/Projects/build"), Paths{});
  tree.dir("home/Projects/build");
  EXPECT_EQ(resolve("~/Projects/build"), Paths{home + "/Projects/build"});
  EXPECT_EQ(resolve(home + "/Projects//build/"), Paths{home + "/Projects/build"});
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RootResolutionTest, AStarMatchesEveryVisibleEntryButLinksAndProtectedOnes) {
  tree.dir("home/Projects/build/b.folder");
  tree.file("home/Projects/build/a.file");
  tree.file("home/Projects/build/.x");
  tree.file("home/Projects/build/Backups");  // a sensitive name
  tree.symlink(home + "/Projects/build/b.folder", "home/Projects/build/c.link");
  // Files and folders both match, and the result is in name order although b.folder was created
  // first. The hidden .x, the sensitive Backups and the link are left out without a warning.
  EXPECT_EQ(resolve("~/Projects/build", "*"),
            (Paths{home + "/Projects/build/a.file", home + "/Projects/build/b.folder"}));
  EXPECT_EQ(resolve("~", "*"), (Paths{home + "/Projects"}));
  tree.dir("home/Documents");
  EXPECT_EQ(resolve("~", "*"), (Paths{home + "/Projects"}));
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

// Given the path policy of another home folder, "~" is that home, its
// protected entries are left out, and the process's home is out of scope.
TEST_F(RootResolutionTest, RootsResolveInTheHomeOfTheirPolicy) {
  const std::string other = tree.dir("other");
  tree.dir("other/Projects/build/app");
  tree.dir("other/Documents");
  tree.dir("other/.password-store");
  tree.dir("home/Projects/build/mine");
  // Hides the fixture's policy() inside this test. The lambda repeats the body of resolve because
  // resolve would use the fixture's policy.
  const PathPolicy policy(HomePaths{other, other + "/.local/share/Trash"});
  auto resolveThere = [&](const std::string& templatePath, std::optional<std::string> pattern) {
    PathSpec spec;
    spec.templatePath = templatePath;
    spec.pattern = std::move(pattern);
    return CoreFileSystem::resolveRoots(policy, spec, {}, warnings);
  };
  EXPECT_EQ(resolveThere("~/Projects/build", "*"), Paths{other + "/Projects/build/app"});
  EXPECT_EQ(resolveThere("~", "*"), Paths{other + "/Projects"});
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(resolveThere(home + "/Projects/build", "*"), Paths{});
  EXPECT_EQ(warnings, Paths{"Skipped path outside the user home and owned mock roots: " + home + "/Projects/build/*"});
}

TEST_F(RootResolutionTest, AGlobLevelInTheMiddle) {
  tree.dir("home/C/one/Cache");
  tree.file("home/C/two/Cache");
  tree.dir("home/C/three");
  tree.file("home/C/plain");
  tree.symlink(home + "/C/one", "home/C/zlink");
  // The last component may be a folder, as in one, or a file, as in two. three has no Cache, plain
  // cannot be entered, and following zlink would have listed one/Cache a second time.
  EXPECT_EQ(resolve("~/C", "*/Cache"), (Paths{home + "/C/one/Cache", home + "/C/two/Cache"}));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RootResolutionTest, AnEscapedStarIsLiteral) {
  tree.file("home/C/*");
  tree.file("home/C/other");
  EXPECT_EQ(resolve("~/C", "\\*"), Paths{home + "/C/*"});
  // Gives the text of a component that needs no matching, with escapes removed. A backslash with
  // nothing after it or a live wildcard gives nullopt, whereas an empty component is a valid empty
  // literal.
  EXPECT_EQ(literalGlobComponent("a\\*b"), "a*b");
  EXPECT_EQ(literalGlobComponent("a\\"), std::nullopt);
  EXPECT_EQ(literalGlobComponent("[ab]"), std::nullopt);
  EXPECT_EQ(literalGlobComponent(""), "");
}

TEST_F(RootResolutionTest, RefusedPatterns) {
  // The explicit length keeps the NUL byte in the last pattern; without it the string would end
  // after "a" and be a valid pattern.
  for (std::string pattern : {std::string("../x"), std::string("/abs"), std::string("a/./b"), std::string("a\0b", 3)}) {
    warnings.clear();
    EXPECT_EQ(resolve("~", pattern), Paths{});
    EXPECT_EQ(warnings, Paths{"Rejected invalid relative glob: " + pattern});
  }
  warnings.clear();
  EXPECT_EQ(resolve("/etc"), Paths{});
  EXPECT_EQ(warnings, Paths{"Skipped path outside the user home and owned mock roots: /etc"});
  warnings.clear();
  // The ".." is refused rather than resolved, and the warning shows the path with "~" already
  // expanded.
  EXPECT_EQ(resolve("~/a/../b"), Paths{});
  EXPECT_EQ(warnings, Paths{"Relative path components are forbidden: " + home + "/a/../b"});
  warnings.clear();
  EXPECT_EQ(resolve("relative"), Paths{});
  EXPECT_EQ(warnings, Paths{"An absolute path without NUL bytes is required"});
}

TEST_F(RootResolutionTest, LinksRemoveTheirBranchSilently) {
  tree.dir("home/real/Cache");
  // The target and its Cache exist, so the empty results come from the link and not from a missing
  // folder. It is tried as the last component, in the middle and as the folder of a pattern.
  tree.symlink(home + "/real", "home/link");
  EXPECT_EQ(resolve("~/link"), Paths{});
  EXPECT_EQ(resolve("~/link/Cache"), Paths{});
  EXPECT_EQ(resolve("~/link", "*"), Paths{});
  EXPECT_TRUE(warnings.empty());
}

TEST_F(RootResolutionTest, AnUnreadableGlobLevelIsOneWarning) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  tree.file("home/P/a/Cache/x");
  tree.file("home/P/b/Cache/x");
  test::giveToUnprivilegedUser(tree.root());
  // 0111 lets a user pass through the folder but not list it, and the second star needs the
  // listing. b is still resolved, so one unreadable branch does not spoil the others.
  chmod(tree.path("home/P/a").c_str(), 0111);
  const std::string h = home;
  std::string why;
  bool ok = test::runUnprivileged(
      [&] {
        Paths w;
        PathSpec spec;
        spec.templatePath = "~/P";
        spec.pattern = "*/*";
        Paths roots = CoreFileSystem::resolveRoots(policy(), spec, {}, w);
        return roots == Paths{h + "/P/b/Cache"} &&
               w == Paths{"Opening directory " + h + "/P/a: " + systemErrorText(EACCES)};
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

TEST_F(RootResolutionTest, CancellationStopsBeforeAnythingIsOpened) {
  tree.dir("home/x");
  PathSpec spec;
  spec.templatePath = "~/x";
  EXPECT_EQ(thrownBy([&] { CoreFileSystem::resolveRoots(policy(), spec, test::stoppedToken(), warnings); }),
            CleanerError::operationCancelled());
  // The same spec resolves normally afterwards, which shows that the empty outcome came from the
  // token and that the cancelled call left no warning behind.
  EXPECT_EQ(CoreFileSystem::resolveRoots(policy(), spec, {}, warnings), Paths{home + "/x"});
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(RootResolutionTest, CancellationMidwayDropsTheRoots) {
  for (int i = 0; i < 5; ++i) tree.dir("home/C/d" + std::to_string(i) + "/Cache");
  // A stop met below the top level is thrown, not kept as a warning, and
  // nothing found is handed out.
  const std::string pattern = home + "/C/*/Cache";
  std::vector<std::string> components;
  for (std::string_view piece : pathComponents(pattern)) components.emplace_back(piece);
  UniqueFd folder = CoreFileSystem::openDirectory(home + "/C");
  Paths results;
  // Starts the expansion directly at the star, since resolveRoots would already stop at the top
  // with this token. The index counts back over "*" and "Cache", and the folder handed in is C,
  // whose entries the star is matched against.
  EXPECT_EQ(thrownBy([&] {
              CoreFileSystem::expandRootGlob(policy(), folder.get(), home + "/C", components.size() - 2,
                                             test::stoppedToken(), components, home, results, warnings);
            }),
            CleanerError::operationCancelled());
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(warnings.empty());
  folder.reset();
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(RootResolutionTest, DepthLimitOf256Components) {
  size_t homeComponents = 0;
  // An absolute path has one slash for each component, so a home of 3 components gets 253 folders
  // named d and path ends with exactly 256.
  for (char c : home) homeComponents += c == '/';
  UniqueFd current = CoreFileSystem::openDirectory(home);
  std::string path = home;
  for (size_t n = homeComponents; n < 256; ++n) {
    ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
    current = openDirectoryAt(current.get(), "d", true);
    path += "/d";
  }
  current.reset();
  EXPECT_EQ(resolve(path), Paths{path});
  EXPECT_TRUE(warnings.empty());
  // This folder does not exist, and a missing path is normally silent, so the warning shows that
  // the limit is checked before the path is looked up.
  EXPECT_EQ(resolve(path + "/d"), Paths{});
  EXPECT_EQ(warnings, Paths{"Root resolution depth limit (256 components): " + path + "/d"});
}

}  // namespace
}  // namespace bm
