/*
 * Runs CoreFileSystem::buildInventoryTree over real folders made inside the fixture home and
 * checks the node it returns. Each test lays out files, links or mounts first, then calls build,
 * which opens the parent folder, stats the entry and starts the walk from there. Results come back
 * two ways: sizes, counts, times and children in the returned node, and the ledger, finished flag
 * and retained count through fixture members that the walk updates. Together the tests pin what is
 * left out silently, what makes a result incomplete and what throws.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "support/ProcessHelpers.h"

namespace bm {
namespace {

using test::allocatedFile;
using test::physicalBytes;
using test::thrownBy;
using Clock = std::chrono::system_clock;

constexpr uint64_t MiB = 1024 * 1024;

// The default limits expand a subfolder from 256 MiB, keep children above depth 4 and allow 20000
// nodes. The default deadline is worked out afresh at each call, an hour ahead. A test that wants
// another value must also pass the arguments before it.
class InventoryTreeTest : public test::HomeFixture {
 protected:
  // The folder review's settings.
  InventoryNode build(const std::string& relative, Clock::time_point deadline = Clock::now() + std::chrono::hours(1),
                      std::stop_token task = {}, int maxDepth = 4, int maxNodes = 20000,
                      uint64_t minBytes = 256 * MiB) {
    std::string path = relative.empty() ? home : home + "/" + relative;
    auto parent = CoreFileSystem::openParent(path);
    // The entry is looked up by name under the parent's open descriptor. It must exist, since the
    // result is dereferenced in the next statement.
    auto status = CoreFileSystem::statEntry(parent->fd.get(), parent->name, path);
    return CoreFileSystem::buildInventoryTree(policy(), parent->fd.get(), parent->name, path, *status, 0, ledger,
                                              deadline, finished, retained, maxDepth, maxNodes, minBytes, task);
  }
  // These three outlive a single build, so a second build in the same test continues with the same
  // ledger and counts. GoogleTest makes a new fixture for each test, which resets them.
  HardlinkLedger ledger;
  bool finished = true;
  int retained = 0;
};

TEST_F(InventoryTreeTest, AnEmptyFolder) {
  tree.dir("home/empty");
  InventoryNode node = build("empty");
  // Compares the whole node, so the fields must stand in their declaration order and a new or
  // moved field has to be reflected here.
  EXPECT_EQ(node, (InventoryNode{"empty", home + "/empty", true, 0, 0, 0, 0, 0, {}, true}));
  EXPECT_TRUE(finished);
}

TEST_F(InventoryTreeTest, ChildrenLargestFirstEqualSizesInNameOrder) {
  tree.dir("home/f");
  allocatedFile(home + "/f/ten", 10 * MiB);
  allocatedFile(home + "/f/thirty", 30 * MiB);
  allocatedFile(home + "/f/twenty", 20 * MiB);
  allocatedFile(home + "/f/a-same", 1 * MiB);
  allocatedFile(home + "/f/b-same", 1 * MiB);
  InventoryNode node = build("f");
  std::vector<std::string> names;
  for (const auto& child : node.children) names.push_back(child.name);
  // Neither creation order nor name order would give this list: size decides first, and the name
  // only settles the tie between the two 1 MiB files.
  EXPECT_EQ(names, (std::vector<std::string>{"thirty", "twenty", "ten", "a-same", "b-same"}));
  EXPECT_EQ(node.fileCount, 5u);
  EXPECT_EQ(node.physicalBytes, 62 * MiB);
  // The root is not charged to the budget: five children give 5, not 6.
  EXPECT_EQ(retained, 5);
}

TEST_F(InventoryTreeTest, SmallFoldersAreSummarisedAndBigOnesExpanded) {
  // The ten parts add up to 100 MiB, under the 256 MiB limit, so this folder keeps its totals but
  // loses its children. The three parts of the other one make 300 MiB and stay listed.
  for (int i = 0; i < 10; ++i) allocatedFile(tree.dir("home/f/small") + "/part" + std::to_string(i), 10 * MiB);
  for (int i = 0; i < 3; ++i) allocatedFile(tree.dir("home/f/big") + "/part" + std::to_string(i), 100 * MiB);
  InventoryNode node = build("f");
  ASSERT_EQ(node.children.size(), 2u);
  EXPECT_EQ(node.children[0].name, "big");
  EXPECT_EQ(node.children[0].children.size(), 3u);
  EXPECT_EQ(node.children[1].name, "small");
  EXPECT_EQ(node.children[1].physicalBytes, 100 * MiB);
  EXPECT_EQ(node.children[1].fileCount, 10u);
  EXPECT_TRUE(node.children[1].children.empty());
  EXPECT_EQ(retained, 2 + 3);  // the small folder's files gave their budget back
}

TEST_F(InventoryTreeTest, NodesAtTheRetainedDepthKeepNoChildren) {
  std::string deep = tree.dir("home/f/1/2/3/4");
  // At 300 MiB the file passes the size limit at each level, so depth alone is what cuts the tree.
  // With f at depth 0, the folder named 4 sits at depth 4.
  allocatedFile(deep + "/big", 300 * MiB);
  InventoryNode node = build("f");
  const InventoryNode* level = &node;
  for (int depth = 0; depth < 4; ++depth) {
    ASSERT_EQ(level->children.size(), 1u) << depth;
    level = &level->children[0];
  }
  EXPECT_EQ(level->name, "4");
  EXPECT_TRUE(level->children.empty());
  EXPECT_EQ(level->physicalBytes, physicalBytes(deep + "/big"));
}

TEST_F(InventoryTreeTest, HardLinksCountOnceOnDiskTwiceInLogicalSize) {
  std::string a = tree.sizedFile("home/f/a", 100000);
  tree.hardlink("home/f/a", "home/f/b");
  InventoryNode node = build("f");
  EXPECT_EQ(node.physicalBytes, physicalBytes(a));
  // Both names count here, 2 x 100000, while the shared blocks are counted once above.
  EXPECT_EQ(node.logicalBytes, 200000u);
  EXPECT_EQ(node.fileCount, 2u);
}

TEST_F(InventoryTreeTest, TimesAndLeftOutEntries) {
  tree.file("home/f/old", "x");
  tree.file("home/f/new", "x");
  tree.file("home/f/zero", "x");
  tree.setTimes("home/f/old", 1000, 1000);
  tree.setTimes("home/f/new", 5000, 5000);
  tree.setTimes("home/f/zero", 0, 0);
  tree.file("home/f/.aws", "x");  // sensitive: left out
  tree.symlink(home + "/f/old", "home/f/link");
  ASSERT_EQ(mkfifo((home + "/f/pipe").c_str(), 0600), 0);
  InventoryNode node = build("f");
  // The .aws file and the pipe carry the current time, as does f itself after the changes made in
  // it, so counting one of them would push this far past 5000.
  EXPECT_EQ(node.newest, 5000);
  // The file with time 0 is counted as a file but does not become the oldest.
  EXPECT_EQ(node.oldest, 1000);
  EXPECT_EQ(node.fileCount, 3u);
  EXPECT_TRUE(node.isComplete);
}

TEST_F(InventoryTreeTest, AProtectedSubfolderIsLeftOut) {
  tree.file("home/Documents/letter", "x");
  tree.file("home/Projects/x", "x");
  InventoryNode node = build("");
  EXPECT_EQ(node.fileCount, 1u);
  EXPECT_TRUE(node.isComplete);
}

TEST_F(InventoryTreeTest, OtherMountsAreLeftOut) {
  tree.file("home/f/x", "x");
  std::string disk = tree.dir("home/f/disk");
  std::string bound = tree.dir("home/f/bound");
  tree.file("home/Projects/work", "x");
  test::ScopedTmpfs tmpfs(disk);
  // A bind mount of a folder from the same file system reports the same device number as f, so
  // comparing devices would not reveal it. The tmpfs covers the case where the device does differ.
  test::ScopedBindMount bind(home + "/Projects", bound);
  if (!tmpfs.mounted() || !bind.mounted()) GTEST_SKIP() << tmpfs.whyNot() << bind.whyNot();
  // Written after mounting, so that it lands on the tmpfs and not in the folder hidden beneath it.
  tree.file("home/f/disk/inside", "x");
  InventoryNode node = build("f");
  EXPECT_EQ(node.fileCount, 1u);
  // The mount points themselves leave no empty nodes behind; x is the one child.
  EXPECT_EQ(node.children.size(), 1u);
  EXPECT_TRUE(node.isComplete);
}

TEST_F(InventoryTreeTest, APastDeadlineGivesAnEmptyIncompleteRoot) {
  tree.file("home/f/x", "x");
  // Running out of time is reported through the flags and does not throw, unlike cancellation.
  InventoryNode node = build("f", Clock::now() - std::chrono::seconds(1));
  EXPECT_EQ(node.fileCount, 0u);
  EXPECT_FALSE(node.isComplete);
  EXPECT_FALSE(finished);
}

TEST_F(InventoryTreeTest, AnUnreadableSubfolderIsLeftOutAndTheRootStaysComplete) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "file modes are not enforced here";
  tree.file("home/f/ok", "x");
  tree.file("home/f/locked/x", "x");
  test::giveToUnprivilegedUser(tree.root());
  chmod(tree.path("home/f/locked").c_str(), 0);
  const std::string h = home;
  std::string why;
  bool ok = test::runUnprivileged(
      [&] {
        HardlinkLedger l;
        bool done = true;
        int count = 0;
        auto parent = CoreFileSystem::openParent(h + "/f");
        auto status = CoreFileSystem::statEntry(parent->fd.get(), "f", h + "/f");
        // Does by hand what build does, with local counters and the same limits of 4, 20000 and
        // 256 MiB; keep the two in step.
        InventoryNode node =
            CoreFileSystem::buildInventoryTree(policy(), parent->fd.get(), "f", h + "/f", *status, 0, l,
                                               Clock::now() + std::chrono::hours(1), done, count, 4, 20000, 256 * MiB);
        // The body reports through a single bool, so all conditions are joined: the locked folder
        // leaves neither a node nor an incomplete mark.
        return node.fileCount == 1 && node.isComplete && done && node.children.size() == 1;
      },
      &why);
  EXPECT_TRUE(ok) << why;
}

TEST_F(InventoryTreeTest, TaskCancellationStopsTheWalk) {
  for (int i = 0; i < 3; ++i) tree.file("home/f/d" + std::to_string(i) + "/x", "x");
  std::stop_source task;
  // Stopped before the walk begins, so the outcome does not depend on timing.
  task.request_stop();
  EXPECT_EQ(thrownBy([&] { build("f", Clock::now() + std::chrono::hours(1), task.get_token()); }),
            CleanerError::operationCancelled());
  // A folder failing to open below the root is left out, not an error.
  tree.file("home/g/x", "x");
  EXPECT_EQ(build("g").fileCount, 1u);
}

}  // namespace
}  // namespace bm
