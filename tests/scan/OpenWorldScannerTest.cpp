/*
 * Tests the steps of OpenWorldScanner one at a time, without running a whole scan.
 * enumerateTopLevel is given small trees on disk and must turn them into work items in a fair
 * order, while topDirectories and makeFindings get hand-made sizes and need no files. Ranking
 * follows the same rule in both: larger first, and the path decides between equals. makeScanner
 * supplies the scanner, and tests adjust its fields before calling a step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "ScanTestSupport.h"
#include "base/CleanerError.h"
#include "platform/Home.h"
#include "scan/OpenWorldScanner.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::RecordingCallback;
using test::TempTree;

// With the defaults no folder is too small to be listed. Each scanner gets its own
// RecordingCallback, which a test can reach only through scanner.callback.
OpenWorldScanner makeScanner(uint32_t topN = 10, uint64_t minNodeBytes = 0) {
  OpenWorldScanner scanner;
  scanner.paths = test::processPaths();
  scanner.options = OpenScanOptions{topN, 6, minNodeBytes, false};
  scanner.callback = std::make_shared<RecordingCallback>();
  scanner.budget = 30;
  scanner.streamMinimumBytes = UINT64_MAX;
  return scanner;
}

// Writes an item as its path below root, "|s" if it is shallow, and its depth, so the shallow item
// of A becomes "A|s@1". Every item must lie below root: for root itself, substr would throw.
std::vector<std::string> relative(const std::vector<OpenWorldScanner::WorkItem>& items, const std::string& root) {
  std::vector<std::string> out;
  for (const auto& item : items)
    out.push_back(item.path.substr(root.size() + 1) + (item.shallow ? "|s" : "") + "@" + std::to_string(item.depth));
  return out;
}

class OpenWorldScannerTest : public ::testing::Test {
 protected:
  // root/top.txt, root/link -> top.txt, root/A/own.txt, root/A/alink -> own.txt
  std::string makeRootWithFilesAndLinks() {
    const std::string root = tree.dir("root");
    tree.file("root/top.txt", "x");
    tree.symlink("top.txt", "root/link");
    tree.file("root/A/own.txt", "x");
    tree.symlink("own.txt", "root/A/alink");
    return root;
  }

  TempTree tree;
};

// Six items are expected: top.txt, a shallow one for each of A and B, and one for each of x, y and
// z. The links get none, and own.txt is left to the shallow item of A.
TEST_F(OpenWorldScannerTest, EnumerationSplitsTopLevelFoldersAndInterleavesThem) {
  const std::string root = makeRootWithFilesAndLinks();
  tree.dir("root/A/x");
  tree.dir("root/A/y");
  tree.dir("root/B/z");

  OpenWorldScanner::TopLevel top = makeScanner().enumerateTopLevel(root);
  EXPECT_TRUE(top.otherDevicePaths.empty());
  std::vector<std::string> items = relative(top.items, root);
  ASSERT_EQ(items.size(), 6u) << ::testing::PrintToString(items);
  EXPECT_EQ(items[0], "top.txt@1");
  // Shallow items of both folders, then their first subfolders, then A's second.
  EXPECT_EQ(std::set<std::string>(items.begin() + 1, items.begin() + 3), (std::set<std::string>{"A|s@1", "B|s@1"}));
  // The order in which a directory lists A and B is not fixed, so the test adapts. If A comes
  // first, positions 3 to 5 are a child of A, B/z, the other child of A; if B does, they are B/z
  // and then both children of A.
  const bool aFirst = items[1] == "A|s@1";
  EXPECT_EQ(items[aFirst ? 4 : 3], "B/z@2");
  std::set<std::string> aChildren{items[aFirst ? 3 : 4], items[5]};
  EXPECT_EQ(aChildren, (std::set<std::string>{"A/x@2", "A/y@2"}));
}

// Without a lookup of the real type, own.txt could pass for a subfolder and appear as
// "A/own.txt@2", to be counted again by the shallow item of A.
TEST_F(OpenWorldScannerTest, UnknownEntryTypesAreResolvedSoAFileGetsNoItemOfItsOwn) {
  const std::string root = makeRootWithFilesAndLinks();
  tree.dir("root/A/sub");
  OpenWorldScanner scanner = makeScanner();
  scanner.entryTypes = EntryTypes::hidden;

  OpenWorldScanner::TopLevel top = scanner.enumerateTopLevel(root);
  std::vector<std::string> items = relative(top.items, root);
  // Only the set of items matters here. Since "/" sorts before "|", A/sub precedes the shallow A.
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<std::string>{"A/sub@2", "A|s@1", "top.txt@1"}));
}

// A root that is a file and a cancelled run both throw, and callers tell them apart by the kind of
// error.
TEST_F(OpenWorldScannerTest, EnumerationFailuresAndCancellation) {
  tree.file("file");
  OpenWorldScanner scanner = makeScanner();
  try {
    scanner.enumerateTopLevel(tree.path("file"));
    FAIL();
  } catch (const CleanerError& e) {
    EXPECT_EQ(e.kind(), CleanerError::Kind::SafetyViolation);
  }
  tree.dir("root/A");
  // The cast is unchecked and relies on makeScanner having created a RecordingCallback. The stop
  // comes only now, so that it cannot be the cause of the first error.
  static_cast<RecordingCallback&>(*scanner.callback).stopSource.request_stop();
  try {
    scanner.enumerateTopLevel(tree.path("root"));
    FAIL();
  } catch (const CleanerError& e) {
    EXPECT_TRUE(e.isCancellation());
  }
}

// With a limit of 3, /big takes the first place, and three folders of 5 bytes compete for the
// other two; /a and /b win by path and /c drops out.
TEST_F(OpenWorldScannerTest, TopDirectoriesAreTheLargestByBytesThenPath) {
  std::unordered_map<std::string, uint64_t> totals{{"/c", 5}, {"/a", 5}, {"/big", 9}, {"/b", 5}, {"/small", 1}};
  using Pairs = std::vector<std::pair<std::string, uint64_t>>;
  EXPECT_EQ(OpenWorldScanner::topDirectories(totals, 3), (Pairs{{"/big", 9}, {"/a", 5}, {"/b", 5}}));
  EXPECT_EQ(OpenWorldScanner::topDirectories(totals, 10).size(), 5u);
  EXPECT_TRUE(OpenWorldScanner::topDirectories(totals, 0).empty());
  // The result does not depend on the map's order.
  std::unordered_map<std::string, uint64_t> rebuilt(totals.begin(), totals.end(), 1);
  EXPECT_EQ(OpenWorldScanner::topDirectories(rebuilt, 3), OpenWorldScanner::topDirectories(totals, 3));
}

// Four places and a minimum of 100 bytes. In order come the home with 1000, big.bin with 500, then
// a-folder and z.iso with 300 each, placed by path. The repeated z.iso takes only one place, and
// Cookies with 120 comes fifth and is cut.
TEST_F(OpenWorldScannerTest, FindingsAreRankedDeduplicatedAndMatched) {
  Target caches;
  caches.id = "user_caches";
  caches.title = "Caches";
  caches.subtitle = "Rebuilt by apps";
  caches.risk = RiskLevel::safe;
  PathSpec spec;
  // The "~" stands for the home given to build, so this covers /home/ann/.cache and the big.bin
  // inside it.
  spec.templatePath = "~/.cache";
  caches.paths = {spec};
  const CatalogIndex index = CatalogIndex::build(*test::pathsOf("/home/ann"), {caches});

  OpenWorldScanner scanner = makeScanner(4, 100);
  scanner.paths = test::pathsOf("/home/ann");
  std::vector<ScanPartial::FileNode> files{{"/home/ann/.cache/big.bin", 500, 480, 7, 8},
                                           {"/home/ann/z.iso", 300, 300, 7, 9},
                                           {"/home/ann/z.iso", 300, 300, 7, 9},
                                           {"/home/ann/Cookies", 120, 120, 7, 10}};
  std::unordered_map<std::string, uint64_t> totals{
      {"/home/ann", 1000}, {"/home/ann/a-folder", 300}, {"/home/ann/tiny", 50}};
  std::vector<Finding> findings = scanner.makeFindings(files, totals, index);

  std::vector<std::string> urls;
  for (const auto& f : findings) urls.push_back(f.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"/home/ann", "/home/ann/.cache/big.bin", "/home/ann/a-folder",
                                            "/home/ann/z.iso"}));
  // The file takes its id, title and risk from the catalog target around it, and the target's
  // subtitle becomes the narration.
  const Finding& cached = findings[1];
  EXPECT_EQ(cached.verdict, CatalogVerdict::catalogued);
  EXPECT_EQ(cached.catalogTargetId, "user_caches");
  EXPECT_EQ(cached.catalogTitle, "Caches");
  EXPECT_EQ(cached.risk, RiskLevel::safe);
  EXPECT_EQ(cached.narration, "Rebuilt by apps");
  // The file was given 500 physical and 480 logical bytes; ranking goes by the first.
  EXPECT_EQ(cached.logicalBytes, 480u);
  EXPECT_EQ(cached.dev, 7u);
  EXPECT_FALSE(cached.isDir);
  EXPECT_TRUE(cached.actionable);
  EXPECT_FALSE(cached.defaultSelected);
  // A folder is known only by path and total, so its logical size repeats the total and its device
  // stays 0.
  const Finding& folder = findings[0];
  EXPECT_TRUE(folder.isDir);
  EXPECT_EQ(folder.logicalBytes, 1000u);
  EXPECT_EQ(folder.dev, 0u);
  EXPECT_EQ(folder.verdict, CatalogVerdict::uncatalogued);
  EXPECT_FALSE(folder.catalogTargetId.has_value());

  // Personal data is flagged, not dropped.
  OpenWorldScanner wide = makeScanner(10, 100);
  // With ten places, the five distinct entries of at least 100 bytes all fit, Cookies among them.
  std::vector<Finding> all = wide.makeFindings(files, totals, index);
  auto cookies = std::find_if(all.begin(), all.end(), [](const Finding& f) { return f.url == "/home/ann/Cookies"; });
  ASSERT_NE(cookies, all.end());
  EXPECT_TRUE(cookies->isUserData);
  // Room is left over here, so it is the minimum size, not the limit, that keeps out tiny with its
  // 50 bytes.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Finding& f) { return f.url == "/home/ann/tiny"; }), 0);
}

// A limit of 0 is treated as 1 here, so the largest entry remains, whereas topDirectories returns
// nothing for 0.
TEST_F(OpenWorldScannerTest, TopNZeroGivesOneFinding) {
  OpenWorldScanner scanner = makeScanner(0, 0);
  std::vector<Finding> findings = scanner.makeFindings({{"/a", 5, 5, 1, 1}, {"/b", 9, 9, 1, 2}}, {}, CatalogIndex{});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].url, "/b");
}

}  // namespace
}  // namespace bm
