/*
 * Runs the folder-measuring entry points of CoreFileSystem against real files in a temporary home
 * and compares their byte totals, warnings and visit counts. The simple calls return a total,
 * while walkFootprint adds to a total passed in and keeps its link sightings and visit count in a
 * HardlinkLedger, so two walks given one ledger share that memory. Expected sizes are read back
 * from disk with physicalBytes, because a file of 9000 bytes may occupy more than that. Cases that
 * depend on mounts or on enforced file modes skip themselves where the machine cannot provide
 * them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "base/ProgressCallback.h"
#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "support/ProcessHelpers.h"
#include "support/Stops.h"

namespace bm {
namespace {

using test::physicalBytes;
using test::thrownBy;

class FootprintWalkTest : public test::HomeFixture {
 protected:
  // Taken while the fixture is built, before a test body opens anything. Tests that compare
  // against it must have closed their own descriptors by then.
  int descriptorsBefore = test::openDescriptorCount();
  // The calls append here and do not clear it, so a test that compares the exact list a second
  // time has to empty it in between.
  std::vector<std::string> warnings;
};

TEST_F(FootprintWalkTest, HardLinksCountOnceAndTheLedgerCarriesOver) {
  std::string a = tree.sizedFile("home/m/a", 40000);
  tree.hardlink("home/m/a", "home/m/sub/b");
  tree.hardlink("home/m/a", "home/m/sub/c");
  std::string plain = tree.sizedFile("home/m/plain", 9000);
  // The names a, sub/b and sub/c share one inode, so its blocks enter the sum once.
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/m", {}, warnings),
            physicalBytes(a) + physicalBytes(plain));
  EXPECT_TRUE(warnings.empty());

  // With one ledger over two walks, a link seen in the first adds nothing later.
  tree.hardlink("home/m/a", "home/other/d");
  // walkFootprint starts from an open parent directory plus a name below it, which is why home is
  // opened here and "m" and "other" are passed separately.
  UniqueFd fd = CoreFileSystem::openDirectory(home);
  HardlinkLedger ledger;
  uint64_t first = 0, second = 0;
  CoreFileSystem::walkFootprint(policy(), fd.get(), "m", home + "/m", std::nullopt, 0, {}, warnings, home + "/m", {},
                                ledger, {}, first);
  CoreFileSystem::walkFootprint(policy(), fd.get(), "other", home + "/other", std::nullopt, 0, {}, warnings,
                                home + "/other", {}, ledger, {}, second);
  EXPECT_EQ(first, physicalBytes(a) + physicalBytes(plain));
  // The name d is another link to the inode of a. The ledger already holds that inode from the
  // first walk, so nothing is added even though the second walk has its own total.
  EXPECT_EQ(second, 0u);
  // Sightings go on being counted after the bytes were added: a, b and c in the first walk, d in
  // the second.
  EXPECT_EQ(ledger.sightings.of({statPath(a)->device, statPath(a)->inode}), 4u);
  EXPECT_EQ(ledger.visited, 6u + 2u);  // m, a, plain, sub, b, c; other, d
}

TEST_F(FootprintWalkTest, ALinkWhoseTwinIsOutsideCountsAtFirstSighting) {
  std::string a = tree.sizedFile("home/m/a", 20000);
  tree.hardlink("home/m/a", "home/outside");
  // The link count is 2 but one name is seen. The walk adds the bytes at once instead of waiting
  // for the other link, unlike FreeableAccumulator, which would report this file as 0 freeable
  // bytes.
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/m", {}, warnings), physicalBytes(a));
}

TEST_F(FootprintWalkTest, LinksSpecialFilesProtectedAndExcludedEntries) {
  std::string kept = tree.sizedFile("home/m/kept", 5000);
  tree.sizedFile("home/m/big-target", 80000);
  tree.symlink(home + "/m/big-target", "home/m/sub/link");
  tree.sizedFile("home/m/.env.local", 30000);  // sensitive name
  tree.sizedFile("home/m/skip.log", 30000);    // excluded
  ASSERT_EQ(mkfifo((home + "/m/pipe").c_str(), 0600), 0);
  // The target lies inside the walked folder, so it belongs in the sum once, through its own name.
  // Following sub/link would show up as a second 80000 bytes or as an extra visit.
  uint64_t target = physicalBytes(home + "/m/big-target");

  UniqueFd fd = CoreFileSystem::openDirectory(home);
  HardlinkLedger ledger;
  uint64_t total = 0;
  CoreFileSystem::walkFootprint(policy(), fd.get(), "m", home + "/m", std::nullopt, 0, {}, warnings, home + "/m",
                                {"*.log"}, ledger, {}, total);
  // The pipe is visited but adds no bytes. The sensitive and the excluded file add neither bytes
  // nor visits.
  EXPECT_EQ(total, physicalBytes(kept) + target);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(ledger.visited, 5u);  // m, big-target, kept, pipe, sub (the link is not visited)
}

// Protected places deep in the tree and secret-marking names at any depth are
// left out, whichever way the walk tests the entries on its way down.
TEST_F(FootprintWalkTest, AWalkOfTheHomeLeavesOutProtectedPlacesAtEveryDepth) {
  const std::vector<std::string> counted = {
      tree.sizedFile("home/.config/app/settings", 9000),
      tree.sizedFile("home/.gradle/caches/x.jar", 9000),
      tree.sizedFile("home/Projects/app/build/out.o", 9000),
      tree.sizedFile("home/.cache/thumbnails/large/t.png", 9000),
  };
  // The spelling .CONFIG/GIT checks that protected places are matched without regard to case.
  // These files are larger than the counted ones, so one that slips through moves the total
  // clearly.
  for (const char* left : {"home/.config/git/config", "home/.CONFIG/GIT/ignore", "home/.gradle/gradle.properties",
                           "home/Documents/letter", "home/Projects/app/.ssh/id", "home/Projects/deep/a/b/Backups/x",
                           "home/.cache/thumbnails/my-tokens/y", "home/Projects/.aws/credentials"})
    tree.sizedFile(left, 30000);
  uint64_t expected = 0;
  for (const std::string& file : counted) expected += physicalBytes(file);
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home, {}, warnings), expected);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FootprintWalkTest, StartingPathsThatMeasureZeroWithoutWarnings) {
  tree.sizedFile("home/Documents/letter", 9000);
  tree.sizedFile("home/real/x", 9000);
  tree.symlink(home + "/real", "home/link");
  tree.sizedFile("home/caches/x", 9000);
  // The rules that leave entries out below a start apply to the start as well: a protected folder,
  // a symbolic link and a name matched by its own exclusion measure 0.
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/Documents", {}, warnings), 0u);
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/link", {}, warnings), 0u);
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/caches", {"caches"}, warnings), 0u);
  // A missing parent and a missing last part both count as nothing to measure, not as an error.
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/missing/deeper", {}, warnings), 0u);
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/missing", {}, warnings), 0u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(FootprintWalkTest, EntryPointErrors) {
  CleanerError e = thrownBy([&] { CoreFileSystem::measureFolder(policy(), "relative", {}, warnings); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::InvalidPath);
  tree.dir("home/real");
  tree.symlink(home + "/real", "home/link");
  // A link as the last part of the path measures 0, but a link among the ancestors is refused with
  // an exception, since the real location would then differ from the path that was given.
  e = thrownBy([&] { CoreFileSystem::measureFolder(policy(), home + "/link/x", {}, warnings); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation);
  EXPECT_EQ(e.message(), "Opening ancestor of " + home + "/link/x: " + systemErrorText(ELOOP));
  // Both calls threw, and whatever they had opened on the way must be closed again.
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(FootprintWalkTest, DepthLimitWarnsForEveryEntryBelowLevel256) {
  // Levels 0 (the start) to 256 are directories; level 256 holds two files.
  UniqueFd fd = CoreFileSystem::openDirectory(home);
  ASSERT_EQ(mkdirat(fd.get(), "deep", 0755), 0);
  UniqueFd current = openDirectoryAt(fd.get(), "deep", true);
  std::string deepest = home + "/deep";
  for (int level = 1; level <= 256; ++level) {
    ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
    // The right side runs first, so the parent's descriptor is still open while its child is being
    // opened; the assignment then replaces it.
    current = openDirectoryAt(current.get(), "d", true);
    deepest += "/d";
  }
  // Both files sit at level 257, one past the limit. The directory at level 256 is still listed,
  // so the warnings name the files and not the folder.
  for (const char* name : {"f1", "f2"}) close(openat(current.get(), name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  current.reset();
  uint64_t bytes = CoreFileSystem::measureFolder(policy(), home + "/deep", {}, warnings);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(warnings, (std::vector<std::string>{"Traversal depth limit: " + deepest + "/f1",
                                                "Traversal depth limit: " + deepest + "/f2"}));
}

TEST_F(FootprintWalkTest, AnUnreadableFolderIsOneWarningAndTheRestIsCounted) {
  // A user who bypasses file modes, such as root, could read the locked folder, and the expected
  // warning would not appear.
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  std::string kept = tree.sizedFile("home/m/a/kept", 12000);
  tree.sizedFile("home/m/b/locked/x", 12000);
  test::giveToUnprivilegedUser(tree.root());
  // The mode goes to 0 last, once the file inside exists and the tree has changed hands.
  chmod(tree.path("home/m/b/locked").c_str(), 0);
  const std::string h = home;
  const uint64_t expected = physicalBytes(kept);
  int before = descriptorsBefore;
  std::string why;
  // The expected size and the descriptor count are taken beforehand. The body folds its checks
  // into one bool: the sibling file is counted, there is exactly one warning, and no descriptor
  // stays open.
  bool ok = test::runUnprivileged(
      [&] {
        std::vector<std::string> w;
        uint64_t total = CoreFileSystem::measureFolder(policy(), h + "/m", {}, w);
        return total == expected && w.size() == 1 &&
               w[0] == "Opening directory " + h + "/m/b/locked: " + systemErrorText(EACCES) &&
               test::openDescriptorCount() == before;
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

TEST_F(FootprintWalkTest, AMountPointIsSkippedWithAWarning) {
  std::string mountPoint = tree.dir("home/m/mnt");
  std::string kept = tree.sizedFile("home/m/kept", 7000);
  test::ScopedTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  // Written after the mount, so the file lands on the mounted volume. Created earlier it would be
  // hidden under the mount point and prove nothing.
  tree.sizedFile("home/m/mnt/inside", 50000);
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/m", {}, warnings), physicalBytes(kept));
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipped mounted filesystem: " + mountPoint});
  warnings.clear();
  // Starting on the mount point itself is refused in the same way, whereas freeableFootprint
  // follows the volume it is started on.
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), mountPoint, {}, warnings), 0u);
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipped mounted filesystem: " + mountPoint});
}

TEST_F(FootprintWalkTest, ABindMountBelowIsSkippedWithAWarning) {
  std::string source = tree.dir("home/Projects");
  tree.sizedFile("home/Projects/work", 50000);
  std::string mountPoint = tree.dir("home/m/bound");
  std::string kept = tree.sizedFile("home/m/kept", 7000);
  // A bind mount of a folder from the same filesystem keeps its device number, so comparing
  // devices alone would let the 50000 bytes of work into the sum.
  test::ScopedBindMount bind(source, mountPoint);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/m", {}, warnings), physicalBytes(kept));
  EXPECT_EQ(warnings, std::vector<std::string>{"Skipped mounted filesystem: " + mountPoint});
}

TEST_F(FootprintWalkTest, CancellationReachesTheCallerFromAnyDepth) {
  tree.sizedFile("home/m/a/b/c/file", 5000);
  CleanerError e =
      thrownBy([&] { CoreFileSystem::measureFootprint(policy(), home + "/m", {}, test::stoppedToken(), warnings); });
  EXPECT_EQ(e, CleanerError::operationCancelled());
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);

  // A stop raised deep inside the walk is thrown, not kept as a warning.
  for (int i = 0; i < 4100; ++i) tree.file("home/deep/a/b/f" + std::to_string(i));
  UniqueFd fd = CoreFileSystem::openDirectory(home);
  HardlinkLedger ledger;
  uint64_t total = 0;
  std::stop_source source;
  e = thrownBy([&] {
    CoreFileSystem::walkFootprint(
        policy(), fd.get(), "deep", home + "/deep", std::nullopt, 0, source.get_token(), warnings, home + "/deep", {},
        ledger, [&](uint64_t) { source.request_stop(); }, total);
  });
  EXPECT_EQ(e, CleanerError::operationCancelled());
  // The report at 4096 requests the stop, and the walk notices it before it counts another entry.
  EXPECT_EQ(ledger.visited, 4096u);
  EXPECT_TRUE(warnings.empty());

  // A child's own cancellation keeps its message.
  HardlinkLedger again;
  total = 0;
  auto progressStops = [&](uint64_t) { throw CleanerError(CleanerError::Kind::OperationCancelled, "Stopped here"); };
  for (int i = 0; i < 4100; ++i) tree.file("home/many/f" + std::to_string(i));
  e = thrownBy([&] {
    CoreFileSystem::walkFootprint(policy(), fd.get(), "many", home + "/many", std::nullopt, 0, {}, warnings,
                                  home + "/many", {}, again, progressStops, total);
  });
  // The exception thrown by the progress callback must pass through the folder levels unchanged,
  // neither turned into a warning nor replaced by the general cancellation.
  EXPECT_EQ(e.message(), "Stopped here");
  EXPECT_EQ(again.visited, 4096u);
}

TEST_F(FootprintWalkTest, ProgressIsReportedEvery4096Entries) {
  for (int i = 0; i < 8200; ++i) tree.file("home/many/f" + std::to_string(i));
  UniqueFd fd = CoreFileSystem::openDirectory(home);
  HardlinkLedger ledger;
  uint64_t total = 0;
  std::vector<uint64_t> reports;
  CoreFileSystem::walkFootprint(
      policy(), fd.get(), "many", home + "/many", std::nullopt, 0, {}, warnings, home + "/many", {}, ledger,
      [&](uint64_t n) { reports.push_back(n); }, total);
  // The folder and its 8200 files make 8201 entries. The 9 after the second report do not bring a
  // closing report.
  EXPECT_EQ(reports, (std::vector<uint64_t>{4096, 8192}));
}

TEST_F(FootprintWalkTest, OnlyTheCallersOwnStopEndsAMeasurement) {
  std::string kept = tree.sizedFile("home/m/kept", 5000);
  EXPECT_EQ(CoreFileSystem::measureFolder(policy(), home + "/m", {}, warnings), physicalBytes(kept));
  ClosureProgressCallback quiet([](const ProgressEvent&) {});
  // A callback without a stop token lets the measurement finish with the same total as
  // measureFolder; the one below carries a token that is already stopped.
  EXPECT_EQ(CoreFileSystem::measureLeftoverPath(policy(), home + "/m", {}, warnings, quiet), physicalBytes(kept));
  ClosureProgressCallback stopping([](const ProgressEvent&) {}, test::stoppedToken());
  EXPECT_EQ(thrownBy([&] { CoreFileSystem::measureLeftoverPath(policy(), home + "/m", {}, warnings, stopping); }),
            CleanerError::operationCancelled());
}

TEST_F(FootprintWalkTest, SocketsAndPipesAreVisitedButAddNothing) {
  tree.dir("home/s");
  int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string where = home + "/s/sock";
  // The comparison is >= because strcpy also writes the terminating null, which needs one more
  // byte than size() tells.
  if (where.size() >= sizeof address.sun_path) GTEST_SKIP() << "socket path too long for this fixture";
  std::strcpy(address.sun_path, where.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the socket leaves its name in the folder, so the walk still finds an entry there.
  close(sock);
  UniqueFd fd = CoreFileSystem::openDirectory(home);
  HardlinkLedger ledger;
  uint64_t total = 0;
  CoreFileSystem::walkFootprint(policy(), fd.get(), "s", home + "/s", std::nullopt, 0, {}, warnings, home + "/s", {},
                                ledger, {}, total);
  EXPECT_EQ(total, 0u);
  // The folder s and the socket in it.
  EXPECT_EQ(ledger.visited, 2u);
}

}  // namespace
}  // namespace bm
