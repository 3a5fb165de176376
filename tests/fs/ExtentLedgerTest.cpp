#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fs/ExtentLedger.h"
#include "fs/FreeableAccumulator.h"

namespace bm {
namespace {

constexpr uint64_t MiB = 1024 * 1024;

ExtentReference use(uint64_t inode, uint64_t physical, uint64_t length, uint64_t device = 1) {
  return ExtentReference{device, inode, physical, length};
}

TEST(ExtentLedgerTest, OverlappingRangesFormOneFamilyAndRepeatedBytesCountOnce) {
  // A 200 MiB file, its reflink copy with 50 MiB overwritten (btrfs keeps the
  // whole extent shared-flagged in the original), a file and three reflinks of
  // 1 MiB, and an unrelated range on another device at the same offset.
  ExtentLedger ledger({use(1, 0, 200 * MiB), use(2, 0, 100 * MiB), use(2, 150 * MiB, 50 * MiB), use(3, 500 * MiB, MiB),
                       use(4, 500 * MiB, MiB), use(5, 500 * MiB, MiB), use(6, 500 * MiB, MiB), use(7, 0, MiB, 2)},
                      {});
  EXPECT_EQ(ledger.referencedBytes(), 200 * MiB + 150 * MiB + 4 * MiB + MiB);
  EXPECT_EQ(ledger.occupiedBytes(), 200 * MiB + MiB + MiB);
  EXPECT_EQ(ledger.repeatedBytes(), 150 * MiB + 3 * MiB);
  ASSERT_EQ(ledger.familyCount(), 3u);

  auto big = ledger.familyOf(1, 160 * MiB, 10 * MiB);
  ASSERT_TRUE(big);
  EXPECT_EQ(ledger.family(*big).files, 2u);
  EXPECT_EQ(ledger.family(*big).end, 200 * MiB);
  EXPECT_TRUE(ledger.isUsedBy(*big, 2));
  EXPECT_FALSE(ledger.isUsedBy(*big, 3));
  auto small = ledger.familyOf(1, 500 * MiB, MiB);
  ASSERT_TRUE(small);
  EXPECT_EQ(ledger.family(*small).files, 4u);
  EXPECT_EQ(ledger.family(*ledger.familyOf(2, 0, MiB)).files, 1u);

  // Ranges the scan never met, or that run past a family, are unknown.
  EXPECT_FALSE(ledger.familyOf(1, 300 * MiB, MiB));
  EXPECT_FALSE(ledger.familyOf(1, 199 * MiB, 2 * MiB));
  EXPECT_FALSE(ledger.familyOf(3, 0, MiB));
  EXPECT_FALSE(ledger.familyOf(1, UINT64_MAX - 1, 4));
}

TEST(ExtentLedgerTest, ADeviceWhereOthersMayBeUnseenHasNoFamilies) {
  ExtentLedger ledger({use(1, 0, MiB), use(2, 0, MiB)}, {1});
  EXPECT_EQ(ledger.repeatedBytes(), MiB);  // still counted once in the footprint
  EXPECT_FALSE(ledger.familyOf(1, 0, MiB));
}

TEST(ExtentLedgerTest, TheLastPublishedLedgerIsWhatNewAccumulatorsTrust) {
  auto ledger = std::make_shared<const ExtentLedger>(std::vector{use(1, 0, MiB)}, std::vector<uint64_t>{});
  ExtentLedger::publish(ledger);
  EXPECT_EQ(FreeableAccumulator().extents, ledger);
  ExtentLedger::publish(nullptr);
  EXPECT_EQ(FreeableAccumulator().extents, nullptr);
}

struct FileUse {
  uint64_t inode;
  uint64_t allocated;
  std::vector<SharedExtent> shared;
  uint64_t links = 1;
};

CloneAttributes record(const FileUse& file, uint64_t device = 1) {
  uint64_t shared = 0;
  for (const SharedExtent& e : file.shared) shared += e.length;
  CloneAttributes r;
  r.device = device;
  r.inode = file.inode;
  r.linkCount = file.links;
  r.allocatedBytes = file.allocated;
  r.privateBytes = file.allocated - std::min(shared, file.allocated);
  r.sharedExtents = file.shared;
  return r;
}

struct SetCase {
  const char* what;
  std::vector<FileUse> home;  // every file the scan met
  std::vector<size_t> set;    // indexes into home, in the order added
  uint64_t expected;
  std::vector<uint64_t> unseen = {};
};

TEST(FreeableAccumulatorTest, SharedExtentsCountOnceWhenTheSetHoldsEveryFileUsingThem) {
  const SharedExtent whole{0, 200 * MiB}, head{0, 150 * MiB}, one{500 * MiB, MiB};
  const std::vector<FileUse> pair = {{1, 200 * MiB, {whole}}, {2, 200 * MiB, {whole}}};
  // btrfs: the original keeps the whole extent flagged; XFS unflags blocks
  // the copy no longer uses and keeps copy-on-write blocks unmapped.
  const std::vector<FileUse> partialBtrfs = {{1, 200 * MiB, {whole}}, {2, 200 * MiB, {head}}};
  const std::vector<FileUse> partialXfs = {{1, 200 * MiB, {head}}, {2, 208 * MiB, {head}}};
  std::vector<FileUse> hundred = {{10, MiB, {one}}};
  for (uint64_t i = 0; i < 100; ++i) hundred.push_back({11 + i, MiB, {one}});
  std::vector<size_t> all101(101);
  for (size_t i = 0; i < all101.size(); ++i) all101[i] = i;
  const std::vector<FileUse> three = {{1, 100 * MiB, {SharedExtent{0, 50 * MiB}}},
                                      {2, 100 * MiB, {SharedExtent{0, 50 * MiB}}},
                                      {3, 100 * MiB, {SharedExtent{0, 50 * MiB}}}};
  const std::vector<FileUse> linked = {{1, MiB, {one}, 2}, {2, MiB, {one}}};

  const std::vector<SetCase> cases = {
      {"a file alone of a pair frees nothing shared", pair, {0}, 0},
      {"a file and its only reflink", pair, {0, 1}, 200 * MiB},
      {"the same file twice is still one user", pair, {0, 0}, 0},
      {"btrfs partial: the copy frees what it overwrote", partialBtrfs, {1}, 50 * MiB},
      {"btrfs partial: the original frees nothing", partialBtrfs, {0}, 0},
      {"btrfs partial: both", partialBtrfs, {0, 1}, 250 * MiB},
      {"XFS partial: the original frees its unshared tail", partialXfs, {0}, 50 * MiB},
      {"XFS partial: the copy frees its copy-on-write blocks", partialXfs, {1}, 58 * MiB},
      {"XFS partial: both", partialXfs, {0, 1}, 258 * MiB},
      {"a file and its 100 reflinks", hundred, all101, MiB},
      {"all but one of 101", hundred, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},
      {"three files sharing one extent", three, {0, 1, 2}, 200 * MiB},
      {"two of three", three, {0, 1}, 100 * MiB},
      {"a hard-linked user counts once all its links are in", linked, {0, 1}, 0},
      {"... and then its extent too", linked, {0, 0, 1}, MiB},
      {"others may be unseen on the device", pair, {0, 1}, 0, {1}},
  };
  for (const SetCase& c : cases) {
    std::vector<ExtentReference> references;
    for (const FileUse& f : c.home)
      for (const SharedExtent& e : f.shared) references.push_back({1, f.inode, e.physical, e.length});
    FreeableAccumulator set;
    set.extents = std::make_shared<const ExtentLedger>(references, c.unseen);
    for (size_t i : c.set) set.add(record(c.home[i]));
    EXPECT_EQ(set.freeableBytes(), c.expected) << c.what;
  }
}

TEST(FreeableAccumulatorTest, SharedExtentsTheLedgerCannotVouchForNeverCount) {
  const SharedExtent whole{0, MiB};
  auto ledger = std::make_shared<const ExtentLedger>(std::vector{use(1, 0, MiB), use(2, 0, MiB), use(9, 4 * MiB, MiB)},
                                                     std::vector<uint64_t>{});
  auto freeable = [&](std::shared_ptr<const ExtentLedger> extents, std::vector<FileUse> files, uint64_t device = 1) {
    FreeableAccumulator set;
    set.extents = std::move(extents);
    for (const FileUse& f : files) set.add(record(f, device));
    return set.freeableBytes();
  };
  EXPECT_EQ(freeable(ledger, {{1, MiB, {whole}}, {2, MiB, {whole}}}), MiB);
  EXPECT_EQ(freeable(nullptr, {{1, MiB, {whole}}, {2, MiB, {whole}}}), 0u);    // no scan to trust
  EXPECT_EQ(freeable(ledger, {{1, MiB, {whole}}, {2, MiB, {whole}}}, 2), 0u);  // another device
  // A copy made after the scan is a user the ledger does not know.
  EXPECT_EQ(freeable(ledger, {{1, MiB, {whole}}, {3, MiB, {whole}}}), 0u);
  // Flagged shared yet used by one file alone: the other user is unseen.
  EXPECT_EQ(freeable(ledger, {{9, MiB, {SharedExtent{4 * MiB, MiB}}}}), 0u);
  // Grown past what the scan saw.
  EXPECT_EQ(freeable(ledger, {{1, 2 * MiB, {SharedExtent{0, 2 * MiB}}}, {2, MiB, {whole}}}), 0u);
}

}  // namespace
}  // namespace bm
