/*
 * Checks how partial scan results collect their largest files, how two partials merge, and how
 * repeated entries are dropped from a list. The helpers build file entries and reduce a partial to
 * its sizes in stored order, so an expectation covers both which entries were kept and how they
 * are sorted. Each test builds its own values and depends on no other.
 */
#include <gtest/gtest.h>

#include "scan/ScanPartial.h"

namespace bm {
namespace {

// One number fills both size fields, so entries differ only in path and size; the trailing 1 and 2
// are fixed filler.
ScanPartial::FileNode node(const std::string& path, uint64_t physical) {
  return {path, physical, physical, 1, 2};
}

std::vector<uint64_t> sizes(const ScanPartial& p) {
  std::vector<uint64_t> out;
  for (const auto& f : p.topFiles) out.push_back(f.physical);
  return out;
}

TEST(ScanPartialTest, LimitOneKeepsTheLargerAndTheFirstOnATie) {
  ScanPartial p;
  p.recordTopFile(node("/small", 1), 1);
  p.recordTopFile(node("/big", 5), 1);
  ASSERT_EQ(p.topFiles.size(), 1u);
  EXPECT_EQ(p.topFiles[0].path, "/big");

  ScanPartial tie;
  tie.recordTopFile(node("/first", 3), 1);
  // An equal size doesn't displace the entry already held: 3 against 3 leaves "/first" in place.
  tie.recordTopFile(node("/second", 3), 1);
  ASSERT_EQ(tie.topFiles.size(), 1u);
  EXPECT_EQ(tie.topFiles[0].path, "/first");
}

TEST(ScanPartialTest, TrimsOnlyWhenTheListDoubles) {
  ScanPartial p;
  // With a limit of 3 the list may grow past it, unsorted, until it holds 2 × 3 entries. Five
  // entries therefore stay in arrival order.
  for (uint64_t size : {1, 2, 3, 4, 5}) p.recordTopFile(node("/f" + std::to_string(size), size), 3);
  EXPECT_EQ(sizes(p), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  // The sixth entry triggers the trim, which sorts largest first and cuts to 3. The entry that
  // causes it, of size 0, is itself dropped.
  p.recordTopFile(node("/zero", 0), 3);
  EXPECT_EQ(sizes(p), (std::vector<uint64_t>{5, 4, 3}));
}

TEST(ScanPartialTest, MergeAddsSumsAppendsListsAndSumsFolderTotals) {
  ScanPartial a;
  a.totalBytes = 10;
  a.nodeCount = 2;
  a.warnings = {ScanWarning::tooDeep(1)};
  a.topFiles = {node("/a", 10)};
  a.directoryTotals = {{"/d", 4}, {"/only-a", 1}};

  ScanPartial unchanged = a;
  // Merging an empty partial must change nothing, which the comparison of whole objects checks.
  unchanged.merge(ScanPartial{});
  EXPECT_EQ(unchanged, a);

  ScanPartial b;
  b.totalBytes = 5;
  b.cloneSharedBytes = 3;
  b.nodeCount = 1;
  b.warnings = {ScanWarning::tooDeep(1), ScanWarning::otherDisk("/m")};
  b.topFiles = {node("/b", 5)};
  b.directoryTotals = {{"/d", 6}};
  a.merge(b);
  EXPECT_EQ(a.totalBytes, 15u);
  EXPECT_EQ(a.cloneSharedBytes, 3u);
  EXPECT_EQ(a.nodeCount, 3u);
  // Merging appends warnings without looking for repeats, so the equal tooDeep(1) records both
  // stay; orderedUnique is the step that drops them.
  EXPECT_EQ(a.warnings,
            (std::vector<ScanWarning>{ScanWarning::tooDeep(1), ScanWarning::tooDeep(1), ScanWarning::otherDisk("/m")}));
  EXPECT_EQ(sizes(a), (std::vector<uint64_t>{10, 5}));
  EXPECT_EQ(a.directoryTotals.at("/d"), 10u);
  EXPECT_EQ(a.directoryTotals.at("/only-a"), 1u);
}

TEST(ScanPartialTest, TotalsSaturate) {
  ScanPartial a, b;
  // Plain unsigned addition would wrap: UINT64_MAX - 1 plus 5 gives 3, and the folder's UINT64_MAX
  // plus 1 gives 0. Both sums must stop at the maximum.
  a.totalBytes = UINT64_MAX - 1;
  b.totalBytes = 5;
  a.addDirectoryTotal("/x", UINT64_MAX);
  b.addDirectoryTotal("/x", 1);
  a.merge(b);
  EXPECT_EQ(a.totalBytes, UINT64_MAX);
  EXPECT_EQ(a.directoryTotals.at("/x"), UINT64_MAX);
}

TEST(ScanPartialTest, OrderedUniqueKeepsFirstOccurrences) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(orderedUnique(Texts{"a", "b", "a"}), (Texts{"a", "b"}));
  EXPECT_EQ(orderedUnique(Texts{"c", "a", "c", "b", "a"}), (Texts{"c", "a", "b"}));
  EXPECT_TRUE(orderedUnique(Texts{}).empty());
  // Warnings: one per equal record, where it first came.
  const ScanWarning a = ScanWarning::cannotRead("/a", "x"), b = ScanWarning::otherDisk("/b");
  EXPECT_EQ(orderedUnique(std::vector<ScanWarning>{a, b, a, ScanWarning::cannotRead("/a", "x")}),
            (std::vector<ScanWarning>{a, b}));
  EXPECT_EQ(orderedUnique(std::vector<ScanWarning>{ScanWarning::timeLimit(), ScanWarning::timeLimit()}),
            std::vector<ScanWarning>{ScanWarning::timeLimit()});
  // Two places whose sentences would read alike stay two warnings.
  const ScanWarning colonInPath = ScanWarning::cannotRead("/a: b", "c");
  // Joined with a colon, both records would end in "/a: b: c", so equality has to compare path and
  // reason separately.
  const ScanWarning colonInReason = ScanWarning::cannotRead("/a", "b: c");
  EXPECT_EQ(orderedUnique(std::vector<ScanWarning>{colonInPath, colonInReason}),
            (std::vector<ScanWarning>{colonInPath, colonInReason}));
  // The same place with another reason, or another depth, is another warning.
  EXPECT_EQ(orderedUnique(std::vector<ScanWarning>{a, ScanWarning::cannotRead("/a", "y")}).size(), 2u);
  EXPECT_EQ(orderedUnique(std::vector<ScanWarning>{ScanWarning::tooDeep(1), ScanWarning::tooDeep(2)}).size(), 2u);
}

}  // namespace
}  // namespace bm
