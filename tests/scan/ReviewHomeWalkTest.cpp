#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "base/CleanerError.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "scan/ReviewHomeWalk.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::TempTree;

void sparse(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  ::close(fd);
}

struct SharedClones : CloneAttributeReader {
  std::optional<CloneInfo> read(int, const std::string&, const FileStatus&) override { return CloneInfo{0, 9, 3}; }
};

class ReviewHomeWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { home = tree.dir("home"); }
  TempTree tree;
  std::string home;
  std::stop_token never;
};

TEST_F(ReviewHomeWalkTest, WalksTheHomeFolderForBothReviews) {
  tree.dir("home/Documents");
  sparse(home + "/Documents/big.pdf", 2 << 20);
  sparse(home + "/Documents/small.pdf", 1048575);
  tree.dir("home/Keynote.key");
  SharedClones clones;
  const Date before = Date::now();
  ReviewHomeWalk walk = ReviewHomeWalk::make(home, 60, never, nullptr, systemUptimeClock(), clones);
  EXPECT_EQ(walk.home, home);
  EXPECT_GE(walk.started, before);
  ASSERT_EQ(walk.result.candidates.size(), 1u);
  EXPECT_EQ(walk.result.candidates[0].path, home + "/Documents/big.pdf");
  EXPECT_EQ(walk.result.candidates[0].cloneID, 9u);  // clone ids are read
  EXPECT_FALSE(walk.result.truncated);
}

TEST_F(ReviewHomeWalkTest, AnUnreadableHomeIsReturnedNotThrown) {
  const std::string missing = tree.path("nobody");
  ReviewHomeWalk walk = ReviewHomeWalk::make(missing, 60, never, nullptr);
  EXPECT_TRUE(walk.result.candidates.empty());
  EXPECT_EQ(walk.result.unreadable, 1);
  EXPECT_EQ(walk.result.warnings, std::vector<std::string>{"Cannot read " + missing + ": Opening directory " + missing +
                                                           ": " + systemErrorText(ENOENT)});
}

TEST_F(ReviewHomeWalkTest, ZeroBudgetReturnsATruncatedEmptyWalk) {
  tree.dir("home/a");
  sparse(home + "/a/x.bin", 4 << 20);
  ReviewHomeWalk walk = ReviewHomeWalk::make(home, 0, never, nullptr);
  EXPECT_TRUE(walk.result.candidates.empty());
  EXPECT_TRUE(walk.result.truncated);
}

TEST_F(ReviewHomeWalkTest, AStoppedWalkIsNeverHandedOut) {
  tree.dir("home/a");
  sparse(home + "/a/x.bin", 4 << 20);
  try {
    ReviewHomeWalk::make(home, 60, test::stoppedToken(), nullptr);
    FAIL() << "no throw";
  } catch (const CleanerError& e) {
    EXPECT_TRUE(e.isCancellation());
    EXPECT_STREQ(e.what(), "Operation cancelled");
  }
}

}  // namespace
}  // namespace bm
