/*
 * Tests the lower-level directory functions: listing entries with their kinds, streaming names
 * through reused buffers, and opening folders without following links. The listing functions throw
 * CleanerError on failure, whereas the opening functions return an empty result and the stream
 * returns null with errno set. The listing tests also check that a descriptor lent by the caller
 * stays open and can be listed again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "base/CleanerError.h"
#include "fs/DirectoryListing.h"
#include "platform/FileStatus.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::TempTree;

// Directory order is up to the filesystem, so results are put in name order before being compared
// with a fixed list.
std::vector<DirectoryEntry> sorted(std::vector<DirectoryEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}

// F_GETFD only reads the descriptor's flags, so the probe changes nothing and fails once the
// descriptor is closed.
bool isOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

class DirectoryListingTest : public ::testing::Test {
 protected:
  TempTree tree;
};

TEST_F(DirectoryListingTest, ListsKindsAndLeavesTheCallersDescriptorOpen) {
  tree.dir("d/sub");
  tree.file("d/f", "x");
  tree.file("d/.hidden");
  tree.symlink("f", "d/link");
  // The path is absolute, so AT_FDCWD is only a placeholder and the current folder plays no part.
  UniqueFd fd = openChildDirectory(AT_FDCWD, tree.path("d"));
  ASSERT_TRUE(fd);
  // Kinds describe the entry itself: link points to the regular file f but is still reported as a
  // link.
  const std::vector<DirectoryEntry> expected = {{".hidden", DirectoryEntryKind::regular},
                                                {"f", DirectoryEntryKind::regular},
                                                {"link", DirectoryEntryKind::link},
                                                {"sub", DirectoryEntryKind::directory}};
  EXPECT_EQ(sorted(listDirectoryEntries(fd.get(), tree.path("d"))), expected);
  EXPECT_TRUE(isOpen(fd.get()));
  // A second listing of the same descriptor sees the same entries.
  EXPECT_EQ(sorted(readDirectoryListing(fd.get(), tree.path("d"), {})), expected);
}

TEST_F(DirectoryListingTest, UnknownEntryTypesAreOther) {
  tree.dir("d/sub");
  tree.file("d/f");
  UniqueFd fd = openChildDirectory(AT_FDCWD, tree.path("d"));
  // With the entry types withheld, even the real folder sub comes back as other. The listing does
  // not look the kind up, so callers must not read other as "not a directory".
  EXPECT_EQ(sorted(listDirectoryEntries(fd.get(), tree.path("d"), EntryTypes::hidden)),
            (std::vector<DirectoryEntry>{{"f", DirectoryEntryKind::other}, {"sub", DirectoryEntryKind::other}}));
}

TEST_F(DirectoryListingTest, CancelledListingReadsEverythingThenThrows) {
  tree.file("d/a");
  tree.file("d/b");
  UniqueFd fd = openChildDirectory(AT_FDCWD, tree.path("d"));
  // Counted after fd is opened, so an equal count later means that the listing closed whatever it
  // opened itself.
  const int before = test::openDescriptorCount();
  try {
    readDirectoryListing(fd.get(), tree.path("d"), test::stoppedToken());
    FAIL() << "no throw";
  } catch (const CleanerError& e) {
    EXPECT_EQ(e.kind(), CleanerError::Kind::OperationCancelled);
    EXPECT_STREQ(e.what(), "Operation cancelled");
  }
  EXPECT_TRUE(isOpen(fd.get()));
  EXPECT_EQ(test::openDescriptorCount(), before);
}

TEST_F(DirectoryListingTest, FailuresAreIoErrorsWithTheirTexts) {
  try {
    // An invalid descriptor already fails when it is duplicated, so the message says "Duplicating"
    // and not "Reading".
    listDirectoryEntries(-1, "/nowhere");
    FAIL();
  } catch (const CleanerError& e) {
    EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
    EXPECT_EQ(e.message(), "Duplicating /nowhere: " + systemErrorText(EBADF));
  }
  // A regular file's descriptor can be duplicated, so this case gets one step further and fails on
  // reading with ENOTDIR. The message repeats the path passed in, "/plain", not the file's real
  // location.
  UniqueFd file(::open(tree.file("plain").c_str(), O_RDONLY | O_CLOEXEC));
  try {
    listDirectoryEntries(file.get(), "/plain");
    FAIL();
  } catch (const CleanerError& e) {
    EXPECT_EQ(e.kind(), CleanerError::Kind::IoError);
    EXPECT_EQ(e.message(), "Reading /plain: " + systemErrorText(ENOTDIR));
  }
}

// Streams read in batches through buffers that threads keep and hand on:
// a folder larger than one batch, many folders open at once, and a stream
// read on one thread and closed on another each give every entry once.
TEST_F(DirectoryListingTest, StreamsGiveEveryEntryOnceWhateverTheBatchesAndThreads) {
  constexpr int kNames = 3000;  // long names: several batches
  // Each name is 61 to 64 bytes long (60 letters and one to four digits), so 3000 of them come to
  // more than 180,000 bytes.
  for (int i = 0; i < kNames; ++i) tree.file("big/" + std::string(60, 'n') + std::to_string(i));
  constexpr int kOpenAtOnce = 150;
  for (int i = 0; i < kOpenAtOnce; ++i) tree.file("many/" + std::to_string(i) + "/only");
  auto namesOf = [](DirectoryStream& stream) {
    std::vector<std::string> names;
    while (const dirent* entry = stream.read())
      if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    // A null entry can mean the end or a failure; errno being 0 shows that the folder was read to
    // its end.
    EXPECT_EQ(errno, 0);
    return names;
  };
  for (int round = 0; round < 2; ++round) {  // the second round reads through kept buffers
    DirectoryStream big(openChildDirectory(AT_FDCWD, tree.path("big")));
    ASSERT_TRUE(big);
    std::vector<std::string> names = namesOf(big);
    std::sort(names.begin(), names.end());
    // On sorted names, std::unique returns the end only if there are no duplicates. Together with
    // the count of 3000, this shows that no entry was lost or given twice.
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names.size(), static_cast<size_t>(kNames));
    // The streams are kept here after being read, so that all 150 are open at the same moment.
    std::vector<DirectoryStream> open;
    for (int i = 0; i < kOpenAtOnce; ++i) {
      open.emplace_back(openChildDirectory(AT_FDCWD, tree.path("many/" + std::to_string(i))));
      ASSERT_TRUE(open.back());
      EXPECT_EQ(namesOf(open.back()), std::vector<std::string>{"only"});
    }
    // Moving the streams into the thread makes them close on a different thread from the one that
    // read them. The join ensures that this is done before the next round starts.
    std::thread([moved = std::move(open)]() mutable { moved.clear(); }).join();
  }
  DirectoryStream none(UniqueFd{});
  EXPECT_FALSE(none);
  EXPECT_EQ(none.read(), nullptr);
  // A stream without a descriptor also gives null, but with EBADF in place of 0, so it cannot pass
  // for an empty folder.
  EXPECT_EQ(errno, EBADF);
}

TEST_F(DirectoryListingTest, OpenDirectoryPathAnswersTheHolderAndTheLastComponent) {
  std::optional<OpenedParent> top = openDirectoryPath("/tmp");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->name, "tmp");
  std::optional<FileStatus> rootStatus = statPath("/");
  EXPECT_EQ(statFd(top->fd.get())->inode, rootStatus->inode);

  // The root has no last component. Here that gives an empty result, where
  // CoreFileSystem::openParent throws.
  EXPECT_FALSE(openDirectoryPath("/").has_value());

  tree.file("real/x");
  std::optional<OpenedParent> inner = openDirectoryPath(tree.path("real/x"));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->name, "x");
  EXPECT_TRUE(statAt(inner->fd.get(), "x").has_value());

  tree.symlink(tree.path("real"), "alias");
  // An ordinary lookup would find alias/x through the link, but a linked ancestor is refused. The
  // empty result is the same as for a missing ancestor.
  EXPECT_FALSE(openDirectoryPath(tree.path("alias/x")).has_value());
  EXPECT_FALSE(openDirectoryPath(tree.path("missing/x")).has_value());
}

TEST_F(DirectoryListingTest, OpenChildDirectoryRefusesLinksAndFiles) {
  tree.dir("d");
  tree.file("f");
  tree.symlink(tree.path("d"), "link");
  UniqueFd root = openChildDirectory(AT_FDCWD, tree.root());
  ASSERT_TRUE(root);
  // Only a real folder opens; a file, a link to a folder and a missing name each give an empty
  // descriptor without an exception.
  EXPECT_TRUE(openChildDirectory(root.get(), "d"));
  EXPECT_FALSE(openChildDirectory(root.get(), "f"));
  EXPECT_FALSE(openChildDirectory(root.get(), "link"));
  EXPECT_FALSE(openChildDirectory(root.get(), "missing"));
}

TEST(JoinPathTest, JoinsBelowRootWithOneSlash) {
  // The root already ends in a slash, so adding another would give "//a".
  EXPECT_EQ(joinPath("/", "a"), "/a");
  EXPECT_EQ(joinPath("/x/y", "a"), "/x/y/a");
}

}  // namespace
}  // namespace bm
