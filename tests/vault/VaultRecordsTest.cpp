/*
 * Checks the small value types and helpers the vault is built on: UUID text, nonces, the progress
 * meter, plan item equality and the byte sum over nested paths. The tests share no state and
 * create no files. The meter tests pass in their own clock, so throttling is checked without
 * sleeping.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "base/Uuid.h"
#include "vault/Nonce.h"
#include "vault/VaultMeter.h"
#include "vault/VaultPlanItem.h"

namespace bm {
namespace {

TEST(VaultRecordsTest, UuidTextIsUpperCaseAndRoundTrips) {
  const Uuid uuid = Uuid::random();
  const std::string text = uuid.uuidString();
  ASSERT_EQ(text.size(), 36u);
  EXPECT_EQ(text[14], '4');  // version 4
  for (char c : text) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << text;
  EXPECT_EQ(Uuid::parse(text), uuid);
  EXPECT_NE(Uuid::random(), uuid);
  EXPECT_EQ(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_FALSE(Uuid::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
  EXPECT_FALSE(Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"));
  EXPECT_FALSE(Uuid::parse("E621E1F8-C36C-495A-93FC0-C247A3E6E5F"));
}

TEST(VaultRecordsTest, NoncesAreUniqueAcrossThreads) {
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  // Each thread appends to a list of its own, so no lock is needed. The outer vector has its final
  // size before the first thread starts, which keeps the captured references valid.
  for (auto& list : made)
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i) list.push_back(makeNonce());
    });
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (auto& list : made) all.insert(list.begin(), list.end());
  // Four threads times 500 nonces; a duplicate within or between threads would collapse in the set
  // and leave fewer.
  EXPECT_EQ(all.size(), 2000u);
  const std::string nonce = makeNonce();
  EXPECT_NE(nonce.find('-'), std::string::npos);
}

TEST(VaultRecordsTest, MeterThrottlesEntriesButNotItems) {
  double now = 100;
  std::vector<VaultMeter::Reading> reports;
  std::stop_source run;
  VaultMeter meter(
      3, [&](const VaultMeter::Reading& r) { reports.push_back(r); }, run.get_token(), [&] { return now; });

  meter.finishItem();  // always reports and resets the window
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.back(), (VaultMeter::Reading{1, 3, 0}));

  now += 0.05;
  meter.addEntries(4096);  // right after an item: no report
  EXPECT_EQ(reports.size(), 1u);
  now += 0.1;
  meter.addEntries(4096);  // 0.15 s since the item: still none
  EXPECT_EQ(reports.size(), 1u);
  now += 0.1;
  meter.addEntries(4096);
  ASSERT_EQ(reports.size(), 2u);
  // Entries held back by the throttle are not lost: the report at 0.25 s after the item carries
  // all three calls, 3 * 4096 = 12288.
  EXPECT_EQ(reports.back(), (VaultMeter::Reading{1, 3, 3 * 4096}));
  EXPECT_EQ(meter.reading(), (VaultMeter::Reading{1, 3, 3 * 4096}));

  // The meter reads the run's stop; it has none of its own.
  EXPECT_FALSE(meter.isStopped());
  run.request_stop();
  EXPECT_TRUE(meter.isStopped());
}

TEST(VaultRecordsTest, FirstEntriesReportAtOnce) {
  int reports = 0;
  // The clock stands still at 0, so the first report cannot depend on time having passed.
  VaultMeter meter(
      1, [&](const VaultMeter::Reading&) { ++reports; }, {}, [] { return 0.0; });
  meter.addEntries(10);
  EXPECT_EQ(reports, 1);
}

TEST(VaultRecordsTest, ItemsDifferingInShownFieldsAreUnequal) {
  VaultPlanItem a;
  a.requestedPath = "/x";
  VaultPlanItem b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<VaultPlanItem>{}(a), std::hash<VaultPlanItem>{}(b));
  b.displayedBytes = 1;
  EXPECT_NE(a, b);
  b = a;
  b.defaultSelected = true;
  EXPECT_NE(a, b);
}

VaultPlanItem allowedItem(std::string path, uint64_t freeable) {
  VaultPlanItem item;
  item.requestedPath = item.resolvedPath = std::move(path);
  item.freeableBytes = freeable;
  return item;
}

TEST(VaultRecordsTest, TopmostFoldedPathsCountsEachPlaceOnce) {
  EXPECT_EQ(topmostFoldedPaths({allowedItem("/home/a/x", 10), allowedItem("/home/a/x/y", 5)}), 10u);
  EXPECT_EQ(topmostFoldedPaths({allowedItem("/home/a/x/y", 5), allowedItem("/home/a/x", 10)}), 10u);
  EXPECT_EQ(topmostFoldedPaths({allowedItem("/home/a/X", 10), allowedItem("/home/a/x", 10)}), 10u);
  // "/home/a/xy" begins with the text "/home/a/x" but is a sibling, not a child, so both count: 10
  // + 7 = 17.
  EXPECT_EQ(topmostFoldedPaths({allowedItem("/home/a/x", 10), allowedItem("/home/a/xy", 7)}), 17u);
  VaultPlanItem refused = allowedItem("/home/a/r", 100);
  refused.denied = RefusalKind::gitWorkingTree;
  // A refused folder adds nothing and does not hide what lies inside it: the sum is 3, neither 100
  // nor 0.
  EXPECT_EQ(topmostFoldedPaths({refused, allowedItem("/home/a/r/in", 3)}), 3u);
  EXPECT_EQ(topmostFoldedPaths({}), 0u);
  // The sum saturates; plain addition would wrap to 0 here.
  EXPECT_EQ(topmostFoldedPaths({allowedItem("/a", UINT64_MAX), allowedItem("/b", 1)}), UINT64_MAX);
}

}  // namespace
}  // namespace bm
