// What the three parallel walks count on one tree, whatever the number of
// workers and however the work is shared out: every entry below the root
// once, and every hard-linked file's bytes once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ScanTestSupport.h"
#include "scan/OpenWorldScanner.h"
#include "scan/ReviewTierWalker.h"
#include "scan/SpaceTreeScanner.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::TempTree;

std::string allocatedFile(TempTree& tree, const std::string& relative, off_t bytes) {
  std::string path = tree.file(relative);
  if (bytes == 0) return path;
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  EXPECT_EQ(posix_fallocate(fd, 0, bytes), 0);
  ::close(fd);
  return path;
}

// Every entry below `root`, links not followed, as a plain listing sees them.
uint64_t entriesBelow(const std::string& root) {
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
    total += allocated(allocatedFile(tree, "root/top.bin", 40000));
    tree.symlink(tree.path("root/top.bin"), "root/top-link");
    ASSERT_EQ(::mkfifo(tree.path("root/top-pipe").c_str(), 0644), 0);
    total += allocated(allocatedFile(tree, "root/A/own.txt", 9000));
    total += allocated(allocatedFile(tree, "root/A/sub/big.bin", 200000));
    total += allocated(allocatedFile(tree, "root/A/sub/deeper/x.bin", 12000));
    tree.dir("root/A/empty");
    ASSERT_EQ(::mkfifo(tree.path("root/A/pipe").c_str(), 0644), 0);
    for (int i = 0; i < 40; ++i)
      total += allocated(allocatedFile(tree, "root/B/wide/f" + std::to_string(i), 4096 * (i % 3)));
    total += allocated(allocatedFile(tree, "root/B/wide/shared.bin", 64 * 1024));
    tree.hardlink("root/B/wide/shared.bin", "root/A/sub/shared-again.bin");
    tree.hardlink("root/B/wide/shared.bin", "root/C/shared-thrice.bin");
    tree.symlink(tree.path("root/A"), "root/C/link-to-A");
  }

  static uint64_t allocated(const std::string& path) { return statPath(path)->allocatedBytes(); }

  TempTree tree;
  std::string root;
  uint64_t total = 0;
};

TEST_F(WalkCountsTest, EveryWalkCountsEachEntryOnceAndEachLinkedFileOnce) {
  const uint64_t entries = entriesBelow(root);
  ASSERT_EQ(entries, 58u);
  for (bool eager : {false, true}) {
    test::ScopedEagerSharing sharing(eager);
    for (int workers : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(workers) + " workers" + (eager ? ", everything shared out" : ""));

      OpenWorldScanner open;
      open.options = OpenScanOptions{40, 6, 1, false};
      open.budget = 600;
      open.streamMinimumBytes = UINT64_MAX;
      open.processors = workers;
      const OpenScanResult opened = open.scan({root});
      EXPECT_EQ(opened.scannedNodeCount, entries);
      EXPECT_EQ(opened.totalPhysicalBytes, total);

      SpaceTreeScanner space;
      space.budget = 600;
      space.processors = workers;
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
      EXPECT_EQ(review.run().nodeCount, entries);
    }
  }
}

}  // namespace
}  // namespace bm
