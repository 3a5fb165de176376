#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fs/HardlinkLedger.h"

namespace bm {
namespace {

FileStatus linked(uint64_t inode, uint64_t links = 2) {
  FileStatus status;
  status.device = 7;
  status.inode = inode;
  status.linkCount = links;
  return status;
}

TEST(HardlinkLedgerJournalTest, RollbackRestoresCountsAndVisitedExactly) {
  HardlinkLedger ledger;
  ledger.recordSighting(linked(1, 3));
  ledger.visited = 4;
  const HardlinkLedger before = ledger;

  const HardlinkLedger::Checkpoint point = ledger.checkpoint();
  EXPECT_FALSE(ledger.recordSighting(linked(1, 3)));  // second sighting of an earlier key
  EXPECT_TRUE(ledger.recordSighting(linked(2)));      // a new key
  EXPECT_TRUE(ledger.recordSighting(linked(9, 1)));   // single link: never recorded
  ledger.visited = 10;
  ledger.rollback(point);

  EXPECT_EQ(ledger, before);
  EXPECT_EQ(ledger.sightings.of({7, 2}), 0u);  // a key first seen after the checkpoint is gone again
  EXPECT_EQ(ledger.sightings.of({7, 1}), 1u);
  EXPECT_FALSE(ledger.recordSighting(linked(1, 3)));
  EXPECT_TRUE(ledger.recordSighting(linked(2)));
}

TEST(HardlinkLedgerJournalTest, NestedCheckpointsAndCommitKeepWhatWasAccepted) {
  HardlinkLedger ledger;
  const HardlinkLedger::Checkpoint outer = ledger.checkpoint();
  ledger.recordSighting(linked(1));
  const HardlinkLedger afterFirst = ledger;
  const HardlinkLedger::Checkpoint inner = ledger.checkpoint();
  ledger.recordSighting(linked(2));
  ledger.rollback(inner);
  EXPECT_EQ(ledger, afterFirst);
  ledger.recordSighting(linked(3));  // accepted: stays in the journal for the outer point
  ledger.rollback(outer);
  EXPECT_EQ(ledger, HardlinkLedger{});

  ledger.checkpoint();
  ledger.recordSighting(linked(4));
  ledger.commit();
  EXPECT_EQ(ledger.sightings.of({7, 4}), 1u);
  // A new journal starts from the committed counts.
  const HardlinkLedger committed = ledger;
  const HardlinkLedger::Checkpoint again = ledger.checkpoint();
  ledger.recordSighting(linked(4));
  ledger.rollback(again);
  EXPECT_EQ(ledger, committed);
}

// Forgetting keys leaves every other key reachable, whatever runs of
// neighbouring slots they were placed in.
TEST(HardlinkLedgerJournalTest, ForgottenKeysLeaveTheOthersCounted) {
  HardlinkLedger::Counts counts;
  for (uint64_t inode = 0; inode < 3000; ++inode) counts.set({7, inode}, inode % 5 + 1);
  for (uint64_t inode = 0; inode < 3000; inode += 3) counts.set({7, inode}, 0);
  EXPECT_EQ(counts.size(), 2000u);
  for (uint64_t inode = 0; inode < 3000; ++inode)
    ASSERT_EQ(counts.of({7, inode}), inode % 3 == 0 ? 0 : inode % 5 + 1) << inode;
  EXPECT_EQ(counts.add({7, 3}), 1u);
  EXPECT_EQ(counts.add({8, 4}), 1u);  // same inode, another device
}

// The journal against the copies it replaces: a stack of ledger copies, one
// per checkpoint, with random sightings in between.
TEST(HardlinkLedgerJournalTest, MatchesCopySemanticsUnderRandomUse) {
  std::mt19937 random(20240611);
  HardlinkLedger journalled;
  HardlinkLedger copied;
  std::vector<HardlinkLedger::Checkpoint> points;
  std::vector<HardlinkLedger> copies;
  for (int step = 0; step < 20000; ++step) {
    const int op = static_cast<int>(random() % 10);
    if (op < 6) {
      const FileStatus status = linked(random() % 64, 1 + random() % 4);
      ASSERT_EQ(journalled.recordSighting(status), copied.recordSighting(status));
      ++journalled.visited;
      ++copied.visited;
    } else if (op < 8) {
      points.push_back(journalled.checkpoint());
      copies.push_back(copied);
    } else if (op == 8 && !points.empty()) {
      journalled.rollback(points.back());
      copied = copies.back();
      points.pop_back();
      copies.pop_back();
    } else if (op == 9 && random() % 8 == 0) {
      journalled.commit();
      points.clear();
      copies.clear();
    }
    ASSERT_EQ(journalled, copied) << "step " << step;
  }
}

}  // namespace
}  // namespace bm
