/*
 * Checks the descriptor-based filesystem layer against real files in a temporary tree: finding and
 * opening parents, listing folders, refusing symbolic links, matching exclusions and handling
 * cancellation. Expected failures are caught as CleanerError values through thrownBy and compared
 * by kind, by message or by both, so a change of wording can break a test. The fixture counts open
 * descriptors before the test body, and several tests compare that count again after a refused or
 * cancelled call. Absence and refusal are kept apart throughout: some calls answer a missing path
 * with an empty result, while others throw.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "platform/FileStatus.h"
#include "support/ProcessHelpers.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using Kind = CleanerError::Kind;

using test::thrownBy;

// Builds the error part of expected messages from the errno value, so the tests don't depend on
// how the platform words it.
std::string text(int error) {
  return systemErrorText(error);
}

// GoogleTest builds a new fixture for each test, so the tree and the descriptor count are not
// carried from one test to the next.
class CoreFileSystemTest : public ::testing::Test {
 protected:
  test::TempTree tree;
  // Must stay declared after tree: members are initialised in order, so descriptors the tree
  // itself may hold are already part of this baseline.
  int descriptorsBefore = test::openDescriptorCount();
};

TEST_F(CoreFileSystemTest, PosixErrorMessageCases) {
  CleanerError denied = CoreFileSystem::posixErrorMessage("Removing", "/x", EACCES);
  EXPECT_EQ(denied.kind(), Kind::AccessDenied);
  EXPECT_EQ(denied.message(), "Removing /x: " + text(EACCES));
  // EPERM and EACCES share one kind, so callers need a single check for a refused permission.
  EXPECT_EQ(CoreFileSystem::posixErrorMessage("Removing", "/x", EPERM).kind(), Kind::AccessDenied);
  // ELOOP is what a no-follow open reports for a symbolic link, hence a safety violation and not
  // an ordinary I/O error.
  EXPECT_EQ(CoreFileSystem::posixErrorMessage("Removing", "/x", ELOOP).kind(), Kind::SafetyViolation);
  EXPECT_EQ(CoreFileSystem::posixErrorMessage("Removing", "/x", ENOSPC).kind(), Kind::IoError);
}

TEST_F(CoreFileSystemTest, OpenParentRefusesTheRoot) {
  // Repeated slashes still mean the root, which has no last component and so no parent and name
  // pair to return.
  for (const char* path : {"/", "///"}) {
    CleanerError e = thrownBy([&] { CoreFileSystem::openParent(path); });
    EXPECT_EQ(e.kind(), Kind::SafetyViolation);
    EXPECT_EQ(e.message(), "The filesystem root cannot be operated on");
  }
}

TEST_F(CoreFileSystemTest, OpenParentOfATopLevelNameIsTheRoot) {
  auto parent = CoreFileSystem::openParent("/definitely-not-here-bm");
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->name, "definitely-not-here-bm");
  auto opened = statFd(parent->fd.get());
  auto root = statPath("/");
  ASSERT_TRUE(opened && root);
  // Inode numbers are unique only within one filesystem, so the device is compared as well to
  // prove that both are the same folder.
  EXPECT_EQ(opened->inode, root->inode);
  EXPECT_EQ(opened->device, root->device);
}

TEST_F(CoreFileSystemTest, OpenParentWalksDownWithoutTouchingTheLastComponent) {
  tree.file("a/b/file", "x");
  // The doubled and trailing slashes are dropped: the answer is a descriptor for a/b and the name
  // "file".
  auto parent = CoreFileSystem::openParent(tree.path("a/b//file/"));
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->name, "file");
  EXPECT_EQ(statFd(parent->fd.get())->inode, statPath(tree.path("a/b"))->inode);
  // The last component may be anything, even missing.
  EXPECT_TRUE(CoreFileSystem::openParent(tree.path("a/b/missing")));
}

TEST_F(CoreFileSystemTest, OpenParentWithAMissingAncestorIsAbsent) {
  // A missing ancestor gives an empty result instead of an exception, so callers must test the
  // result before using it.
  EXPECT_FALSE(CoreFileSystem::openParent(tree.path("missing/x/y")));
  // Any ancestor opened before the walk met the missing one must be closed again on this early
  // return.
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CoreFileSystemTest, OpenParentRefusesLinkedAndFileAncestors) {
  tree.dir("real/inside");
  tree.symlink(tree.path("real"), "link");
  tree.file("plain", "x");
  // real/inside exists, so an ordinary lookup would pass through the link. The failure therefore
  // comes from the link itself, not from a missing folder.
  std::string viaLink = tree.path("link/inside/x");
  CleanerError link = thrownBy([&] { CoreFileSystem::openParent(viaLink); });
  EXPECT_EQ(link.kind(), Kind::SafetyViolation);
  EXPECT_EQ(link.message(), "Opening ancestor of " + viaLink + ": " + text(ELOOP));
  std::string viaFile = tree.path("plain/x/y");
  CleanerError file = thrownBy([&] { CoreFileSystem::openParent(viaFile); });
  // A regular file in the middle of the path is a plain I/O error (ENOTDIR), unlike the link
  // above. Both messages name the whole requested path, not the ancestor that failed.
  EXPECT_EQ(file.kind(), Kind::IoError);
  EXPECT_EQ(file.message(), "Opening ancestor of " + viaFile + ": " + text(ENOTDIR));
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CoreFileSystemTest, OpenParentPassesNormalisationErrorsThrough) {
  CleanerError e = thrownBy([&] { CoreFileSystem::openParent("relative"); });
  EXPECT_EQ(e.kind(), Kind::InvalidPath);
  // A ".." component is refused, not folded: /a/../b is never quietly turned into /b.
  e = thrownBy([&] { CoreFileSystem::openParent("/a/../b"); });
  EXPECT_EQ(e.message(), "Relative path components are forbidden: /a/../b");
}

TEST_F(CoreFileSystemTest, StatEntryDoesNotFollowLinks) {
  tree.dir("d");
  tree.symlink(tree.path("d"), "link");
  UniqueFd root = CoreFileSystem::openDirectory(tree.root());
  // The entry is looked up by name relative to the descriptor, and the status describes the link,
  // not the folder it points to.
  auto link = CoreFileSystem::statEntry(root.get(), "link", tree.path("link"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->isSymlink());
  EXPECT_FALSE(CoreFileSystem::statEntry(root.get(), "missing", tree.path("missing")));
}

TEST_F(CoreFileSystemTest, OpenDirectoryRefusesLinksAndMissingFolders) {
  tree.dir("d");
  tree.symlink(tree.path("d"), "link");
  tree.file("f");
  CleanerError link = thrownBy([&] { CoreFileSystem::openDirectory(tree.path("link")); });
  EXPECT_EQ(link.kind(), Kind::SafetyViolation);
  EXPECT_EQ(link.message(), "Expected a non-symlink directory: " + tree.path("link"));
  CleanerError file = thrownBy([&] { CoreFileSystem::openDirectory(tree.path("f")); });
  EXPECT_EQ(file.message(), "Expected a non-symlink directory: " + tree.path("f"));
  // Unlike openParent, this call throws for a missing path, with the same ENOENT text whether the
  // last component or an ancestor is missing.
  for (std::string missing : {tree.path("missing"), tree.path("missing/deeper")}) {
    CleanerError e = thrownBy([&] { CoreFileSystem::openDirectory(missing); });
    EXPECT_EQ(e.kind(), Kind::IoError);
    EXPECT_EQ(e.message(), "Opening directory " + missing + ": " + text(ENOENT));
  }
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CoreFileSystemTest, RefuseSymlink) {
  tree.file("f");
  tree.symlink("f", "link");
  // A normal return does not prove that the path exists: a missing entry, or one below a missing
  // folder, passes too. Only a link that is present is refused.
  EXPECT_NO_THROW(CoreFileSystem::refuseSymlink(tree.path("missing")));
  EXPECT_NO_THROW(CoreFileSystem::refuseSymlink(tree.path("missing/x")));
  EXPECT_NO_THROW(CoreFileSystem::refuseSymlink(tree.path("f")));
  CleanerError e = thrownBy([&] { CoreFileSystem::refuseSymlink(tree.path("link")); });
  EXPECT_EQ(e.kind(), Kind::SafetyViolation);
  EXPECT_EQ(e.message(), "Symlinks are not allowed: " + tree.path("link"));
}

TEST_F(CoreFileSystemTest, ListingIsSortedAndKeepsTheCallersDescriptor) {
  tree.dir("empty");
  tree.file("full/b");
  tree.file("full/a");
  tree.file("full/.hidden");
  tree.file("full/f");
  tree.file("full/e\xcc\x81");  // decomposed é: after "f" by code point once composed
  UniqueFd empty = CoreFileSystem::openDirectory(tree.path("empty"));
  EXPECT_TRUE(CoreFileSystem::readDirectoryNames(empty.get(), tree.path("empty")).empty());
  UniqueFd full = CoreFileSystem::openDirectory(tree.path("full"));
  // Plain byte order would put the accented name before "f", since it starts with "e" (0x65
  // against 0x66). Composed, it is U+00E9, which is above "f", so it comes last. The returned name
  // keeps its original decomposed bytes.
  std::vector<std::string> expected = {".hidden", "a", "b", "f", "e\xcc\x81"};
  EXPECT_EQ(CoreFileSystem::readDirectoryNames(full.get(), tree.path("full"), {}), expected);
  // Listing again through the same descriptor sees everything again.
  EXPECT_EQ(CoreFileSystem::readDirectoryNames(full.get(), tree.path("full")), expected);
  // The caller's descriptor must survive both listings with its close-on-exec flag intact; a
  // closed one would give -1 here.
  EXPECT_EQ(fcntl(full.get(), F_GETFD), FD_CLOEXEC);
}

// The walk's unsorted listing holds the same names, each whole, and a buffer
// reused for a smaller folder holds only that folder's names.
TEST_F(CoreFileSystemTest, AnUnsortedListingHoldsTheSameNamesInOneBuffer) {
  for (const char* name : {"full/b", "full/a", "full/.hidden", "full/a-much-longer-name-than-fits-inline.dat",
                           "full/e\xcc\x81", "small/only"})
    tree.file(name);
  UniqueFd full = CoreFileSystem::openDirectory(tree.path("full"));
  CoreFileSystem::PackedNames names;
  CoreFileSystem::readDirectoryNamesUnsorted(full.get(), tree.path("full"), {}, names);
  std::vector<std::string> listed;
  for (size_t i = 0; i < names.size(); ++i) listed.emplace_back(names[i]);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> sorted = CoreFileSystem::readDirectoryNames(full.get(), tree.path("full"));
  // Sorted again because readDirectoryNames orders by composed form, while std::sort compares
  // bytes: here the accented name moves in front of "f". Without this step the two lists would
  // differ in order alone.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
  // Each name is followed by a zero byte just past its size, so data() can be handed to C calls
  // without a copy.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].data()[names[i].size()], '\0');

  UniqueFd small = CoreFileSystem::openDirectory(tree.path("small"));
  // The buffer still holds five names at this point; the call must replace them, not append to
  // them.
  CoreFileSystem::readDirectoryNamesUnsorted(small.get(), tree.path("small"), {}, names);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "only");

  // The bytes 0xff and 0xfe cannot occur in UTF-8, so the unsorted listing has to refuse this
  // folder too.
  tree.file("bad/\xff\xfe");
  UniqueFd bad = CoreFileSystem::openDirectory(tree.path("bad"));
  CleanerError e =
      thrownBy([&] { CoreFileSystem::readDirectoryNamesUnsorted(bad.get(), tree.path("bad"), {}, names); });
  EXPECT_EQ(e.kind(), Kind::SafetyViolation);
}

TEST_F(CoreFileSystemTest, ListingRefusesNamesThatAreNotUtf8) {
  tree.file("bad/\xff\xfe");
  tree.file("bad/ok");
  UniqueFd fd = CoreFileSystem::openDirectory(tree.path("bad"));
  // One bad name fails the whole listing; the valid "ok" beside it is not returned as a partial
  // result.
  CleanerError e = thrownBy([&] { CoreFileSystem::readDirectoryNames(fd.get(), tree.path("bad")); });
  EXPECT_EQ(e.kind(), Kind::SafetyViolation);
  EXPECT_EQ(e.message(), "Directory contains a filename that is not valid UTF-8: " + tree.path("bad"));
  EXPECT_GE(fcntl(fd.get(), F_GETFD), 0);
  // The test's own descriptor is not in the baseline, so it must be closed before the counts are
  // compared.
  fd.reset();
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CoreFileSystemTest, ListingStopsBeforeReadingWhenCancelled) {
  tree.file("d/a");
  UniqueFd fd = CoreFileSystem::openDirectory(tree.path("d"));
  std::stop_source task;
  task.request_stop();
  CleanerError e = thrownBy([&] { CoreFileSystem::readDirectoryNames(fd.get(), tree.path("d"), task.get_token()); });
  EXPECT_EQ(e.kind(), Kind::OperationCancelled);
  EXPECT_EQ(e.message(), "Operation cancelled");
  // The cancelled call leaves the descriptor usable and not part-way through: without a token, the
  // same one still lists "a".
  EXPECT_EQ(CoreFileSystem::readDirectoryNames(fd.get(), tree.path("d")), std::vector<std::string>{"a"});
  fd.reset();
  EXPECT_EQ(test::openDescriptorCount(), descriptorsBefore);
}

TEST_F(CoreFileSystemTest, ListingASearchOnlyDescriptorFails) {
  tree.dir("d");
  UniqueFd parent = CoreFileSystem::openDirectory(tree.root());
  // Passing true asks for a search-only descriptor: entries can be reached through it, but reading
  // its names fails with EBADF.
  UniqueFd search = openDirectoryAt(parent.get(), "d", true);
  ASSERT_TRUE(search);
  CleanerError e = thrownBy([&] { CoreFileSystem::readDirectoryNames(search.get(), tree.path("d")); });
  EXPECT_EQ(e.message(), "Reading directory " + tree.path("d") + ": " + text(EBADF));
}

TEST_F(CoreFileSystemTest, SearchOpensNeedNoReadRightButListingDoes) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  tree.file("locked/inner/f");
  // Mode 0311 has no read bit for owner, group or others, only search (plus write for the owner).
  // The folder can be passed through but not listed, whichever class the user falls in.
  chmod(tree.path("locked").c_str(), 0311);
  test::giveToUnprivilegedUser(tree.root());
  chmod(tree.path("locked").c_str(), 0311);
  chown(tree.path("locked").c_str(), 0, 0);
  std::string why;
  std::string root = tree.root();
  // The body reports through its bool result instead of EXPECT, and why is printed if that result
  // is false.
  bool ok = test::runUnprivileged(
      [&] {
        // An ancestor that cannot be read is still passed through.
        auto parent = CoreFileSystem::openParent(root + "/locked/inner/f");
        if (!parent || parent->name != "f") return false;
        try {
          CoreFileSystem::openDirectory(root + "/locked");  // a readable open is refused
          return false;
        } catch (const CleanerError& e) {
          return e.kind() == CleanerError::Kind::AccessDenied &&
                 e.message() == "Opening directory " + root + "/locked: " + systemErrorText(EACCES);
        }
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

TEST_F(CoreFileSystemTest, MatchesExclusion) {
  struct Case {
    std::string path;
    std::string root;
    std::vector<std::string> patterns;
    bool excluded;
  };
  const Case cases[] = {
      {"/p/x", "/p", {}, false},
      {"/p/x", "/p", {"", ""}, false},
      {"/home/a/.cache/thumbnails/x", "/home", {"/HOME/A/.Cache/Thumbnails"}, true},
      {"/home/a/.cache/thumbnails", "/home", {"/HOME/A/.Cache/Thumbnails"}, true},
      {"/home/a/.cache/thumbnailsOld", "/home", {"/home/a/.cache/thumbnails"}, false},
      {"/p/node_modules_old/x", "/p", {"node_modules"}, true},
      {"/p/a.log", "/p", {"*.log"}, true},
      {"/p/.a.log", "/p", {"*.log"}, false},
      {"/r/Build/x", "/r", {"Build/*"}, true},
      {"/r/build/x", "/r", {"Build/*"}, false},
      {"/r/Build", "/r/Build", {"Bui?d"}, true},
      {"/r/keep", "/r", {"", "*.tmp", "kee[p]"}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CoreFileSystem::matchesExclusion(c.path, c.root, c.patterns), c.excluded) << c.path;
}

TEST_F(CoreFileSystemTest, GlobMatchesUsesPeriodRuleOnly) {
  // A star also crosses slashes, but a leading period has to be matched by a literal one, and case
  // counts.
  EXPECT_TRUE(globMatches("a/b", "*"));
  EXPECT_FALSE(globMatches(".x", "*"));
  EXPECT_TRUE(globMatches(".x", ".*"));
  EXPECT_FALSE(globMatches("A", "a"));
}

TEST_F(CoreFileSystemTest, ThrowIfCancelled) {
  // A default-constructed token has no stop source behind it, so it can never report a stop.
  const std::stop_token never;
  CleanerError own(Kind::OperationCancelled, "Stopped by the user");
  // An error that is itself a cancellation is thrown on unchanged, keeping its own text, even
  // though the token has not fired.
  CleanerError e = thrownBy([&] { CoreFileSystem::throwIfCancelled(own, never); });
  EXPECT_EQ(e, own);
  // With no stop requested, other errors are not thrown, which leaves the caller to deal with
  // them.
  EXPECT_NO_THROW(CoreFileSystem::throwIfCancelled(CleanerError::ioError("x"), never));
  // Once a stop is requested, the standard cancellation error replaces whatever failure was passed
  // in.
  e = thrownBy([&] { CoreFileSystem::throwIfCancelled(CleanerError::ioError("x"), test::stoppedToken()); });
  EXPECT_EQ(e, CleanerError::operationCancelled());
}

TEST_F(CoreFileSystemTest, DescriptorRelativeHelpers) {
  tree.dir("d");
  tree.file("f");
  tree.symlink("d", "link");
  UniqueFd root = CoreFileSystem::openDirectory(tree.root());
  const std::optional<FileStatus> status = statAt(root.get(), "link");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->isSymlink());
  EXPECT_FALSE(statAt(root.get(), "missing"));
  // These helpers report through an empty result and errno instead of throwing, so errno must be
  // read before another call can change it.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(openSearchNoFollow(root.get(), "link"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(openDirectoryAt(root.get(), "link", false));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(openDirectoryAt(root.get(), "d", false));
  // The last argument says whether a directory is meant. Without it the folder is refused and
  // stays in place, which the next call relies on.
  EXPECT_EQ(unlinkEntryAt(root.get(), "d", false), -1);
  EXPECT_EQ(unlinkEntryAt(root.get(), "d", true), 0);
  EXPECT_EQ(unlinkEntryAt(root.get(), "f", false), 0);
  EXPECT_FALSE(test::pathExists(tree.path("f")));
}

}  // namespace
}  // namespace bm
