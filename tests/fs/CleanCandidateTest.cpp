/*
 * Tests what inspecting a candidate for cleaning reports: its size on disk, whether it is a
 * folder, and whether all of it could be counted. Each test builds a small home folder, inspects
 * one path in it and compares the size with that of the files that should count. Things that
 * cannot be a candidate give no result, a bad path or a stop throws, and content that is skipped
 * below a candidate leaves a result marked incomplete. A ledger of hard links is shared by the
 * inspections within a test.
 */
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
  // Uses the fixture's ledger for each call, so what one inspection has counted is known to the
  // next in the same test.
  std::optional<CleanCandidateInspection> inspect(const std::string& path, std::vector<std::string> exclusions = {},
                                                  std::stop_token stop = {}) {
    return CoreFileSystem::inspectCleanCandidate(policy(), path, home + "/.cache", exclusions, ledger, stop);
  }
  HardlinkLedger ledger;
  // Taken before the test body runs, so a later equal count shows that the inspection closed every
  // descriptor it opened.
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(CleanCandidateTest, NothingToInspect) {
  tree.file("home/Documents/x");
  tree.dir("home/.cache/skip.tmp");
  tree.dir("home/.cache/real");
  tree.symlink(home + "/.cache/real", "home/.cache/link");
  EXPECT_FALSE(inspect(home + "/Documents/x"));
  EXPECT_FALSE(inspect(home + "/.cache/skip.tmp", {"*.tmp"}));
  EXPECT_FALSE(inspect(home + "/.cache/link"));
  EXPECT_FALSE(inspect(home + "/.cache/missing"));
  EXPECT_FALSE(inspect(home + "/.missing/x"));
  // A path that is not absolute is a caller's mistake and throws, unlike a missing one, which just
  // gives no result. A stop throws too, even though the path below does not exist.
  EXPECT_EQ(thrownBy([&] { inspect("relative"); }).kind(), CleanerError::Kind::InvalidPath);
  EXPECT_EQ(thrownBy([&] { inspect(home + "/x", {}, test::stoppedToken()); }), CleanerError::operationCancelled());
}

TEST_F(CleanCandidateTest, AHardLinkedFileCountsForItsFirstCandidateOnly) {
  std::string a = tree.sizedFile("home/.cache/a", 30000);
  tree.hardlink("home/.cache/a", "home/.cache/b");
  auto first = inspect(a);
  auto second = inspect(home + "/.cache/b");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->physicalBytes, physicalBytes(a));
  // Both names lead to one inode, and its blocks went to the first candidate. Adding the two
  // results therefore does not count the file twice.
  EXPECT_EQ(second->physicalBytes, 0u);
  EXPECT_FALSE(first->isDirectory);
  EXPECT_TRUE(first->isComplete);
  EXPECT_EQ(first->metadata.inode, statPath(a)->inode);
}

// The link is not followed: the 200,000-byte file behind it adds nothing, and as the link itself
// is no gap, the result stays complete.
TEST_F(CleanCandidateTest, AFolderWithALinkInsideStaysComplete) {
  std::string kept = tree.sizedFile("home/.cache/c/kept", 20000);
  tree.sizedFile("home/Big/huge", 200000);
  tree.symlink(home + "/Big", "home/.cache/c/link");
  auto result = inspect(home + "/.cache/c");
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->isDirectory);
  EXPECT_TRUE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(kept));
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CleanCandidateTest, ProtectedLocationsAndExclusionsBelowMakeItIncomplete) {
  std::string history = tree.sizedFile("home/.gradle/gradle.properties", 20000);
  std::string other = tree.sizedFile("home/.gradle/caches.bin", 20000);
  tree.sizedFile("home/.gradle/.env", 20000);  // a sensitive name alone does not count below a candidate
  // gradle.properties is the protected file here: it is left out of the size and costs the result
  // its completeness, while .env is counted like caches.bin.
  auto result = inspect(home + "/.gradle");
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(other) + physicalBytes(home + "/.gradle/.env"));

  std::string kept = tree.sizedFile("home/.cache/d/kept", 20000);
  tree.sizedFile("home/.cache/d/drop.log", 20000);
  auto excluded = inspect(home + "/.cache/d", {"*.log"});
  EXPECT_FALSE(excluded->isComplete);
  EXPECT_EQ(excluded->physicalBytes, physicalBytes(kept));
  (void)history;
}

TEST_F(CleanCandidateTest, AnUnreadableFolderBelowMakesItIncomplete) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  std::string kept = tree.sizedFile("home/.cache/c/kept", 20000);
  tree.sizedFile("home/.cache/c/locked/x", 20000);
  test::giveToUnprivilegedUser(tree.root());
  // Mode 0 shuts out the owner as well, so the folder can be seen but not listed.
  chmod(tree.path("home/.cache/c/locked").c_str(), 0);
  const std::string h = home;
  const uint64_t expected = physicalBytes(kept);
  std::string why;
  bool ok = test::runUnprivileged(
      [&] {
        // The check runs with its own ledger and a size worked out beforehand, and hands back a
        // single yes or no.
        HardlinkLedger l;
        auto r = CoreFileSystem::inspectCleanCandidate(policy(), h + "/.cache/c", h, {}, l, {});
        return r && !r->isComplete && r->physicalBytes == expected;
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

TEST_F(CleanCandidateTest, AVolumeMountedInsideMakesItIncomplete) {
  std::string kept = tree.sizedFile("home/.cache/c/kept", 20000);
  std::string mountPoint = tree.dir("home/.cache/c/mnt");
  test::ScopedTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  // Written after the mount, so the file lies on the tmpfs and not in the folder beneath it. Its
  // 50,000 bytes must not be counted.
  tree.sizedFile("home/.cache/c/mnt/inner", 50000);
  auto result = inspect(home + "/.cache/c");
  EXPECT_FALSE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(kept));
}

TEST_F(CleanCandidateTest, AFolderBindMountedInsideMakesItIncomplete) {
  std::string kept = tree.sizedFile("home/.cache/c/kept", 20000);
  std::string source = tree.dir("home/Projects");
  tree.sizedFile("home/Projects/work", 50000);
  std::string mountPoint = tree.dir("home/.cache/c/bound");
  test::ScopedBindMount bind(source, mountPoint);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();
  // A bind mount from the same file system keeps the device number, so comparing devices cannot
  // reveal it. The assertion makes sure the test really covers that case.
  ASSERT_EQ(statPath(mountPoint)->device, statPath(kept)->device);
  auto result = inspect(home + "/.cache/c");
  EXPECT_FALSE(result->isComplete);
  EXPECT_EQ(result->physicalBytes, physicalBytes(kept));
}

TEST_F(CleanCandidateTest, ANamedPipeIsCompleteAndEmpty) {
  tree.dir("home/.cache");
  // Opening a pipe for reading normally waits for a writer, and there is none here, so the
  // inspection must get its answer without such a wait.
  ASSERT_EQ(mkfifo((home + "/.cache/pipe").c_str(), 0600), 0);
  auto result = inspect(home + "/.cache/pipe");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->physicalBytes, 0u);
  EXPECT_FALSE(result->isDirectory);
  EXPECT_TRUE(result->isComplete);
}

TEST_F(CleanCandidateTest, CancellationFromAnyDepthAndTheDepthLimit) {
  tree.sizedFile("home/.cache/c/a/b/c/d/f", 100);
  EXPECT_EQ(thrownBy([&] { inspect(home + "/.cache/c", {}, test::stoppedToken()); }),
            CleanerError::operationCancelled());
  // The throw must not leave a folder open behind it.
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);

  UniqueFd current = CoreFileSystem::openDirectory(home + "/.cache");
  ASSERT_EQ(mkdirat(current.get(), "deep", 0755), 0);
  current = openDirectoryAt(current.get(), "deep", true);
  // Each level is made and opened from the descriptor of the one above. The loop leaves 257 levels
  // below "deep", one more than is listed, so that inspection is incomplete; starting one level
  // down leaves 256 and is complete.
  for (int level = 1; level <= 257; ++level) {
    ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
    current = openDirectoryAt(current.get(), "d", true);
  }
  current.reset();
  auto deep = inspect(home + "/.cache/deep");
  EXPECT_FALSE(deep->isComplete);
  // Clears the ledger so that the second inspection carries nothing over from the first.
  ledger = {};
  // 256 levels below the candidate are still listed.
  auto shallower = CoreFileSystem::inspectCleanCandidate(policy(), home + "/.cache/deep/d", home, {}, ledger, {});
  EXPECT_TRUE(shallower->isComplete);
}

}  // namespace
}  // namespace bm
