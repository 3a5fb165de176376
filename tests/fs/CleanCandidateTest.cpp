#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "support/ProcessHelpers.h"
#include "support/Stops.h"

namespace bm {
namespace {

using test::physicalBytes;
using test::thrownBy;

class CleanCandidateTest : public test::HomeFixture {
 protected:
  std::optional<CleanCandidateInspection> inspect(const std::string& path, std::vector<std::string> exclusions = {},
                                                  std::stop_token stop = {}) {
    return CoreFileSystem::inspectCleanCandidate(policy(), path, home + "/Library/Caches", exclusions, ledger, stop);
  }
  HardlinkLedger ledger;
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(CleanCandidateTest, NothingToInspect) {
  tree.file("home/Documents/x");
  tree.dir("home/Library/Caches/skip.tmp");
  tree.dir("home/Library/Caches/real");
  tree.symlink(home + "/Library/Caches/real", "home/Library/Caches/link");
  EXPECT_FALSE(inspect(home + "/Documents/x"));
  EXPECT_FALSE(inspect(home + "/Library/Caches/skip.tmp", {"*.tmp"}));
  EXPECT_FALSE(inspect(home + "/Library/Caches/link"));
  EXPECT_FALSE(inspect(home + "/Library/Caches/missing"));
  EXPECT_FALSE(inspect(home + "/Library/Missing/x"));
  EXPECT_EQ(thrownBy([&] { inspect("relative"); }).kind(), CleanerError::Kind::InvalidPath);
  EXPECT_EQ(thrownBy([&] { inspect(home + "/x", {}, test::stoppedToken()); }), CleanerError::operationCancelled());
}

TEST_F(CleanCandidateTest, AHardLinkedFileCountsForItsFirstCandidateOnly) {
  std::string a = tree.sizedFile("home/Library/Caches/a", 30000);
  tree.hardlink("home/Library/Caches/a", "home/Library/Caches/b");
  auto first = inspect(a);
  auto second = inspect(home + "/Library/Caches/b");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->physicalBytes, physicalBytes(a));
  EXPECT_EQ(second->physicalBytes, 0u);
  EXPECT_FALSE(first->isDirectory);
  EXPECT_TRUE(first->isComplete);
  EXPECT_EQ(first->metadata.inode, statPath(a)->inode);
}

TEST_F(CleanCandidateTest, AFolderWithALinkInsideStaysComplete) {
  std::string kept = tree.sizedFile("home/Library/Caches/c/kept", 20000);
  tree.sizedFile("home/Big/huge", 200000);
  tree.symlink(home + "/Big", "home/Library/Caches/c/link");
  auto result = inspect(home + "/Library/Caches/c");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->isDirectory);
  EXPECT_TRUE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(kept));
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CleanCandidateTest, ProtectedLocationsAndExclusionsBelowMakeItIncomplete) {
  std::string history = tree.sizedFile("home/Library/Safari/History.db", 20000);
  std::string other = tree.sizedFile("home/Library/Safari/Cache.db", 20000);
  tree.sizedFile("home/Library/Safari/.env", 20000);  // a sensitive name alone does not count below a candidate
  auto result = inspect(home + "/Library/Safari");
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(other) + physicalBytes(home + "/Library/Safari/.env"));

  std::string kept = tree.sizedFile("home/Library/Caches/d/kept", 20000);
  tree.sizedFile("home/Library/Caches/d/drop.log", 20000);
  auto excluded = inspect(home + "/Library/Caches/d", {"*.log"});
  EXPECT_FALSE(excluded->isComplete);
  EXPECT_EQ(excluded->physicalBytes, physicalBytes(kept));
  (void)history;
}

TEST_F(CleanCandidateTest, AnUnreadableFolderBelowMakesItIncomplete) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  std::string kept = tree.sizedFile("home/Library/Caches/c/kept", 20000);
  tree.sizedFile("home/Library/Caches/c/locked/x", 20000);
  test::giveToUnprivilegedUser(tree.root());
  chmod(tree.path("home/Library/Caches/c/locked").c_str(), 0);
  const std::string h = home;
  const uint64_t expected = physicalBytes(kept);
  std::string why;
  bool ok = test::runUnprivileged(
      [&] {
        HardlinkLedger l;
        auto r = CoreFileSystem::inspectCleanCandidate(policy(), h + "/Library/Caches/c", h, {}, l, {});
        return r && !r->isComplete && r->physicalBytes == expected;
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

TEST_F(CleanCandidateTest, AVolumeMountedInsideMakesItIncomplete) {
  std::string kept = tree.sizedFile("home/Library/Caches/c/kept", 20000);
  std::string mountPoint = tree.dir("home/Library/Caches/c/mnt");
  test::ScopedTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  tree.sizedFile("home/Library/Caches/c/mnt/inner", 50000);
  auto result = inspect(home + "/Library/Caches/c");
  EXPECT_FALSE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(kept));
}

TEST_F(CleanCandidateTest, AFolderBindMountedInsideMakesItIncomplete) {
  std::string kept = tree.sizedFile("home/Library/Caches/c/kept", 20000);
  std::string source = tree.dir("home/Projects");
  tree.sizedFile("home/Projects/work", 50000);
  std::string mountPoint = tree.dir("home/Library/Caches/c/bound");
  test::ScopedBindMount bind(source, mountPoint);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();
  ASSERT_EQ(statPath(mountPoint)->device, statPath(kept)->device);
  auto result = inspect(home + "/Library/Caches/c");
  EXPECT_FALSE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(kept));
}

TEST_F(CleanCandidateTest, ANamedPipeIsCompleteAndEmpty) {
  tree.dir("home/Library/Caches");
  ASSERT_EQ(mkfifo((home + "/Library/Caches/pipe").c_str(), 0600), 0);
  auto result = inspect(home + "/Library/Caches/pipe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->physicalBytes, 0u);
  EXPECT_FALSE(result->isDirectory);
  EXPECT_TRUE(result->isComplete);
}

TEST_F(CleanCandidateTest, CancellationFromAnyDepthAndTheDepthLimit) {
  tree.sizedFile("home/Library/Caches/c/a/b/c/d/f", 100);
  EXPECT_EQ(thrownBy([&] { inspect(home + "/Library/Caches/c", {}, test::stoppedToken()); }),
            CleanerError::operationCancelled());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);

  UniqueFd current = CoreFileSystem::openDirectory(home + "/Library/Caches");
  ASSERT_EQ(mkdirat(current.get(), "deep", 0755), 0);
  current = openDirectoryAt(current.get(), "deep", true);
  for (int level = 1; level <= 257; ++level) {
    ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
    current = openDirectoryAt(current.get(), "d", true);
  }
  current.reset();
  auto deep = inspect(home + "/Library/Caches/deep");
  EXPECT_FALSE(deep->isComplete);
  ledger = {};
  // 256 levels below the candidate are still listed.
  auto shallower =
      CoreFileSystem::inspectCleanCandidate(policy(), home + "/Library/Caches/deep/d", home, {}, ledger, {});
  EXPECT_TRUE(shallower->isComplete);
}

}  // namespace
}  // namespace bm
