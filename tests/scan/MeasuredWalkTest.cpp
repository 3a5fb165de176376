#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "ScanTestSupport.h"
#include "scan/SpaceTreeScanner.h"
#include "support/FixturePaths.h"
#include "support/TempTree.h"
#include "vault/VaultPolicy.h"

namespace bm {
namespace {

constexpr size_t KiB = 1024;

// The check after a home scan judges each folder finding by what the scan
// measured below it instead of walking it again: it must refuse exactly the
// folders the vault's own walk refuses, on any number of workers, with
// folders handed between them.
class MeasuredWalkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    home = tree.dir("home");
    const std::string big(100 * KiB, 'x');
    for (const char* folder : {"clean/a/b", "clean/c", "gitdeep/x/y", "secret/keys", "sensitive/docs", "linkname/sub",
                               "top/clean1", "top/dirty/inner", "many", "fifo/here"})
      tree.file(std::string("home/") + folder + "/big.bin", big);
    tree.file("home/gitdeep/x/y/.git/config", "x");
    tree.file("home/secret/keys/id_rsa", "k");
    tree.file("home/sensitive/docs/backup.zip", "z");
    tree.symlink("/nowhere", "home/linkname/sub/.ssh");
    tree.symlink("/nowhere", "home/clean/c/harmless-link");
    tree.file("home/top/dirty/inner/.hg", "");
    for (int i = 0; i < 50; ++i) tree.file("home/many/f" + std::to_string(i), "");
    ::mkfifo(tree.path("home/fifo/here/pipe").c_str(), 0600);
  }
  test::TempTree tree;
  std::string home;
};

TEST_P(MeasuredWalkTest, FindingsRefusedFromTheScanAreThoseTheWalkRefuses) {
  SpaceTreeScanner scanner;
  scanner.handout = test::handoutOf(GetParam() > 1);
  scanner.paths = test::processPaths();
  scanner.options = SpaceScanOptions{3, 100, 64 * KiB, 2, OpenScanOptions{100, 4, 64 * KiB, true}};
  scanner.processors = GetParam();
  scanner.budget = 600;
  const SpaceScanResult result = scanner.scan(home);

  // "many" holds more entries than a walk may take.
  const VaultPolicy policy(test::processPaths(), {}, VCSIgnoreCheck{}, 40);
  std::map<std::string, bool> refused;
  for (const Finding& finding : result.openScan.topFindings) {
    if (!finding.isDir || finding.url == home) continue;
    ASSERT_TRUE(result.openScan.folderWalks.contains(finding.url)) << finding.url;
    const VaultPlan walked = policy.makePlan({finding.url}, {home}, VaultMeterRef{});
    const VaultPlan measured = policy.makePlan({finding.url}, {home}, VaultMeterRef{}, &result.openScan.folderWalks);
    EXPECT_EQ(measured.items.at(0).denied.has_value(), walked.items.at(0).denied.has_value()) << finding.url;
    EXPECT_FALSE(measured.items.at(0).dirFingerprint) << finding.url;  // never one a move could use
    refused[finding.url.substr(home.size() + 1)] = measured.items.at(0).denied.has_value();
  }
  const std::map<std::string, bool> expected{
      {"clean", false},          {"clean/a", false},  {"clean/a/b", false},     {"clean/c", false},
      {"gitdeep", true},         {"gitdeep/x", true}, {"gitdeep/x/y", true},    {"secret", true},
      {"secret/keys", true},     {"sensitive", true}, {"sensitive/docs", true}, {"linkname", true},
      {"linkname/sub", true},    {"top", true},       {"top/clean1", false},    {"top/dirty", true},
      {"top/dirty/inner", true}, {"many", true},      {"fifo", false},          {"fifo/here", false}};
  for (const auto& [folder, isRefused] : expected) {
    ASSERT_TRUE(refused.contains(folder)) << folder;
    EXPECT_EQ(refused.at(folder), isRefused) << folder;
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, MeasuredWalkTest, ::testing::Values(1, 2, 8));

// A scan cut short by its time limit claims no folder it did not read whole:
// whatever it recorded still agrees with the vault's walk.
TEST_P(MeasuredWalkTest, AScanCutShortClaimsOnlyWhatItReadWhole) {
  for (int reads : {3, 6, 12, 24}) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    SpaceTreeScanner scanner;
    scanner.paths = test::processPaths();
    scanner.options = SpaceScanOptions{3, 100, 64 * KiB, 2, OpenScanOptions{100, 4, 64 * KiB, true}};
    scanner.processors = GetParam();
    scanner.budget = 1;
    scanner.clock = [calls, reads] { return calls->fetch_add(1) < reads ? uint64_t{0} : uint64_t{1} << 62; };
    const SpaceScanResult result = scanner.scan(home);
    // "many" holds more entries than a walk may take.
    const VaultPolicy policy(test::processPaths(), {}, VCSIgnoreCheck{}, 40);
    for (const auto& [folder, walk] : result.openScan.folderWalks) {
      if (folder == home || !walk.complete) continue;
      const VaultPlan walked = policy.makePlan({folder}, {home}, VaultMeterRef{});
      const VaultPlan measured = policy.makePlan({folder}, {home}, VaultMeterRef{}, &result.openScan.folderWalks);
      EXPECT_EQ(measured.items.at(0).denied.has_value(), walked.items.at(0).denied.has_value())
          << folder << " after " << reads;
    }
  }
}

// A folder the scan could not read whole is walked as before.
TEST(MeasuredWalkPlanning, AFolderMeasuredIncompletelyIsWalked) {
  test::TempTree tree;
  const std::string home = tree.dir("home");
  tree.file("home/f/.git/x", "x");
  // "many" holds more entries than a walk may take.
  const VaultPolicy policy(test::processPaths(), {}, VCSIgnoreCheck{}, 40);
  MeasuredFolders measured;
  measured[tree.path("home/f")].complete = false;  // and nothing refused below, as far as it got
  EXPECT_TRUE(policy.makePlan({tree.path("home/f")}, {home}, VaultMeterRef{}, &measured).items.at(0).denied);
  measured[tree.path("home/f")].complete = true;
  EXPECT_FALSE(policy.makePlan({tree.path("home/f")}, {home}, VaultMeterRef{}, &measured).items.at(0).denied);
}

}  // namespace
}  // namespace bm
