// What the three parallel walks count on one tree, whatever the number of
// workers and however the work is shared out: every entry below the root
// once, and every hard-linked file's bytes once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScanTestSupport.h"
#include "scan/OpenWorldScanner.h"
#include "scan/ReviewTierWalker.h"
#include "scan/SpaceTreeScanner.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::TempTree;

// The blocks are really reserved with posix_fallocate, so the file's allocated size is above zero;
// a file merely extended with truncate could hold no blocks at all. Zero bytes returns early,
// because posix_fallocate refuses a length of zero.
std::string allocatedFile(TempTree& tree, const std::string& relative, off_t bytes) {
  std::string path = tree.file(relative);
  if (bytes == 0) return path;
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // posix_fallocate returns the error number itself instead of setting errno, so the result is
  // compared with 0. EXPECT is used because an ASSERT cannot stand in a function that returns a
  // value.
  EXPECT_EQ(posix_fallocate(fd, 0, bytes), 0);
  ::close(fd);
  return path;
}

// Every entry below `root`, links not followed, as a plain listing sees them.
uint64_t entriesBelow(const std::string& root) {
  // The root itself is not counted. A link to a folder adds one and its target's contents nothing,
  // and three names of one hard-linked file add three.
  uint64_t count = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::end(it); ++it) ++count;
  return count;
}

class WalkCountsTest : public ::testing::Test {
 protected:
  // Top-level files, a link and a pipe; split top-level folders whose
  // second-level items are folders, a pipe and plain files; a folder wide
  // enough to be cut into slices when sharing is eager; and a file linked
  // into folders that different items hold.
  void SetUp() override {
    root = tree.dir("root");
    // The total is read back from the file system, not taken from the requested size: 40000 bytes
    // take ten 4 KiB blocks, so 40960 would be added there.
    total += allocated(allocatedFile(tree, "root/top.bin", 40000));
    tree.symlink(tree.path("root/top.bin"), "root/top-link");
    ASSERT_EQ(::mkfifo(tree.path("root/top-pipe").c_str(), 0644), 0);
    total += allocated(allocatedFile(tree, "root/A/own.txt", 9000));
    total += allocated(allocatedFile(tree, "root/A/sub/big.bin", 200000));
    total += allocated(allocatedFile(tree, "root/A/sub/deeper/x.bin", 12000));
    tree.dir("root/A/empty");
    ASSERT_EQ(::mkfifo(tree.path("root/A/pipe").c_str(), 0644), 0);
    // The sizes cycle through 0, 4096 and 8192 bytes, so 14 of the 40 files are empty. Those must
    // still count as entries although they add nothing to the total.
    for (int i = 0; i < 40; ++i)
      total += allocated(allocatedFile(tree, "root/B/wide/f" + std::to_string(i), 4096 * (i % 3)));
    // The bytes are added here once. The two hard links below add entries but no bytes, so a walk
    // that counts the file under each name ends 128 KiB or more too high.
    total += allocated(allocatedFile(tree, "root/B/wide/shared.bin", 64 * 1024));
    tree.hardlink("root/B/wide/shared.bin", "root/A/sub/shared-again.bin");
    tree.hardlink("root/B/wide/shared.bin", "root/C/shared-thrice.bin");
    tree.symlink(tree.path("root/A"), "root/C/link-to-A");
  }

  static uint64_t allocated(const std::string& path) { return statPath(path)->allocatedBytes(); }

  TempTree tree;
  std::string root;
  // Allocated bytes of the fixture, one share per file and not per name. Folders, links and pipes
  // are left out of it.
  uint64_t total = 0;
};

TEST_F(WalkCountsTest, EveryWalkCountsEachEntryOnceAndEachLinkedFileOnce) {
  const uint64_t entries = entriesBelow(root);
  // Worked out by hand: 6 entries directly in root, 8 below A, 42 below B (the folder wide, its 40
  // files and shared.bin) and 2 below C. A change to the fixture must change this number too; it
  // also keeps a wrong listing from becoming the yardstick.
  ASSERT_EQ(entries, 58u);
  for (bool eager : {false, true}) {
    for (int workers : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(workers) + " workers" + (eager ? ", everything shared out" : ""));

      // Scanners are built afresh in each round, so no count can carry over from one worker
      // setting to the next.
      OpenWorldScanner open;

      open.paths = test::processPaths();
      open.options = OpenScanOptions{40, 6, 1, false};
      open.budget = 600;
      open.streamMinimumBytes = UINT64_MAX;
      open.processors = workers;
      open.handout = test::handoutOf(eager);
      const OpenScanResult opened = open.scan({root});
      EXPECT_EQ(opened.scannedNodeCount, entries);
      EXPECT_EQ(opened.totalPhysicalBytes, total);

      SpaceTreeScanner space;

      space.paths = test::processPaths();
      space.budget = 600;
      space.processors = workers;
      space.handout = test::handoutOf(eager);
      // One space scan yields both a tree and an open-scan result. The bytes are checked in both,
      // since a hard link could be counted once in one and twice in the other.
      const SpaceScanResult spaced = space.scan(root);
      EXPECT_EQ(spaced.tree.scannedNodeCount, entries);
      EXPECT_EQ(spaced.openScan.totalPhysicalBytes, total);
      EXPECT_EQ(spaced.tree.root.bytes, total);

      ReviewTierWalker review{.scope = ReviewScope({root}, {}, {}, {}),
                              .minimumBytes = 1,
                              .packages = ReviewPackageHandling::asItems,
                              .readsCloneIDs = false,
                              .deadline = UINT64_MAX,
                              .budget = 30,
                              .maximumWorkers = workers,
                              .maximumCandidates = 1000,
                              .stop = {},
                              .progress = nullptr};
      review.processors = workers;
      review.handout = test::handoutOf(eager);
      // For this walk just the entry count is compared; its candidates are checked in the
      // large-folder test below.
      EXPECT_EQ(review.run().nodeCount, entries);
    }
  }
}

// A folder too large to be listed twice is one item; its walk then shares
// out slices of its listing and its subfolders, and nothing changes in what
// is counted or in the tree.
TEST(WalkCountsLargeFolder, IsOneItemAndCountsTheSameWhateverTheWorkers) {
  TempTree tree;
  const std::string root = tree.dir("root");
  uint64_t total = 0;
  for (int i = 0; i < 4200; ++i) {
    const std::string path = tree.file("root/Huge/f" + std::to_string(i));
    // One file in seven gets blocks, 600 of 4200, with one to five times 4096 bytes: i = 7 gives 3
    // * 4096, as 7 % 5 is 2. The final candidate count rests on this.
    if (i % 7 == 0) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_EQ(posix_fallocate(fd, 0, 4096 * (1 + i % 5)), 0);
      ::close(fd);
    }
    total += statPath(path)->allocatedBytes();
  }
  for (int i = 0; i < 3; ++i)
    total += statPath(allocatedFile(tree, "root/Huge/sub" + std::to_string(i) + "/x.bin", 1 << 20))->allocatedBytes();
  total += statPath(allocatedFile(tree, "root/small/y.bin", 1 << 21))->allocatedBytes();
  const uint64_t entries = entriesBelow(root);

  OpenWorldScanner open;

  open.paths = test::processPaths();
  const OpenWorldScanner::TopLevel top = open.enumerateTopLevel(root);
  std::vector<OpenWorldScanner::WorkItem> items = top.items;
  // The order of the items is not part of what is checked, so they are sorted by path before the
  // comparison.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  // The whole list is compared, so a subfolder or a file of Huge turning up as an item of its own
  // would fail here.
  EXPECT_EQ(items, (std::vector<OpenWorldScanner::WorkItem>{{root + "/Huge", 1, false}, {root + "/small", 1, true}}));
  ReviewTierWalker review{.scope = ReviewScope({root}, {}, {}, {}),
                          .minimumBytes = 1,
                          .packages = ReviewPackageHandling::asItems,
                          .readsCloneIDs = false,
                          .deadline = UINT64_MAX,
                          .budget = 30,
                          .maximumWorkers = 8,
                          .maximumCandidates = 100000,
                          .stop = {},
                          .progress = nullptr};
  const std::vector<ReviewTierWalker::WorkItem> planned = review.planRoot(root, ReviewScope::Placement::inside);
  // The device number depends on where the temporary tree lies, so it is borrowed from the first
  // planned item, which is on the same file system.
  const ReviewTierWalker::WorkItem huge{root + "/Huge", 1, ReviewTierWalker::WorkKind::tree, false, planned[0].device};
  EXPECT_EQ(std::count(planned.begin(), planned.end(), huge), 1);

  // Holds the result of the first round, the one with a single worker, as the reference for the
  // rounds with 2 and 8.
  std::optional<SpaceScanResult> alone;
  for (int workers : {1, 2, 8}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    open.budget = 600;
    open.options = OpenScanOptions{40, 6, 1, false};
    open.processors = workers;
    const OpenScanResult opened = open.scan({root});
    EXPECT_EQ(opened.scannedNodeCount, entries);
    EXPECT_EQ(opened.totalPhysicalBytes, total);

    SpaceTreeScanner space;

    space.paths = test::processPaths();
    space.budget = 600;
    space.processors = workers;
    SpaceScanResult spaced = space.scan(root);
    EXPECT_EQ(spaced.tree.scannedNodeCount, entries);
    EXPECT_EQ(spaced.tree.root.bytes, total);
    if (!alone) alone = spaced;
    // Elapsed time differs from run to run, so both durations are levelled before the results are
    // compared whole. Everything else, the tree included, has to be equal.
    spaced.tree.durationMs = alone->tree.durationMs;
    spaced.openScan.durationMs = alone->openScan.durationMs;
    EXPECT_EQ(spaced, *alone);

    review.processors = workers;
    // The same walker runs three times, so a run must start its counts from zero.
    const ReviewWalkResult walked = review.run();
    EXPECT_EQ(walked.nodeCount, entries);
    // 600 files with blocks, the three x.bin and y.bin make 604. The other 3600 files fall below
    // the minimum of one byte, and the limit of 100000 candidates is far from reached.
    EXPECT_EQ(walked.candidates.size(), 4200u / 7 + 3 + 1);
  }
}

}  // namespace
}  // namespace bm
