#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/LeftoverCleaner.h"
#include "apps/LeftoverScanner.h"
#include "base/ProgressCallback.h"
#include "fs/PathPolicy.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// A home folder that is not the process's: the apps services handed its
// policy look and judge there, and only there.
struct FixtureHomePolicyTest : ::testing::Test {
  test::TempTree tree;
  std::string home = tree.dir("home");
  std::shared_ptr<const PathPolicy> fixture = test::pathsOf(home);
  std::shared_ptr<const PathPolicy> process = test::processPaths();
  ClosureProgressCallback progress{[](const ProgressEvent&) {}, {}};

  std::string keep(const std::string& relative) { return tree.sizedFile("home/" + relative + "/data.bin", 4096); }
};

TEST_F(FixtureHomePolicyTest, TheLeftoverScanLooksInTheHomeOfItsPolicy) {
  ASSERT_NE(process->home(), home);
  keep("Library/Caches/org.sample.tool");
  tree.sizedFile("home/Library/Preferences/org.sample.tool.plist", 300);

  std::vector<std::string> found;
  for (const Leftover& leftover : scanLeftoverLocations("org.sample.tool", "Tool", *fixture, progress).leftovers)
    found.push_back(leftover.path);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{home + "/Library/Caches/org.sample.tool",
                                             home + "/Library/Preferences/org.sample.tool.plist"}));

  for (const Leftover& leftover : scanLeftoverLocations("org.sample.tool", "Tool", *process, progress).leftovers)
    EXPECT_FALSE(pathIsWithin(leftover.path, home)) << leftover.path;
}

TEST_F(FixtureHomePolicyTest, TheLeftoverCleanerJudgesByTheHomeOfItsPolicy) {
  struct Case {
    const char* what;
    const char* relative;
    bool byFixture;  // judged by the fixture's policy, else the process's
    bool removed;
  };
  const Case cases[] = {
      {"the fixture's own files", "Documents/org.sample.tool", true, false},
      {"the fixture's Library itself", "Library", true, false},
      {"the same cache asked of the process's home", "Library/Caches/org.sample.other", false, false},
  };
  for (const Case& c : cases) {
    const std::string data = keep(c.relative);
    const std::string path = home + "/" + c.relative;
    const std::vector<Leftover> leftovers = {{"caches", "Caches", path, 0, LeftoverCategory::cache, true}};
    const LeftoverCleanResult result = cleanLeftoverPaths(leftovers, c.byFixture ? *fixture : *process, progress);
    EXPECT_EQ(!test::pathExists(data), c.removed) << c.what;
    EXPECT_EQ(result.errors.empty(), c.removed)
        << c.what << (result.errors.empty() ? "" : ": " + result.errors.front().message);
  }
}

}  // namespace
}  // namespace bm
