/*
 * Deletes real trees below the fixture's home and compares what is left on disk, what was thrown
 * and what the tally holds. The fixture's remove opens the parent folder and passes its descriptor
 * and device, with the shared tally, to CoreFileSystem::removeTree. A failure below the top entry
 * is collected in tally.errors while its siblings are still removed; a failure of the top entry
 * itself is thrown. Links and protected, excluded or special entries cause no error of their own,
 * but they keep their folder from going. Tests that need mounts or enforced file modes skip
 * themselves where these are not available.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ProgressCallback.h"
#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

using test::physicalBytes;
using test::thrownBy;

class RemovalTest : public test::HomeFixture {
 protected:
  // Removes `path` the way the direct cleaners do: parent opened from "/",
  // the parent's device expected, the path as its own root.
  bool remove(
      const std::string& path, bool keepRoot = false, RemovalValidator validator = [](const std::string&) {},
      std::vector<std::string> exclusions = {}) {
    auto parent = CoreFileSystem::openParent(path);
    auto parentStatus = statFd(parent->fd.get());
    return CoreFileSystem::removeTree(policy(), parent->fd.get(), parent->name, path, parentStatus->device, 0, path,
                                      exclusions, tally, keepRoot, progress, validator);
  }
  // Shared by the remove calls of one test and added to by each, so a test that checks it after a
  // second removal resets it first.
  RemovalTally tally;
  // Must stay declared before progress, whose initializer takes a token from it. A stop request
  // cannot be withdrawn, so once a test has made one, its later removals are cancelled too.
  std::stop_source stop;
  ClosureProgressCallback progress{[](const ProgressEvent&) {}, stop.get_token()};
  // Taken while the fixture is constructed, before the test body opens anything; a test compares
  // it at its end to show that a thrown error left no descriptor open.
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(RemovalTest, AFolderGoesDepthFirst) {
  std::string a = tree.sizedFile("home/c/a", 10000);
  std::string b = tree.sizedFile("home/c/sub/b", 20000);
  // Sizes have to be read now, since the files are gone after the removal.
  uint64_t bytes = physicalBytes(a) + physicalBytes(b);
  EXPECT_TRUE(remove(home + "/c"));
  EXPECT_FALSE(test::pathExists(home + "/c"));
  // The four are a, sub/b, sub and c itself. Folders count as items but add nothing to the bytes.
  EXPECT_EQ(tally.itemsRemoved, 4u);
  EXPECT_EQ(tally.bytesRemoved, bytes);
  EXPECT_TRUE(tally.errors.empty());
}

TEST_F(RemovalTest, ALinkInsideIsLeftAndItsFolderStays) {
  tree.sizedFile("home/c/a", 10000);
  tree.file("home/c/sub/inner/x");
  tree.file("home/target");
  tree.symlink(home + "/target", "home/c/sub/link");
  // The link is passed over, so sub is not empty when its turn comes, and then c is not empty
  // because sub is still there. The failure of sub goes into the tally; that of c, the top entry,
  // is thrown.
  CleanerError e = thrownBy([&] { remove(home + "/c"); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
  EXPECT_EQ(e.message(), "Removing " + home + "/c: " + systemErrorText(ENOTEMPTY));
  EXPECT_EQ(tally.errors,
            (std::vector<CleanError>{
                {home + "/c/sub", "Removing " + home + "/c/sub: " + systemErrorText(ENOTEMPTY), ENOTEMPTY}}));
  EXPECT_FALSE(test::pathExists(home + "/c/a"));
  EXPECT_FALSE(test::pathExists(home + "/c/sub/inner"));
  EXPECT_TRUE(test::pathExists(home + "/c/sub/link"));
  EXPECT_TRUE(test::pathExists(home + "/target"));
  EXPECT_EQ(tally.itemsRemoved, 3u);  // a, inner/x, inner
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(RemovalTest, KeepRootEmptiesTheRoot) {
  tree.file("home/Caches/a");
  tree.file("home/Caches/d/b");
  // False means that the top entry still exists, not that something failed. The three items
  // counted below are a, d/b and d.
  EXPECT_FALSE(remove(home + "/Caches", true));
  EXPECT_TRUE(test::pathExists(home + "/Caches"));
  EXPECT_FALSE(test::pathExists(home + "/Caches/a"));
  EXPECT_FALSE(test::pathExists(home + "/Caches/d"));
  EXPECT_EQ(tally.itemsRemoved, 3u);
  std::string file = tree.file("home/single", "x");
  // With keepRoot a plain file is its own root, so there is nothing below it to remove and it
  // stays.
  EXPECT_FALSE(remove(file, true));
  EXPECT_TRUE(test::pathExists(file));
}

TEST_F(RemovalTest, ProtectedExcludedAndSpecialEntriesStaySilently) {
  tree.file("home/c/keep.log");
  tree.file("home/c/.env");
  tree.file("home/c/gone");
  ASSERT_EQ(mkfifo((home + "/c/pipe").c_str(), 0600), 0);
  // Each of the three survivors has a different reason: keep.log matches the exclusion, .env is
  // protected by the policy and pipe is neither file nor folder. None is recorded as an error; the
  // one sign of them is that c cannot be removed.
  CleanerError e = thrownBy([&] { remove(home + "/c", false, [](const std::string&) {}, {"*.log"}); });
  EXPECT_EQ(e.message(), "Removing " + home + "/c: " + systemErrorText(ENOTEMPTY));
  EXPECT_TRUE(tally.errors.empty());
  EXPECT_TRUE(test::pathExists(home + "/c/keep.log"));
  EXPECT_TRUE(test::pathExists(home + "/c/.env"));
  EXPECT_TRUE(test::pathExists(home + "/c/pipe"));
  EXPECT_FALSE(test::pathExists(home + "/c/gone"));
  // A protected top entry is left alone without an error.
  tree.file("home/Documents/x");
  EXPECT_FALSE(remove(home + "/Documents"));
  EXPECT_TRUE(test::pathExists(home + "/Documents/x"));
}

TEST_F(RemovalTest, HardLinkedFilesGoWithoutCountingTheirBytes) {
  std::string single = tree.sizedFile("home/c/single", 30000);
  tree.sizedFile("home/c/linked", 30000);
  // The second name lies outside c, so unlinking home/c/linked leaves the data in use and frees no
  // space. The item count still includes it: single, linked and c make three.
  tree.hardlink("home/c/linked", "home/elsewhere");
  uint64_t singleBytes = physicalBytes(single);
  EXPECT_TRUE(remove(home + "/c"));
  EXPECT_EQ(tally.itemsRemoved, 3u);
  EXPECT_EQ(tally.bytesRemoved, singleBytes);
}

TEST_F(RemovalTest, MountPointsAreNeverCrossed) {
  std::string mountPoint = tree.dir("home/c/mnt");
  tree.file("home/c/sibling");
  test::ScopedTmpfs tmpfs(mountPoint);
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.whyNot();
  // Created after the mount, so it lives in the tmpfs and not in the folder underneath.
  tree.file("home/c/mnt/inner");
  EXPECT_THROW(remove(home + "/c"), CleanerError);  // c cannot go: mnt stays
  EXPECT_EQ(tally.errors,
            (std::vector<CleanError>{{mountPoint, "Refusing to cross mounted filesystem: " + mountPoint}}));
  EXPECT_TRUE(test::pathExists(mountPoint + "/inner"));
  EXPECT_FALSE(test::pathExists(home + "/c/sibling"));

  tally = {};
  // As a top entry the mount point has no parent in this run to record its error, so the same
  // message is thrown instead of collected.
  CleanerError top = thrownBy([&] { remove(mountPoint); });
  EXPECT_EQ(top.message(), "Refusing to cross mounted filesystem: " + mountPoint);
  EXPECT_TRUE(test::pathExists(mountPoint + "/inner"));
}

// A bind mount has the device of its source; it is still another mount.
TEST_F(RemovalTest, BindMountsAreNeverCrossed) {
  std::string source = tree.dir("home/Projects");
  tree.file("home/Projects/work");
  std::string mountPoint = tree.dir("home/c/bound");
  tree.file("home/c/sibling");
  test::ScopedBindMount bind(source, mountPoint);
  if (!bind.mounted()) GTEST_SKIP() << bind.whyNot();
  EXPECT_THROW(remove(home + "/c"), CleanerError);
  EXPECT_EQ(tally.errors,
            (std::vector<CleanError>{{mountPoint, "Refusing to cross mounted filesystem: " + mountPoint}}));
  // The mount shows the entries of Projects themselves, so a removal that entered it would have
  // deleted this file.
  EXPECT_TRUE(test::pathExists(source + "/work"));
  EXPECT_FALSE(test::pathExists(home + "/c/sibling"));

  tally = {};
  CleanerError top = thrownBy([&] { remove(mountPoint); });
  EXPECT_EQ(top.message(), "Refusing to cross mounted filesystem: " + mountPoint);
  EXPECT_TRUE(test::pathExists(source + "/work"));
}

TEST_F(RemovalTest, AnEntryReplacedBeforeItsUnlinkStays) {
  tree.file("home/c/victim", "old");
  tree.file("home/c/other", "new");
  int asked = 0;
  // The validator runs just before the second stat: swap the file there.
  auto swapOnSecondAsk = [&](const std::string& path) {
    // The path test comes first, so asked counts calls for victim alone. On the second one the
    // rename puts another inode under the same name, which is what the check before the unlink has
    // to notice.
    if (path == home + "/c/victim" && ++asked == 2) rename((home + "/c/other").c_str(), path.c_str());
  };
  CleanerError e = thrownBy([&] { remove(home + "/c/victim", false, swapOnSecondAsk); });
  EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation);
  EXPECT_EQ(e.message(), "Entry changed before removal: " + home + "/c/victim");
  EXPECT_EQ(test::readFile(home + "/c/victim"), "new");

  asked = 0;
  auto vanishOnSecondAsk = [&](const std::string& path) {
    if (++asked == 2) unlink(path.c_str());
  };
  // Works on the file that the first half left under the name victim. A missing entry is reported
  // like a replaced one.
  e = thrownBy([&] { remove(home + "/c/victim", false, vanishOnSecondAsk); });
  EXPECT_EQ(e.message(), "Entry changed before removal: " + home + "/c/victim");
}

TEST_F(RemovalTest, TheValidatorIsAskedBeforeAndRightBeforeTheUnlink) {
  tree.file("home/c/a");
  std::vector<std::string> asked;
  EXPECT_TRUE(remove(home + "/c", false, [&](const std::string& p) { asked.push_back(p); }));
  // A folder is asked about on entry and again after its contents are gone, so the calls for a are
  // nested between the two for c.
  EXPECT_EQ(asked, (std::vector<std::string>{home + "/c", home + "/c/a", home + "/c/a", home + "/c"}));

  tree.file("home/Projects/app/file");
  tally = {};
  // removeCacheTree is given no validator here: it applies its own rule and refuses an ordinary
  // project folder before touching its contents. removeLeftoverTree below accepts a folder in
  // .cache.
  CleanerError e = thrownBy([&] {
    auto parent = CoreFileSystem::openParent(home + "/Projects/app");
    CoreFileSystem::removeCacheTree(policy(), parent->fd.get(), "app", home + "/Projects/app",
                                    statFd(parent->fd.get())->device, 0, home + "/Projects/app", {}, tally, false,
                                    progress);
  });
  EXPECT_EQ(e.message(), "Path is not a recognized cache: " + home + "/Projects/app");
  EXPECT_TRUE(test::pathExists(home + "/Projects/app/file"));

  tree.file("home/.cache/com.example/x");
  auto parent = CoreFileSystem::openParent(home + "/.cache/com.example");
  EXPECT_TRUE(CoreFileSystem::removeLeftoverTree(policy(), parent->fd.get(), "com.example",
                                                 home + "/.cache/com.example", statFd(parent->fd.get())->device, 0,
                                                 home + "/.cache/com.example", {}, tally, false, progress));
}

TEST_F(RemovalTest, ACancelledRemovalReportsWhatItRemoved) {
  for (int i = 0; i < 6; ++i) tree.sizedFile("home/c/f" + std::to_string(i), 5000);
  auto stopAfterThree = [&](const std::string&) {
    // The count reaches 3 after the third unlink, so the stop is requested when the fourth file is
    // first asked about, and that file must survive. Cancellation is thrown and does not appear in
    // tally.errors.
    if (tally.itemsRemoved >= 3) stop.request_stop();
  };
  EXPECT_EQ(thrownBy([&] { remove(home + "/c", false, stopAfterThree); }), CleanerError::operationCancelled());
  EXPECT_EQ(tally.itemsRemoved, 3u);
  // f3 stands in for the removed files, as all six were made with the same size; it has to be
  // among those left for this to work.
  EXPECT_EQ(tally.bytesRemoved, 3 * physicalBytes(home + "/c/f3"));
  EXPECT_TRUE(tally.errors.empty());
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);

  // A run whose stop was already requested removes nothing more.
  EXPECT_EQ(thrownBy([&] { remove(home + "/c"); }), CleanerError::operationCancelled());
  EXPECT_TRUE(test::pathExists(home + "/c/f3"));
}

TEST_F(RemovalTest, TheDepthLimitIsAChildFailure) {
  UniqueFd current = CoreFileSystem::openDirectory(home);
  ASSERT_EQ(mkdirat(current.get(), "deep", 0755), 0);
  current = openDirectoryAt(current.get(), "deep", true);
  std::string path = home + "/deep";
  // The top folder deep has depth 0 and the d made at a given level has that depth. Levels up to
  // 256 are accepted and the one at 257 is refused, which is the folder that path names after the
  // loop.
  for (int level = 1; level <= 257; ++level) {
    ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
    current = openDirectoryAt(current.get(), "d", true);
    path += "/d";
  }
  current.reset();
  EXPECT_THROW(remove(home + "/deep"), CleanerError);
  ASSERT_FALSE(tally.errors.empty());
  // The folders above cannot go either and may add errors of their own, so the cause is looked for
  // at the front.
  EXPECT_EQ(tally.errors.front(), (CleanError{path, "Traversal depth limit: " + path}));
  EXPECT_TRUE(test::pathExists(path));
}

TEST_F(RemovalTest, AFileThatCannotBeRemovedIsRecordedAndTheRestGoes) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  tree.file("home/c/locked/x");
  tree.file("home/c/free");
  test::giveToUnprivilegedUser(tree.root());
  // Removing a name needs write permission on its folder, not on the file, so 0555 on locked
  // protects x. The tree is handed over first because the removal runs as the unprivileged user.
  chmod(tree.path("home/c/locked").c_str(), 0555);
  const std::string h = home;
  std::string why;
  bool ok = test::runUnprivileged(
      [&] {
        RemovalTally t;
        ClosureProgressCallback p([](const ProgressEvent&) {});
        auto parent = CoreFileSystem::openParent(h + "/c");
        try {
          CoreFileSystem::removeTree(policy(), parent->fd.get(), "c", h + "/c", statFd(parent->fd.get())->device, 0,
                                     h + "/c", {}, t, false, p, [](const std::string&) {});
          return false;
        } catch (const CleanerError&) {
        }
        // The two errors are x and then locked, which x keeps from being empty. The failure of c
        // is the exception caught above, and returning without one fails the test.
        return !test::pathExists(h + "/c/free") && t.errors.size() == 2 &&
               t.errors[0] ==
                   CleanError{h + "/c/locked/x", "Removing " + h + "/c/locked/x: " + systemErrorText(EACCES), EACCES};
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

}  // namespace
}  // namespace bm
