/*
 * Checks that cleanLeftoverPaths judges paths by the policy it is handed. Folders are made under a
 * fixture home, offered as leftovers under either that home's policy or the process's, and must
 * still be there afterwards, with an error reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/LeftoverCleaner.h"
#include "base/ProgressCallback.h"
#include "fs/PathPolicy.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// A home folder that is not the process's: the apps services handed its
// policy judge there, and only there.
struct FixtureHomePolicyTest : ::testing::Test {
  // Declared first, since the home and its policy are built from it.
  test::TempTree tree;
  std::string home = tree.dir("home");
  std::shared_ptr<const PathPolicy> fixture = test::pathsOf(home);
  std::shared_ptr<const PathPolicy> process = test::processPaths();
  ClosureProgressCallback progress{[](const ProgressEvent&) {}, {}};

  // Returns the path of the file, whose survival shows that the folder was kept.
  std::string keep(const std::string& relative) { return tree.sizedFile("home/" + relative + "/data.bin", 4096); }
};

TEST_F(FixtureHomePolicyTest, TheLeftoverCleanerJudgesByTheHomeOfItsPolicy) {
  struct Case {
    const char* what;
    const char* relative;
    bool byFixture;  // judged by the fixture's policy, else the process's
    bool removed;
  };
  // The last path lies in the fixture's cache, which is outside the process's home, so that policy
  // refuses it.
  const Case cases[] = {
      {"the fixture's own files", "Documents/org.sample.tool", true, false},
      {"the fixture's cache folder itself", ".cache", true, false},
      {"the same cache asked of the process's home", ".cache/org.sample.other", false, false},
  };
  for (const Case& c : cases) {
    const std::string data = keep(c.relative);
    const std::string path = home + "/" + c.relative;
    // Each case is labelled as a cache, even the Documents folder: the label alone must not allow
    // a removal.
    const std::vector<Leftover> leftovers = {{"cache", "Caches", path, 0, LeftoverCategory::cache, true}};
    const LeftoverCleanResult result = cleanLeftoverPaths(leftovers, c.byFixture ? *fixture : *process, progress);
    EXPECT_EQ(!test::pathExists(data), c.removed) << c.what;
    EXPECT_EQ(result.errors.empty(), c.removed)
        << c.what << (result.errors.empty() ? "" : ": " + result.errors.front().message);
  }
}

}  // namespace
}  // namespace bm
