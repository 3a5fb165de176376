/*
 * Checks the rules behind the scan views as plain functions: trimming paths, ranking findings,
 * keeping the biggest streamed items, estimating progress and sorting warnings. Inputs are written
 * out by hand and results compared directly, with no model, thread or real folder involved. Two
 * small helpers build findings and reduce a ranking to its paths, so that one comparison checks
 * both membership and order.
 */
#include <gtest/gtest.h>

#include "model/ScanRules.h"
#include "scan/Finding.h"

namespace bm {
namespace {

// Every finding is made actionable, so the ranking tests vary only in path and size.
Finding finding(std::string url, uint64_t bytes) {
  Finding f;
  f.url = std::move(url);
  f.physicalBytes = bytes;
  f.actionable = true;
  return f;
}

std::vector<std::string> urls(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.push_back(f.url);
  return out;
}

// Trimming stops at the last slash, so the root never turns into an empty path, and an empty path
// stays empty.
TEST(ScanRulesTest, TrimTrailingSlashes) {
  EXPECT_EQ(trimTrailingSlashes("/"), "/");
  EXPECT_EQ(trimTrailingSlashes("/a//"), "/a");
  EXPECT_EQ(trimTrailingSlashes(""), "");
  EXPECT_EQ(trimTrailingSlashes("//"), "/");
}

// The home folder and the app data roots go first, whatever their size. By size the rest are App
// 100, big 60, p 50, .config2 40 and the two x entries at 20. Then p is dropped because it
// contains big, already listed, and the second x because it names the same folder.
TEST(ScanRulesTest, RankingLeavesOutHomeRootsAndNestedFindings) {
  const std::string home = "/home/ann";
  std::vector<Finding> findings = {
      finding("/home/ann/", 900),            // the home folder itself
      finding("/home/ann/.cache", 800),      // an app data root
      finding("/home/ann/.cache/App", 100),  // below a root: listed
      finding("/home/ann/p", 50),            // parent, smaller than its child
      finding("/home/ann/p/big", 60),        // child first
      finding("/home/ann/.config2", 40),     // not inside .config
      finding("/home/ann/.config", 30),      // a root
      finding("/home/ann/x/", 20),           // repeats after trimming
      finding("/home/ann/x", 20),
  };
  // Paths are trimmed only for comparing: the surviving x entry keeps the slash it came with.
  EXPECT_EQ(urls(rankFindings(findings, home)), (std::vector<std::string>{"/home/ann/.cache/App", "/home/ann/p/big",
                                                                          "/home/ann/.config2", "/home/ann/x/"}));
  EXPECT_TRUE(rankFindings({}, home).empty());
}

TEST(ScanRulesTest, RankingComparesCanonicalForms) {
  // "é" precomposed and decomposed name one folder.
  std::vector<Finding> findings = {finding("/home/ann/caf\u00e9", 10), finding("/home/ann/cafe\u0301/x", 5)};
  // The second finding lies inside the first once both spellings are normalised, so only one
  // remains.
  EXPECT_EQ(rankFindings(findings, "/home/ann").size(), 1u);
  EXPECT_TRUE(pathIsSameOrInside("/a/cafe\u0301/b", "/a/caf\u00e9"));
  // Normalising does not fold case; names that differ in case are different folders.
  EXPECT_FALSE(pathIsSameOrInside("/a/Caf\u00e9", "/a/caf\u00e9"));
}

TEST(ScanRulesTest, BigItemsKeepFiveBiggestWithoutNesting) {
  std::vector<StreamedItem> items = noteBigItem({}, "/a", 10);
  // A smaller item inside a listed one adds nothing.
  EXPECT_EQ(noteBigItem(items, "/a/b", 5), items);
  items = noteBigItem(items, "/a/b", 20);
  EXPECT_EQ(items, (std::vector<StreamedItem>{{"/a/b", 20}, {"/a", 10}}));
  // A parent that has grown past its listed child replaces both its own old entry and the child.
  EXPECT_EQ(noteBigItem(items, "/a", 30), (std::vector<StreamedItem>{{"/a", 30}}));
  std::vector<StreamedItem> ten = {{"/a", 10}};
  EXPECT_EQ(noteBigItem(ten, "/a", 10), ten);
  std::vector<StreamedItem> five = {{"/1", 50}, {"/2", 40}, {"/3", 30}, {"/4", 20}, {"/5", 10}};
  // With five kept, 15 pushes out the smallest, /5 with 10.
  EXPECT_EQ(noteBigItem(five, "/6", 15),
            (std::vector<StreamedItem>{{"/1", 50}, {"/2", 40}, {"/3", 30}, {"/4", 20}, {"/6", 15}}));
  // Equal sizes: the new item goes after the older ones.
  EXPECT_EQ(noteBigItem({{"/x", 5}}, "/y", 5), (std::vector<StreamedItem>{{"/x", 5}, {"/y", 5}}));
}

// An expected item count decides when there is one: 50000 of 200000 gives 0.25 although 99 of 300
// seconds would give 0.33. Without it time decides, 15 / 300 = 0.05, and an expected count of zero
// is treated the same way. A walk that passes the expected count is held at 0.97, so it never
// looks finished while running.
TEST(ScanRulesTest, ScanFraction) {
  EXPECT_DOUBLE_EQ(estimateScanFraction(50000, 200000, 99, 300), 0.25);
  EXPECT_DOUBLE_EQ(estimateScanFraction(50000, std::nullopt, 15, 300), 0.05);
  EXPECT_DOUBLE_EQ(estimateScanFraction(0, 0, 0.25, 0.5), 0.25);  // the budget counts as 1 s
  EXPECT_DOUBLE_EQ(estimateScanFraction(400000, 200000, 0, 300), 0.97);
}

// Only the time limit marks a scan as truncated, and only an unreadable place with a path is
// listed as skipped. The path containing a colon and a space must come back whole, which splitting
// a worded message could not promise.
TEST(ScanRulesTest, ScanWarnings) {
  struct Case {
    ScanWarning warning;
    bool truncated;
    std::optional<std::string> skipped;
  };
  for (const Case& c : std::vector<Case>{
           {ScanWarning::timeLimit(), true, std::nullopt},
           {ScanWarning::otherDisk("/home/ann/mnt"), false, std::nullopt},
           {ScanWarning::tooDeep(256), false, std::nullopt},
           {ScanWarning::cannotRead("/home/ann/.thunderbird", "Operation not permitted"), false,
            "/home/ann/.thunderbird"},
           {ScanWarning::cannotRead("/home/ann/a: b", "c"), false, "/home/ann/a: b"},
           {ScanWarning::cannotRead({}, "Something went wrong"), false, std::nullopt},
       }) {
    ScanWarningEffect effect = scanWarningEffect(c.warning);
    // The path is printed on failure to tell which case of the table broke.
    EXPECT_EQ(effect.truncated, c.truncated) << c.warning.path;
    EXPECT_EQ(effect.skipped, c.skipped) << c.warning.path;
  }
  // What each record keeps for whoever words it.
  EXPECT_EQ(ScanWarning::otherDisk("/home/ann/mnt"),
            (ScanWarning{ScanWarning::Kind::otherDisk, "/home/ann/mnt", {}, 0}));
  EXPECT_EQ(ScanWarning::tooDeep(256), (ScanWarning{ScanWarning::Kind::tooDeep, {}, {}, 256}));
  EXPECT_EQ(ScanWarning::cannotRead("/home/ann/x", "Permission denied"),
            (ScanWarning{ScanWarning::Kind::unreadable, "/home/ann/x", "Permission denied", 0}));
}

}  // namespace
}  // namespace bm
