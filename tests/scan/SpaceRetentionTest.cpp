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

}  // namespace
}  // namespace bm
