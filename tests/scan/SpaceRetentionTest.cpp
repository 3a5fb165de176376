#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "scan/SharedCloneLedger.h"
#include "scan/SharedHardlinkLedger.h"
#include "scan/SpaceRetention.h"

namespace bm {
namespace {

constexpr uint64_t MiB = 1024 * 1024;

TEST(SpaceRetention, CapacityFollowsTheBudget) {
  EXPECT_EQ(SpaceRetention(10, MiB).capacity(), 64u);
  EXPECT_EQ(SpaceRetention(0, MiB).capacity(), 64u);
  EXPECT_EQ(SpaceRetention(-5, MiB).capacity(), 64u);
  EXPECT_EQ(SpaceRetention(100, MiB).capacity(), 200u);
  EXPECT_EQ(SpaceRetention(3000, MiB).capacity(), 6000u);
}

TEST(SpaceRetention, FloorThenTheSmallestOfTheKeptSizes) {
  SpaceRetention retention(10, MiB);
  EXPECT_FALSE(retention.offer(MiB - 1));  // below the floor even while empty
  EXPECT_TRUE(retention.offer(MiB));
  EXPECT_EQ(retention.current(), MiB);

  SpaceRetention full(10, MiB);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(full.offer(5 * MiB));
  EXPECT_EQ(full.current(), 5 * MiB);
  EXPECT_FALSE(full.offer(5 * MiB));  // equal to the smallest kept: refused
  EXPECT_TRUE(full.offer(6 * MiB));
  EXPECT_EQ(full.current(), 5 * MiB);  // the next smallest
  uint64_t previous = full.current();
  for (int i = 0; i < 64; ++i) {
    full.offer(6 * MiB);
    EXPECT_GE(full.current(), previous);  // never goes down
    previous = full.current();
  }
  EXPECT_EQ(full.current(), 6 * MiB);
}

TEST(SpaceRetention, KeepsTheLargestSizesOfferedFromManyThreads) {
  SpaceRetention retention(32, 1);  // capacity 64
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (uint64_t i = 1; i <= 1000; ++i) retention.offer(i * 4 + static_cast<uint64_t>(t));
    });
  for (auto& thread : threads) thread.join();
  // The 64 largest of 4000 distinct sizes are 3937 ... 4003; the smallest is the threshold.
  EXPECT_EQ(retention.current(), 3940u);
}

TEST(SharedLedgers, CountEachLinkAndCloneGroupOnce) {
  SharedHardlinkLedger links;
  FileStatus file;
  file.device = 3;
  file.inode = 7;
  file.linkCount = 2;
  EXPECT_TRUE(links.recordSighting(file));
  EXPECT_FALSE(links.recordSighting(file));
  file.linkCount = 1;
  EXPECT_TRUE(links.recordSighting(file));

  file.linkCount = 2;
  file.device = 4;  // the same inode on another device is another file
  EXPECT_TRUE(links.recordSighting(file));

  SharedCloneLedger clones;
  EXPECT_TRUE(clones.recordSighting(42));
  EXPECT_FALSE(clones.recordSighting(42));  // whatever the volume
  EXPECT_TRUE(clones.recordSighting(43));
}

TEST(SharedLedgers, ManyThreadsSeeEachLinkedFileFirstExactlyOnce) {
  SharedHardlinkLedger links;
  std::atomic<int> firsts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      FileStatus file;
      file.linkCount = 3;
      for (uint64_t inode = 0; inode < 5000; ++inode) {
        file.device = inode % 2;
        file.inode = inode / 2;
        if (links.recordSighting(file)) ++firsts;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(firsts.load(), 5000);
}

// Far more keys than a table starts with, keys alike in their low bits or
// their high bits, the extremes of both numbers: each is first once, and
// still known after the tables grew.
TEST(SharedLedgers, KnowEveryKeyOnceWhateverItsBits) {
  std::vector<std::pair<uint64_t, uint64_t>> keys;  // device, inode
  for (uint64_t i = 0; i < 20000; ++i) keys.emplace_back(2049, i);
  for (uint64_t i = 1; i < 2000; ++i) keys.emplace_back(2049, i << 40);
  for (uint64_t i = 0; i < 2000; ++i) keys.emplace_back(i << 20, 12);
  for (uint64_t device : {uint64_t{0}, UINT64_MAX})
    for (uint64_t inode : {uint64_t{0}, uint64_t{1}, UINT64_MAX - 1, UINT64_MAX}) keys.emplace_back(device, inode);
  SharedHardlinkLedger links;
  FileStatus file;
  file.linkCount = 2;
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& [device, inode] : keys) {
      file.device = device;
      file.inode = inode;
      EXPECT_EQ(links.recordSighting(file), pass == 0) << device << ":" << inode << " in pass " << pass;
    }
}

}  // namespace
}  // namespace bm
