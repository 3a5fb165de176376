/*
 * Checks the file-identity layer against the real kernel: reading status without following links,
 * opening paths that must hold no link, and proving that an open folder is still the one its path
 * names. Most tests build a small tree, hold a descriptor into it, change the tree or the mounts,
 * and ask again. Expected values come from stat, statx or errno where they depend on the machine.
 * Tests that need mounts, enforced permissions or a certain file system skip themselves when the
 * machine cannot provide them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "platform/RealPath.h"
#include "support/ProcessHelpers.h"
#include "support/ScopedMount.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(FileStatusTest, MatchesStatAndNeverFollowsTheFinalLink) {
  test::TempTree tree;
  tree.sizedFile("dir/file", 10000);
  tree.hardlink("dir/file", "dir/second");
  tree.symlink("file", "dir/link");
  UniqueFd dir = openDirectoryForSearch(AT_FDCWD, tree.path("dir"));
  ASSERT_TRUE(dir);
  auto status = statAt(dir.get(), "file");
  ASSERT_TRUE(status);
  struct stat st;
  ASSERT_EQ(stat(tree.path("dir/file").c_str(), &st), 0);
  EXPECT_EQ(status->device, st.st_dev);
  EXPECT_EQ(status->inode, st.st_ino);
  EXPECT_EQ(status->size, 10000u);
  EXPECT_EQ(status->linkCount, 2u);
  // st_blocks counts units of 512 bytes, whatever the block size of the file system.
  EXPECT_EQ(status->allocatedBytes(), static_cast<uint64_t>(st.st_blocks) * 512);
  EXPECT_EQ(status->modified, (FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}));
  EXPECT_TRUE(status->isRegular());

  auto link = statAt(dir.get(), "link");
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->isSymlink());
  // A link has an inode of its own, so an equal number here would mean the link had been followed.
  EXPECT_NE(link->inode, status->inode);

  // An empty name asks about the descriptor itself, so it must agree with statFd below.
  auto self = statAt(dir.get(), "");
  ASSERT_TRUE(self);
  EXPECT_TRUE(self->isDirectory());
  EXPECT_EQ(statPath(tree.path("dir/link")), link);
  EXPECT_EQ(statFd(dir.get()), self);

  // Cleared first so that ENOENT can only come from the call below.
  errno = 0;
  EXPECT_FALSE(statAt(dir.get(), "missing"));
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileStatusTest, BirthTimeIsThereOnlyWhenTheFileSystemReportsIt) {
  test::TempTree tree;
  tree.file("f");
  struct statx sx {};
  // Whether birth times exist depends on where the test folder lives, so the kernel is asked
  // directly and the result must agree with its answer mask.
  ASSERT_EQ(statx(AT_FDCWD, tree.path("f").c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx), 0);
  EXPECT_EQ(statPath(tree.path("f"))->born.has_value(), (sx.stx_mask & STATX_BTIME) != 0);
  // procfs keeps no birth times.
  auto proc = statPath("/proc/self/stat");
  ASSERT_TRUE(proc);
  EXPECT_FALSE(proc->born.has_value());
}

TEST(FileStatusTest, DevicesAreTheFull64BitNumber) {
  for (const char* path : {"/", "/proc/self", "/dev/null", "/dev/shm"}) {
    struct stat st;
    // Paths this machine lacks are left out. The others usually lie on several file systems, which
    // gives different device numbers to compare.
    if (lstat(path, &st) != 0) continue;
    auto status = statPath(path);
    ASSERT_TRUE(status) << path;
    EXPECT_EQ(status->device, static_cast<uint64_t>(st.st_dev)) << path;
  }
}

class NoSymlinkOpenTest : public ::testing::TestWithParam<bool> {
 protected:
  // openat2, or the per-component fallback of kernels without it.
  UniqueFd open(int dirfd, const std::string& name, int flags, mode_t mode = 0) const {
    // The parameter picks the opener, so each TEST_P below runs once per implementation and both
    // must keep the same rules.
    return GetParam() ? openNoSymlinks(dirfd, name, flags, mode) : openNoSymlinksPerComponent(dirfd, name, flags, mode);
  }
};

INSTANTIATE_TEST_SUITE_P(Openers, NoSymlinkOpenTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "openat2" : "perComponent"; });

TEST_P(NoSymlinkOpenTest, ALinkInAnyComponentIsRefusedWithEloop) {
  test::TempTree tree;
  tree.file("real/inner/file", "x");
  tree.symlink("real", "linkToReal");
  tree.symlink("inner", "real/linkToInner");
  tree.symlink("file", "real/inner/linkToFile");
  struct Case {
    std::string path;
    int flags;
  };
  // The link stands first, in the middle or last in the path. A plain open with O_PATH and
  // O_NOFOLLOW would succeed on a final link and return the link itself, so the O_PATH rows need a
  // refusal of their own.
  const Case cases[] = {
      {"linkToReal/inner/file", O_RDONLY},          {"real/linkToInner/file", O_RDONLY},
      {"real/inner/linkToFile", O_RDONLY},          {"linkToReal", O_PATH | O_DIRECTORY},
      {"real/linkToInner", O_RDONLY | O_DIRECTORY}, {"real/inner/linkToFile", O_PATH},
  };
  UniqueFd root = openDirectoryForSearch(AT_FDCWD, tree.root());
  ASSERT_TRUE(root);
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(open(root.get(), c.path, c.flags)) << c.path;
    EXPECT_EQ(errno, ELOOP) << c.path;
    errno = 0;
    // The same path again in absolute form, to show that the rule does not depend on starting from
    // a folder descriptor.
    EXPECT_FALSE(open(AT_FDCWD, tree.path(c.path), c.flags)) << c.path;
    EXPECT_EQ(errno, ELOOP) << c.path;
  }
  // The same tree without a link in the path does open, so the refusals above are due to the
  // links.
  EXPECT_TRUE(open(root.get(), "real/inner/file", O_RDONLY));
  UniqueFd created = open(root.get(), "real/new", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(created);
  EXPECT_EQ(statFd(created.get())->mode & 0777, 0600u);
  // O_CLOEXEC is always on.
  EXPECT_TRUE(fcntl(created.get(), F_GETFD) & FD_CLOEXEC);
}

// A folder opened earlier is still at its path only while the path, read
// without links, names that very folder.
TEST(FileStatusTest, AnOpenFolderIsStillAtItsPathOnlyWhileThePathNamesIt) {
  test::TempTree tree;
  const std::string folder = tree.dir("home/F1");
  tree.dir("home/G");
  UniqueFd held = openNoSymlinks(AT_FDCWD, folder, O_PATH | O_DIRECTORY);
  ASSERT_TRUE(held);
  EXPECT_TRUE(isStillAt(held.get(), folder));
  EXPECT_FALSE(isStillAt(held.get(), tree.path("home/G")));
  // The descriptor follows the folder through a rename, so the old path stops matching and the new
  // one starts to.
  ASSERT_EQ(std::rename(folder.c_str(), tree.path("home/F2").c_str()), 0);
  EXPECT_FALSE(isStillAt(held.get(), folder)) << "renamed";
  EXPECT_TRUE(isStillAt(held.get(), tree.path("home/F2")));
  // The old name exists again but is a new folder, so finding something at the path is not enough;
  // it has to be the held one.
  tree.dir("home/F1");
  EXPECT_FALSE(isStillAt(held.get(), folder)) << "another folder of the same name";
  // The link leads to the very folder that is held, so a check that followed links would wrongly
  // say yes.
  tree.symlink(tree.path("home/F2"), "home/L");
  EXPECT_FALSE(isStillAt(held.get(), tree.path("home/L"))) << "reached only through a link";
  std::filesystem::remove_all(tree.path("home/F2"));
  EXPECT_FALSE(isStillAt(held.get(), tree.path("home/F2"))) << "deleted";
}

// A mount placed over the folder, or over a folder above it, leaves the
// descriptor's own path as it was; the path names what is on top then.
TEST(FileStatusTest, AFolderUnderAMountIsNotAtItsPath) {
  test::TempTree tree;
  const std::string folder = tree.dir("home/Docs");
  const std::string above = tree.path("home");
  UniqueFd held = openDirectoryForSearch(AT_FDCWD, folder);
  ASSERT_TRUE(held);
  struct Case {
    const char* name;
    std::string where;
    bool bind;  // the folder bound onto itself: the same folder, another mount
  };
  // The bind case is the hard one: device and inode are the same on both sides, so only the mount
  // tells the path's folder from the held one.
  for (const Case& c :
       {Case{"a file system over the folder", folder, false}, Case{"a file system over the home", above, false},
        Case{"the folder bound over itself", folder, true}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(isStillAt(held.get(), folder));
    // Declared inside the loop so that each mount is gone before the next round, which begins by
    // checking that the folder is at its path again.
    std::optional<test::ScopedTmpfs> disk;
    std::optional<test::ScopedBindMount> bound;
    if (c.bind)
      bound.emplace(folder, c.where);
    else
      disk.emplace(c.where);
    if (!(c.bind ? bound->mounted() : disk->mounted())) GTEST_SKIP() << (c.bind ? bound->whyNot() : disk->whyNot());
    EXPECT_FALSE(isStillAt(held.get(), folder));
  }
  EXPECT_TRUE(isStillAt(held.get(), folder)) << "once the mounts are gone";
}

// A run's proofs skip the second look only while no mount came or went
// since the run began; once one did, every proof looks again.
TEST(FileStatusTest, ARunSeesEveryMountThatCameOrWentSinceItBegan) {
  test::TempTree tree;
  const std::string folder = tree.dir("home/Docs");
  // Must exist before the first mount below, since it reports only changes made after it began.
  MountChanges mounts;
  UniqueFd held = openDirectoryForSearch(AT_FDCWD, folder);
  ASSERT_TRUE(held);
  const FileStatus status = *statFd(held.get());
  EXPECT_FALSE(mounts.seen());
  EXPECT_TRUE(isStillAt(held.get(), folder, status, mounts));
  {
    // The block ends the mount before the checks that follow: a mount that has already gone must
    // still be noticed.
    test::ScopedTmpfs disk(tree.dir("elsewhere"));
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  }
  EXPECT_TRUE(mounts.seen()) << "a mount came and went";
  EXPECT_TRUE(mounts.seen()) << "and it stays seen";
  // A seen change does not make the answer no. It calls for another look, and the folder is still
  // in place because the mount was elsewhere.
  EXPECT_TRUE(isStillAt(held.get(), folder, status, mounts));
  // Now the mount covers the folder itself. The status passed in is the old, still matching one,
  // so only the fresh look can give the right answer.
  test::ScopedTmpfs over(folder);
  EXPECT_FALSE(isStillAt(held.get(), folder, status, mounts));
}

TEST(FileStatusTest, RealPathResolvesLinksAndDotsOrGivesNothing) {
  test::TempTree tree;
  tree.file("real/inner/file", "x");
  tree.symlink("real", "linkToReal");
  tree.symlink("missing", "dangling");
  // The temporary folder may itself be reached through a link, so expected paths start from its
  // resolved form.
  const std::string root = std::filesystem::canonical(tree.root()).string();
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"real/inner/file", root + "/real/inner/file"},
      {"linkToReal/inner", root + "/real/inner"},
      {"real/inner/../inner/./file", root + "/real/inner/file"},
      {"real/missing", std::nullopt},
      {"dangling", std::nullopt},
      {"real/inner/file/below", std::nullopt},
  };
  for (const auto& [relative, resolved] : cases) EXPECT_EQ(realPath(tree.path(relative)), resolved) << relative;
  // The existing part is resolved and the missing rest kept.
  EXPECT_EQ(resolveExistingLinks(tree.path("linkToReal/new/deeper")), root + "/real/new/deeper");
}

TEST(FileStatusTest, SearchOpensNeedNoReadRight) {
  // A user who bypasses file modes, such as root, could list the folder anyway, and the refusal
  // below would not happen.
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  test::TempTree tree;
  // Lets the unprivileged user pass through the tree's top folder, which might otherwise be closed
  // to others.
  chmod(tree.root().c_str(), 0755);
  tree.dir("searchOnly/closed", 0000);
  // Done after "closed" is made, because mode 0111 allows passing through but not creating
  // entries.
  chmod(tree.path("searchOnly").c_str(), 0111);
  std::string base = tree.path("searchOnly");
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        // Opening "closed" works although its own mode is 0000: a search-only open needs search
        // permission on the folders above, not rights on the target.
        bool search = openDirectoryForSearch(AT_FDCWD, base).valid() &&
                      openDirectoryForSearch(AT_FDCWD, base + "/closed").valid();
        // Cleared so that EACCES is known to come from the listing attempt.
        errno = 0;
        bool listingRefused = !openDirectoryForListing(AT_FDCWD, base).valid() && errno == EACCES;
        return search && listingRefused;
      },
      &why))
      << why;
}

TEST(CloneAttributesTest, LiveReaderAnswersNothingWhereExtentsCannotBeShared) {
  test::TempTree tree;
  tree.sizedFile("f", 8192);
  tree.dir("d");
  UniqueFd dir = openDirectoryForSearch(AT_FDCWD, tree.root());
  long type = 0;
  {
    struct statfs fs;
    ASSERT_EQ(fstatfs(dir.get(), &fs), 0);
    type = fs.f_type;
  }
  // On these two file system types the reader could have a real answer, so the expectation of none
  // would not hold.
  if (type == 0x9123683E || type == 0x58465342) GTEST_SKIP() << "the test folder can share extents";
  for (int i = 0; i < 2; ++i) {  // the second answer comes from the per-device cache
    EXPECT_EQ(CloneAttributeReader::live().read(dir.get(), "f", *statAt(dir.get(), "f")), std::nullopt);
  }
  // A folder gets no answer either.
  EXPECT_EQ(CloneAttributeReader::live().read(dir.get(), "d", *statAt(dir.get(), "d")), std::nullopt);
}

// A predicate built without a function says no to everything and reports that it cannot say yes.
// With one, the function's answer for the path is passed on.
TEST(CloneAttributesTest, NothingIsDatalessUnlessATestSaysSo) {
  FileStatus status;
  EXPECT_FALSE(DatalessPredicate().isDataless(status, "/home/u/file"));
  EXPECT_FALSE(DatalessPredicate().mayAnswerYes());
  const DatalessPredicate cloud([](const FileStatus&, const std::string& path) { return path == "/cloud"; });
  EXPECT_TRUE(cloud.mayAnswerYes());
  EXPECT_TRUE(cloud.isDataless(status, "/cloud"));
  EXPECT_FALSE(cloud.isDataless(status, "/local"));
}

}  // namespace
}  // namespace bm
