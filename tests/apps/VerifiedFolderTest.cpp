/*
 * These tests check that folders are opened one path component at a time without following links,
 * that a folder can be held to the identity seen at an earlier look, and that only small regular
 * files are read through such a folder. They work on real temporary trees and swap entries between
 * calls to imitate a race. Two of them count open descriptors before and after, so a refused open
 * that kept one would show. The last test covers the timestamps and identities used for comparing
 * files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "apps/FileIdentity.h"
#include "apps/VerifiedFolder.h"
#include "platform/CloneAttributes.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using Kind = ChildOpen::Kind;

TEST(VerifiedFolderTest, OpensByComponentsAndRefusesWhatItMustNot) {
  test::TempTree tree;
  tree.dir("a/b/c");
  tree.symlink(tree.path("a/b"), "a/link");
  tree.file("a/file", "x");
  // Counted once the tree is built. Each answer in the loop closes its descriptor when it goes out
  // of scope, so any surplus afterwards comes from a folder left open on the way down.
  const int before = test::openDescriptorCount();
  struct Case {
    std::string path;
    Kind kind;
    int error;
  };
  // Doubled and trailing slashes are harmless, but "." and ".." are refused with EINVAL rather
  // than resolved. The last path is built with an explicit length of 5, since without it the
  // string would end at the NUL and become "/tm".
  const Case cases[] = {
      {tree.path("a/b/c"), Kind::opened, 0},
      {tree.root() + "//a//b/", Kind::opened, 0},
      {tree.path("a/link/c"), Kind::isLink, 0},
      {tree.path("a/file/c"), Kind::notDirectory, 0},
      {tree.path("a/missing/c"), Kind::notFound, 0},
      {"relative/path", Kind::failed, EINVAL},
      {tree.path("a/./b"), Kind::failed, EINVAL},
      {tree.path("a/../a"), Kind::failed, EINVAL},
      {std::string("/tm\0p", 5), Kind::failed, EINVAL},
  };
  for (const Case& c : cases) {
    ChildOpen answer = openDirectoryByComponents(c.path);
    EXPECT_EQ(answer.kind, c.kind) << c.path;
    EXPECT_EQ(answer.error, c.error) << c.path;
    EXPECT_EQ(answer.fd.valid(), c.kind == Kind::opened) << c.path;
  }
  EXPECT_EQ(test::openDescriptorCount(), before);

  // The root has no component to walk through, so it is a case of its own.
  ChildOpen root = openDirectoryByComponents("/");
  ASSERT_TRUE(root.opened());
  EXPECT_TRUE(root.status.isDirectory());
  // The last folder can be listed.
  ChildOpen last = openDirectoryByComponents(tree.path("a/b"));
  ASSERT_TRUE(last.opened());
  EXPECT_TRUE(statNoFollow(last.fd.get(), "c"));
  // A descriptor opened with O_PATH can serve as a starting point for lookups but cannot be read,
  // so its absence here is what makes listing possible.
  EXPECT_EQ(::fcntl(last.fd.get(), F_GETFL) & O_PATH, 0);
}

TEST(VerifiedFolderTest, ASearchOnlyFolderOpensNamesButCannotBeListed) {
  test::TempTree tree;
  tree.file("folder/inner", "x");
  ChildOpen parent = openDirectoryByComponents(tree.root());
  ASSERT_TRUE(parent.opened());
  // Passing false asks for a folder used only to reach names below it. The result is an O_PATH
  // descriptor, which is enough for opening "inner" relative to it.
  ChildOpen search = openVerifiedChildDirectory(parent.fd.get(), "folder", false);
  ASSERT_TRUE(search.opened());
  EXPECT_NE(::fcntl(search.fd.get(), F_GETFL) & O_PATH, 0);
  EXPECT_TRUE(readSmallRegularFile(search.fd.get(), "inner", 10));
}

// A name swapped for a link or another folder after the first look is
// never taken for the folder first seen.
TEST(VerifiedFolderTest, ASwapAfterTheFirstLookIsRefused) {
  test::TempTree tree;
  tree.dir("parent/child");
  tree.dir("elsewhere");
  ChildOpen parent = openDirectoryByComponents(tree.path("parent"));
  ASSERT_TRUE(parent.opened());
  // This status is the reference for all later opens in the test. The parent stays open
  // throughout, so only what the name "child" leads to changes.
  std::optional<FileStatus> firstLook = statNoFollow(parent.fd.get(), "child");
  ASSERT_TRUE(firstLook);
  const int before = test::openDescriptorCount();

  // Renaming keeps the first folder alive, so the new one cannot be given its inode number and
  // pass for it by chance.
  ASSERT_EQ(::rename(tree.path("parent/child").c_str(), tree.path("old").c_str()), 0);
  tree.dir("parent/child");
  ChildOpen replaced = openDirectorySeenAs(parent.fd.get(), "child", true, *firstLook);
  EXPECT_EQ(replaced.kind, Kind::failed);
  // ESTALE marks a real folder that is not the one first seen. A link or a missing name is
  // reported under its own kind instead, as the next steps show.
  EXPECT_EQ(replaced.error, ESTALE);

  ASSERT_EQ(::rmdir(tree.path("parent/child").c_str()), 0);
  tree.symlink(tree.path("elsewhere"), "parent/child");
  for (bool forReading : {true, false})
    EXPECT_EQ(openDirectorySeenAs(parent.fd.get(), "child", forReading, *firstLook).kind, Kind::isLink);
  // Without a first look to compare with, a link is still refused.
  EXPECT_EQ(openVerifiedChildDirectory(parent.fd.get(), "child", true).kind, Kind::isLink);

  ASSERT_EQ(::unlink(tree.path("parent/child").c_str()), 0);
  EXPECT_EQ(openDirectorySeenAs(parent.fd.get(), "child", true, *firstLook).kind, Kind::notFound);
  EXPECT_EQ(test::openDescriptorCount(), before);
}

TEST(VerifiedFolderTest, ReadsOnlySmallRegularFiles) {
  test::TempTree tree;
  tree.file("d/empty", "");
  tree.file("d/ten", "0123456789");
  tree.symlink(tree.path("d/ten"), "d/link");
  ::mkfifo(tree.path("d/pipe").c_str(), 0644);
  ChildOpen d = openDirectoryByComponents(tree.path("d"));
  ASSERT_TRUE(d.opened());
  // An empty file gives a present but empty string, which callers can tell from the absent value
  // of a refusal.
  EXPECT_EQ(readSmallRegularFile(d.fd.get(), "empty", 10), std::optional<std::string>(""));
  EXPECT_EQ(readSmallRegularFile(d.fd.get(), "ten", 10), std::optional<std::string>("0123456789"));
  // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9, not cut
  // short.
  EXPECT_FALSE(readSmallRegularFile(d.fd.get(), "ten", 9));
  EXPECT_FALSE(readSmallRegularFile(d.fd.get(), "link", 100));
  // A plain blocking open of a pipe with no writer would wait forever, so the call has to return
  // without waiting for one.
  EXPECT_FALSE(readSmallRegularFile(d.fd.get(), "pipe", 100));
  EXPECT_FALSE(readSmallRegularFile(d.fd.get(), "missing", 100));
  // The predicate can veto a file by its status or name. "ten" was readable above and fits the
  // limit of 100, so the refusal is due to the predicate alone.
  const DatalessPredicate tenIsDataless([](const FileStatus&, const std::string& name) { return name == "ten"; });
  EXPECT_FALSE(readSmallRegularFile(d.fd.get(), "ten", 100, tenIsDataless));
}

TEST(FileIdentityTest, TimestampsAndIdentitiesCompareEveryPart) {
  EXPECT_LT((FileTimestamp{5, 900}), (FileTimestamp{6, 0}));
  EXPECT_LT((FileTimestamp{5, 100}), (FileTimestamp{5, 200}));
  // Seconds round down so that the nanoseconds stay positive: -1.5 becomes -2 seconds plus
  // 500000000 nanoseconds. Dates too large for the integer are clamped to its ends below, as
  // converting such a double directly would be undefined.
  EXPECT_EQ(fileTimestampFromDate(Date::fromSeconds(-1.5)), (FileTimestamp{-2, 500000000}));
  EXPECT_EQ(fileTimestampFromDate(Date::fromSeconds(7.25)), (FileTimestamp{7, 250000000}));
  EXPECT_EQ(fileTimestampFromDate(Date::fromSeconds(1e300)).seconds, INT64_MAX);
  EXPECT_EQ(fileTimestampFromDate(Date::fromSeconds(-1e300)).seconds, INT64_MIN);
  EXPECT_EQ(latestFileTimestamp({}), std::nullopt);
  // Seconds decide before nanoseconds, so {4, 0} beats {3, 9}. An empty list has no latest time.
  EXPECT_EQ(latestFileTimestamp({{3, 1}, {4, 0}, {3, 9}}), (FileTimestamp{4, 0}));

  LaneFileIdentity a{1ull << 40, 7, {10, 1}, FileTimestamp{5, 5}, 100};
  LaneFileIdentity b = a;
  EXPECT_EQ(a, b);
  // One nanosecond in the birth time is enough to make two identities differ.
  b.birthtime->nanoseconds = 6;
  EXPECT_NE(a, b);
  // An absent birth time is not a zero one.
  b.birthtime.reset();
  LaneFileIdentity zero = a;
  zero.birthtime = FileTimestamp{0, 0};
  EXPECT_NE(b, zero);
  LaneFileIdentity otherDevice = a;
  otherDevice.dev = 1;  // equal in its low 32 bits
  EXPECT_NE(a, otherDevice);
}

}  // namespace
}  // namespace bm
