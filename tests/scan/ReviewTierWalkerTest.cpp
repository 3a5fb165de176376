#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "ScanTestSupport.h"
#include "base/CleanerError.h"
#include "platform/CloneAttributes.h"
#include "scan/ReviewTier.h"
#include "scan/ReviewTierWalker.h"
#include "support/ProcessHelpers.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::TempTree;
constexpr uint64_t MiB = 1048576;

// A file of `logical` bytes holding `allocated` bytes of real blocks.
std::string fileWithBlocks(TempTree& tree, const std::string& relative, off_t logical, off_t allocated) {
  std::string path = tree.file(relative);
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (allocated > 0) {
    EXPECT_EQ(fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, allocated), 0);
  }
  EXPECT_EQ(ftruncate(fd, logical), 0);
  ::close(fd);
  return path;
}
// A sparse file: big logically, no blocks.
std::string sparseFile(TempTree& tree, const std::string& relative, off_t logical = 5 * MiB) {
  return fileWithBlocks(tree, relative, logical, 0);
}

std::vector<std::string> candidatePaths(const ReviewWalkResult& result, const std::string& root) {
  std::vector<std::string> out;
  for (const auto& c : result.candidates) out.push_back(c.path.substr(root.size() + 1));
  std::sort(out.begin(), out.end());
  return out;
}

bool isDatalessName(const FileStatus&, const std::string& path) {
  return path.find("dataless") != std::string::npos;
}

// Answers one clone group for every file whose name holds "clone".
struct CloneReader : CloneAttributeReader {
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus&) override {
    if (name.find("clone") == std::string::npos) return std::nullopt;
    if (name.find("broken") != std::string::npos) throw std::system_error(EIO, std::generic_category());
    return CloneInfo{0, 77, name.find("single") != std::string::npos ? 1 : 2};
  }
};

// Answers as Linux does, without clone groups: the shared extents by name.
struct ExtentReader : CloneAttributeReader {
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus&) override {
    const std::vector<SharedExtent> whole{{4096, 1 << 20}, {1 << 24, 1 << 20}};
    if (name.starts_with("reflink")) return CloneInfo{0, std::nullopt, std::nullopt, whole};
    if (name.starts_with("moved")) return CloneInfo{0, std::nullopt, std::nullopt, {{8192, 1 << 20}, whole[1]}};
    if (name.starts_with("partial")) return CloneInfo{4096, std::nullopt, std::nullopt, whole};
    return std::nullopt;
  }
};

class ReviewTierWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override { root = tree.dir("root"); }

  ReviewTierWalker walker(ReviewScope scope) {
    return ReviewTierWalker{.scope = std::move(scope),
                            .minimumBytes = MiB,
                            .packages = ReviewPackageHandling::asItems,
                            .readsCloneIDs = false,
                            .deadline = UINT64_MAX,
                            .budget = 30,
                            .maximumWorkers = 4,
                            .maximumCandidates = 1000,
                            .stop = {},
                            .progress = nullptr};
  }
  ReviewTierWalker homeWalker() { return walker(ReviewScope::home(root)); }
  ReviewTierWalker plainWalker() { return walker(ReviewScope({root}, {}, ReviewScope::defaultSkippedNames(), {})); }

  TempTree tree;
  std::string root;
};

TEST_F(ReviewTierWalkerTest, TakesLargeFilesAndPassesOverLinksSmallFilesAndSecrets) {
  const std::string big = fileWithBlocks(tree, "root/Documents/big.bin", 2 * MiB, 2 * MiB);
  fileWithBlocks(tree, "root/Documents/nearly.bin", 1048000, 1052672);  // small but allocated past 1 MiB
  sparseFile(tree, "root/Documents/sparse.img", 10ll * 1024 * MiB);
  tree.sizedFile("root/Documents/tiny.txt", 1000);
  sparseFile(tree, "root/Documents/id_rsa");
  sparseFile(tree, "root/Documents/credentials.json");
  sparseFile(tree, "root/Documents/my.env");
  tree.symlink(big, "root/Documents/link.bin");
  tree.symlink(tree.path("root/Documents"), "root/linked-folder");
  sparseFile(tree, "root/.hidden-file.bin");
  sparseFile(tree, "root/.hidden-folder/inside.bin");
  sparseFile(tree, "root/node_modules/x.bin");
  sparseFile(tree, "root/.git/x.bin");
  sparseFile(tree, "root/p/site-packages/x.bin");
  sparseFile(tree, "root/p/Node_Modules/x.bin");

  ReviewWalkResult result = homeWalker().run();
  EXPECT_EQ(candidatePaths(result, root),
            (std::vector<std::string>{".hidden-file.bin", "Documents/big.bin", "Documents/nearly.bin",
                                      "Documents/sparse.img", "p/Node_Modules/x.bin"}));
  EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
  EXPECT_FALSE(result.truncated);
  EXPECT_FALSE(result.cancelled);
  EXPECT_EQ(result.unreadable, 0);
}

TEST_F(ReviewTierWalkerTest, CandidateRecordsComeFromTheFilesStatus) {
  const std::string path = fileWithBlocks(tree, "root/a/f.bin", 3 * MiB, 2 * MiB);
  tree.setTimes("root/a/f.bin", 1600000000.25, 1500000000.5);
  ReviewWalkResult result = plainWalker().run();
  ASSERT_EQ(result.candidates.size(), 1u);
  const ReviewCandidate& c = result.candidates[0];
  const FileStatus status = *statPath(path);
  EXPECT_EQ(c.path, path);
  EXPECT_EQ(c.device, status.device);
  EXPECT_EQ(c.inode, status.inode);
  EXPECT_EQ(c.links, 1u);
  EXPECT_EQ(c.logicalSize, 3 * MiB);
  EXPECT_EQ(c.physicalBytes, status.allocatedBytes());
  EXPECT_DOUBLE_EQ(c.modified, 1500000000.5);
  EXPECT_DOUBLE_EQ(c.accessed, 1600000000.25);
  EXPECT_EQ(c.changedSec, status.changed.seconds);
  EXPECT_EQ(c.changedNsec, status.changed.nanoseconds);
  EXPECT_FALSE(c.isPackage);
  EXPECT_FALSE(c.cloneID.has_value());
}

TEST(ReviewCandidateTest, BirthFallsBackToTheEarliestKnownTime) {
  FileStatus status;
  status.modified = {100, 0};
  status.changed = {50, 500000000};
  EXPECT_DOUBLE_EQ(reviewCandidateOf("/x", status).born, 50.5);
  status.born = FileTime{20, 0};
  EXPECT_DOUBLE_EQ(reviewCandidateOf("/x", status).born, 20);
}

TEST_F(ReviewTierWalkerTest, HomeScopeEntersOnlyWhatItCovers) {
  sparseFile(tree, "root/Games/c.bin");
  sparseFile(tree, "root/Projects/app/build.bin");
  sparseFile(tree, "root/Projects/app/node_modules/m.bin");  // a skipped name
  sparseFile(tree, "root/Projects/.cache/p.bin");
  sparseFile(tree, "root/.cache/hidden.bin");  // the home's hidden folders stay out
  ReviewWalkResult result = homeWalker().run();
  EXPECT_EQ(candidatePaths(result, root),
            (std::vector<std::string>{"Games/c.bin", "Projects/.cache/p.bin", "Projects/app/build.bin"}));
}

TEST_F(ReviewTierWalkerTest, PackagesAreMeasuredAsOneItem) {
  const std::string lib = tree.dir("root/Projects/Tool.AppDir");
  fileWithBlocks(tree, "root/Projects/Tool.AppDir/db/a", MiB, MiB);
  fileWithBlocks(tree, "root/Projects/Tool.AppDir/b", MiB, MiB);
  tree.hardlink("root/Projects/Tool.AppDir/b", "root/Projects/Tool.AppDir/b2");
  tree.setTimes("root/Projects/Tool.AppDir/db/a", 1, 1700000000);
  fileWithBlocks(tree, "root/Top.AppDir/bin", 2 * MiB, 2 * MiB);
  fileWithBlocks(tree, "root/Small.AppDir/bin", 1000, 4096);

  ReviewWalkResult result = homeWalker().run();
  EXPECT_EQ(candidatePaths(result, root), (std::vector<std::string>{"Projects/Tool.AppDir", "Top.AppDir"}));
  auto photos = std::find_if(result.candidates.begin(), result.candidates.end(),
                             [](const auto& c) { return c.path.ends_with("/Tool.AppDir"); });
  ASSERT_NE(photos, result.candidates.end());
  EXPECT_TRUE(photos->isPackage);
  EXPECT_EQ(photos->links, 1u);
  EXPECT_EQ(photos->physicalBytes, 2 * MiB);  // the hard-linked file once
  EXPECT_EQ(photos->logicalSize, 2 * MiB);
  EXPECT_EQ(photos->inode, statPath(lib)->inode);
  EXPECT_GE(photos->modified, 1700000000);

  ReviewTierWalker skipping = homeWalker();
  skipping.packages = ReviewPackageHandling::skip;
  EXPECT_TRUE(skipping.run().candidates.empty());
}

TEST_F(ReviewTierWalkerTest, AFileLinkedIntoTwoPackagesCountsOnceWhateverTheWorkers) {
  // Many packages, so that several workers measure them at once.
  fileWithBlocks(tree, "root/A0/P0.AppDir/shared", 2 * MiB, 2 * MiB);
  for (int i = 0; i < 16; ++i) {
    const std::string package = "root/A" + std::to_string(i % 4) + "/P" + std::to_string(i) + ".AppDir/";
    fileWithBlocks(tree, package + "bin", MiB, MiB);
    if (i != 0) tree.hardlink("root/A0/P0.AppDir/shared", package + "shared");
  }
  for (bool eager : {false, true}) {
    for (int workers : {1, 2, 8}) {
      ReviewTierWalker w = plainWalker();
      w.handout = test::handoutOf(eager);
      w.maximumWorkers = workers;
      w.processors = workers;
      ReviewWalkResult result = w.run();
      ASSERT_EQ(result.candidates.size(), 16u);
      uint64_t sum = 0;
      for (const ReviewCandidate& c : result.candidates) sum += c.physicalBytes;
      EXPECT_EQ(sum, 18 * MiB) << workers << " workers, eager " << eager;
    }
  }
}

TEST_F(ReviewTierWalkerTest, HandedOutFoldersGiveTheSameCandidates) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 3; ++j)
      fileWithBlocks(tree, "root/Big/p" + std::to_string(i) + "/q" + std::to_string(j) + "/f.bin", 2 * MiB, 0);
  fileWithBlocks(tree, "root/Big/p1/Deep.AppDir/bin", 2 * MiB, 2 * MiB);
  fileWithBlocks(tree, "root/Big/p2/node_modules/x.bin", 2 * MiB, 0);  // skipped by name
  fileWithBlocks(tree, "root/Small/s.bin", 3 * MiB, 0);
  ReviewTierWalker alone = plainWalker();
  alone.maximumWorkers = 1;
  const ReviewWalkResult expected = alone.run();
  ASSERT_EQ(expected.candidates.size(), 17u);
  for (int workers : {1, 2, 8}) {
    ReviewTierWalker w = plainWalker();
    w.handout = WorkHandout::always;
    w.maximumWorkers = workers;
    w.processors = workers;
    const ReviewWalkResult result = w.run();
    EXPECT_EQ(candidatePaths(result, root), candidatePaths(expected, root)) << workers << " workers";
    EXPECT_EQ(result.nodeCount, expected.nodeCount);
    EXPECT_FALSE(result.truncated);
  }
}

TEST_F(ReviewTierWalkerTest, DatalessFilesAreCountedAndGiveUpTheirPackage) {
  sparseFile(tree, "root/a/dataless.bin");
  sparseFile(tree, "root/a/real.bin");
  fileWithBlocks(tree, "root/a/Pkg.AppDir/bin", 2 * MiB, 2 * MiB);
  sparseFile(tree, "root/a/Pkg.AppDir/dataless-part");
  ReviewTierWalker w = plainWalker();
  w.dataless = DatalessPredicate(isDatalessName);
  ReviewWalkResult result = w.run();
  EXPECT_EQ(candidatePaths(result, root), std::vector<std::string>{"a/real.bin"});
  EXPECT_EQ(result.datalessSkipped, 2);
}

// The one placeholder the dataless test below knows, by its full path.
std::string& placeholderPath() {
  static std::string path;
  return path;
}
bool isThePlaceholder(const FileStatus&, const std::string& path) {
  return path == placeholderPath();
}

TEST_F(ReviewTierWalkerTest, ADatalessFileDeepInAPackageIsKnownByItsOwnPath) {
  fileWithBlocks(tree, "root/a/Pkg.AppDir/bin", 2 * MiB, 2 * MiB);
  placeholderPath() = sparseFile(tree, "root/a/Pkg.AppDir/Contents/Resources/part");
  tree.file("root/a/Pkg.AppDir/part");  // the same name higher up is real
  ReviewTierWalker w = plainWalker();
  w.dataless = DatalessPredicate(isThePlaceholder);
  ReviewWalkResult result = w.run();
  EXPECT_TRUE(result.candidates.empty());
  EXPECT_EQ(result.datalessSkipped, 1);
}

TEST_F(ReviewTierWalkerTest, CloneIdentifiersOnlyForSharedClones) {
  sparseFile(tree, "root/a/clone-shared.bin");
  sparseFile(tree, "root/a/clone-single.bin");
  sparseFile(tree, "root/a/clone-broken.bin");
  sparseFile(tree, "root/a/plain.bin");
  CloneReader clones;
  ReviewTierWalker w = plainWalker();
  w.readsCloneIDs = true;
  w.clones = &clones;
  ReviewWalkResult result = w.run();
  ASSERT_EQ(result.candidates.size(), 4u);
  for (const auto& c : result.candidates) {
    if (c.path.ends_with("clone-shared.bin"))
      EXPECT_EQ(c.cloneID, 77u);
    else
      EXPECT_FALSE(c.cloneID.has_value()) << c.path;
  }
  EXPECT_TRUE(result.warnings.empty());
  w.readsCloneIDs = false;
  for (const auto& c : w.run().candidates) EXPECT_FALSE(c.cloneID.has_value());
}

// Files whose every byte lies in the same shared extents are one clone group;
// other extents, or bytes of their own, make no group.
TEST_F(ReviewTierWalkerTest, WholeReflinksShareAnIdentifierByTheirExtents) {
  for (const char* name : {"reflink1", "reflink2", "moved", "partial", "plain"})
    fileWithBlocks(tree, std::string("root/") + name, 2 * MiB, 2 * MiB);
  sparseFile(tree, "root/reflink-sparse");  // no blocks: nothing to share
  ExtentReader clones;
  ReviewTierWalker w = plainWalker();
  w.readsCloneIDs = true;
  w.clones = &clones;
  std::map<std::string, std::optional<uint64_t>> ids;
  for (const auto& c : w.run().candidates) ids[c.path.substr(c.path.rfind('/') + 1)] = c.cloneID;
  ASSERT_EQ(ids.size(), 6u);
  ASSERT_TRUE(ids["reflink1"]);
  EXPECT_EQ(ids["reflink1"], ids["reflink2"]);
  ASSERT_TRUE(ids["moved"]);
  EXPECT_NE(ids["moved"], ids["reflink1"]);
  EXPECT_FALSE(ids["partial"]);
  EXPECT_FALSE(ids["plain"]);
  EXPECT_FALSE(ids["reflink-sparse"]);
}

TEST_F(ReviewTierWalkerTest, CandidateCapStopsTheWorker) {
  for (int i = 0; i < 25; ++i) sparseFile(tree, "root/f" + std::to_string(i));
  sparseFile(tree, "root/later/x.bin");
  ReviewTierWalker w = plainWalker();
  w.maximumCandidates = 10;
  w.maximumWorkers = 1;
  ReviewWalkResult result = w.run();
  EXPECT_EQ(result.candidates.size(), 10u);
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(result.warnings, std::vector<std::string>{"Stopped after 10 candidates"});
  for (const auto& c : result.candidates) EXPECT_EQ(c.path.find("later"), std::string::npos);
}

TEST_F(ReviewTierWalkerTest, ProgressEvery4096EntriesWithTheSharedTotal) {
  tree.dir("root/many");
  for (int i = 0; i < 8200; ++i) tree.file("root/f" + std::to_string(i));
  std::mutex lock;
  std::vector<ReviewProgress> reports;
  ReviewTierWalker w = plainWalker();
  w.scope = ReviewScope({root}, {}, {}, {});
  w.maximumWorkers = 1;  // every entry is this worker's
  w.progress = [&](const ReviewProgress& p) {
    std::lock_guard<std::mutex> guard(lock);
    reports.push_back(p);
  };
  ReviewWalkResult result = w.run();
  EXPECT_EQ(result.nodeCount, 8201u);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].itemsSeen, 4096u);
  EXPECT_EQ(reports[1].itemsSeen, 8192u);
  EXPECT_EQ(reports[0].stage, ReviewProgress::Stage::walking);
  EXPECT_EQ(reports[0].currentPath, root);
}

TEST_F(ReviewTierWalkerTest, BudgetFractionAtACheck) {
  for (int i = 0; i < 4100; ++i) tree.file("root/f" + std::to_string(i));
  auto fractionWith = [&](double budget) {
    std::vector<double> fractions;
    ReviewTierWalker w = plainWalker();
    w.maximumWorkers = 1;  // every entry is this worker's
    w.clock = [] { return uint64_t{20'000'000'000}; };
    w.deadline = 30'000'000'000;  // 10 seconds left at every reading
    w.budget = budget;
    w.progress = [&](const ReviewProgress& p) { fractions.push_back(p.budgetFraction); };
    w.run();
    return fractions;
  };
  std::vector<double> withThirty = fractionWith(30);
  ASSERT_EQ(withThirty.size(), 1u);
  EXPECT_NEAR(withThirty[0], 20.0 / 30.0, 1e-9);
  EXPECT_EQ(fractionWith(5), std::vector<double>{0});
}

TEST_F(ReviewTierWalkerTest, DeadlinePassingInsideAPackageYieldsNoCandidate) {
  tree.dir("root/a");
  for (int i = 0; i < 4100; ++i) tree.file("root/a/Big.AppDir/f" + std::to_string(i));
  fileWithBlocks(tree, "root/a/Big.AppDir/blob", 2 * MiB, 2 * MiB);
  ReviewTierWalker w = plainWalker();
  w.maximumWorkers = 1;
  ASSERT_EQ(candidatePaths(w.run(), root), std::vector<std::string>{"a/Big.AppDir"});

  auto calls = std::make_shared<std::atomic<int>>(0);
  w.deadline = 1000;
  // The worker looks at the clock before each of its three items (the
  // root's files, a's files, the package); only the 4096-entry check inside
  // the package finds the deadline gone.
  w.clock = [calls] { return ++*calls <= 3 ? uint64_t{0} : uint64_t{5000}; };
  ReviewWalkResult result = w.run();
  EXPECT_TRUE(result.candidates.empty());
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(*calls, 4);
}

TEST_F(ReviewTierWalkerTest, DeadlineAlreadyPastStopsEveryWorkerBeforeItsFirstItem) {
  sparseFile(tree, "root/a/x.bin");
  ReviewTierWalker w = plainWalker();
  w.deadline = 0;
  ReviewWalkResult result = w.run();
  EXPECT_TRUE(result.candidates.empty());
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(result.nodeCount, 0u);
}

TEST_F(ReviewTierWalkerTest, DeepChainsWarnAndStopAtLevel256) {
  std::string level256 = "root/d";
  for (int level = 2; level <= 256; ++level) level256 += "/d";
  std::string chain = level256;
  for (int level = 257; level <= 300; ++level) chain += "/d";
  tree.dir(chain);
  sparseFile(tree, level256 + "/in.bin");
  sparseFile(tree, level256 + "/d/out.bin");
  ReviewWalkResult result = plainWalker().run();
  ASSERT_EQ(result.candidates.size(), 1u);
  EXPECT_TRUE(result.candidates[0].path.ends_with("/d/in.bin"));
  EXPECT_EQ(result.warnings, std::vector<std::string>{"Skipped folders nested deeper than 256 levels"});
}

TEST_F(ReviewTierWalkerTest, MountedVolumesAreNotEntered) {
  const std::string mounted = tree.dir("root/a/b/mnt");
  sparseFile(tree, "root/a/b/here.bin");
  int outcome = test::runWithMounts({mounted}, [&] {
    int fd = ::open((mounted + "/there.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, 5 * MiB) != 0) return false;
    ::close(fd);
    ReviewWalkResult result = plainWalker().run();
    return candidatePaths(result, root) == std::vector<std::string>{"a/b/here.bin"} && result.warnings.empty() &&
           result.unreadable == 0;
  });
  if (outcome < 0) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(outcome, 1);
}

TEST_F(ReviewTierWalkerTest, BindMountsAreNotEnteredEither) {
  const std::string source = tree.dir("elsewhere");
  sparseFile(tree, "elsewhere/there.bin");
  fileWithBlocks(tree, "elsewhere/There.AppDir/bin", 2 * MiB, 2 * MiB);
  sparseFile(tree, "root/a/b/here.bin");
  fileWithBlocks(tree, "root/a/Pkg.AppDir/bin", 2 * MiB, 2 * MiB);
  const std::string inPackage = tree.dir("root/a/Pkg.AppDir/bound");
  const std::string points[] = {tree.dir("root/top"), tree.dir("root/a/second"), tree.dir("root/a/b/deep")};
  int outcome = test::runWithBindMounts(source, {points[0], points[1], points[2], inPackage}, [&] {
    ReviewWalkResult result = plainWalker().run();
    auto pkg = std::find_if(result.candidates.begin(), result.candidates.end(),
                            [](const ReviewCandidate& c) { return c.isPackage; });
    return candidatePaths(result, root) == std::vector<std::string>{"a/Pkg.AppDir", "a/b/here.bin"} &&
           pkg != result.candidates.end() && pkg->physicalBytes == 2 * MiB && result.warnings.empty() &&
           result.unreadable == 0;
  });
  if (outcome < 0) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(outcome, 1);
}

TEST_F(ReviewTierWalkerTest, UnreadableFoldersAreCountedAndReported) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "permissions are not enforced here";
  sparseFile(tree, "root/a/b/locked/x.bin");
  sparseFile(tree, "root/a/ok.bin");
  chmod(tree.root().c_str(), 0755);
  chmod(tree.path("root/a/b/locked").c_str(), 0);
  const std::string locked = tree.path("root/a/b/locked");
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        ReviewWalkResult result = plainWalker().run();
        return result.unreadable == 1 &&
               result.warnings == std::vector<std::string>{"Cannot read " + locked + ": Permission denied"} &&
               candidatePaths(result, root) == std::vector<std::string>{"a/ok.bin"};
      },
      &why))
      << why;
}

TEST_F(ReviewTierWalkerTest, RootsThatAreNotAbsoluteMissingOrOutside) {
  ReviewTierWalker w = plainWalker();
  const std::string missing = tree.path("missing");
  w.scope = ReviewScope({"Documents", missing, tree.path("excluded")}, {{tree.path("excluded"), false}}, {}, {});
  ReviewWalkResult result = w.run();
  EXPECT_EQ(result.warnings, (std::vector<std::string>{"Cannot read Documents: not an absolute path",
                                                       "Cannot read " + missing + ": Opening directory " + missing +
                                                           ": " + systemErrorText(ENOENT)}));
  EXPECT_EQ(result.unreadable, 1);
  EXPECT_TRUE(result.candidates.empty());

  w.scope = ReviewScope({}, {}, {}, {});
  ReviewWalkResult empty = w.run();
  EXPECT_EQ(empty, ReviewWalkResult{});
}

TEST_F(ReviewTierWalkerTest, WarningsAreUniqueAndCappedAt24) {
  std::vector<std::string> roots;
  for (int i = 0; i < 30; ++i) roots.push_back("relative" + std::to_string(i));
  roots.push_back("relative0");
  ReviewTierWalker w = plainWalker();
  w.scope = ReviewScope(roots, {}, {}, {});
  ReviewWalkResult result = w.run();
  ASSERT_EQ(result.warnings.size(), 24u);
  EXPECT_EQ(result.warnings.front(), "Cannot read relative0: not an absolute path");
  EXPECT_EQ(result.warnings.back(), "Cannot read relative23: not an absolute path");
}

TEST_F(ReviewTierWalkerTest, CancellingDuringPlanning) {
  const std::string other = tree.dir("other");
  sparseFile(tree, "other/a/x.bin");
  ReviewTierWalker w = plainWalker();
  w.scope = ReviewScope({root, other}, {}, {}, {});
  // The listing of each root sees the stop.
  w.stop = test::stoppedToken();
  ReviewWalkResult result = w.run();
  EXPECT_EQ(result.warnings, (std::vector<std::string>{"Cannot read " + root + ": Operation cancelled",
                                                       "Cannot read " + other + ": Operation cancelled"}));
  EXPECT_EQ(result.unreadable, 2);
  EXPECT_FALSE(result.cancelled);  // no items left, so no worker looked
  EXPECT_TRUE(result.candidates.empty());
}

TEST_F(ReviewTierWalkerTest, CancellationAtACheckKeepsWhatWasFound) {
  for (int i = 0; i < 8200; ++i) sparseFile(tree, "root/f" + std::to_string(i), 2 * MiB);
  ReviewTierWalker w = plainWalker();
  w.maximumCandidates = 10000;
  w.maximumWorkers = 1;  // every entry is this worker's
  // Stopped by the progress of the check at the 4096th entry; the next check,
  // at the 8192nd, sees it.
  std::stop_source stop;
  w.stop = stop.get_token();
  w.progress = [&](const ReviewProgress&) { stop.request_stop(); };
  ReviewWalkResult result = w.run();
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.truncated);
  EXPECT_EQ(result.nodeCount, 8192u);
  EXPECT_EQ(result.candidates.size(), 8191u);  // the entry that saw the stop is not looked at
}

TEST_F(ReviewTierWalkerTest, PlanningPutsTheUsersFoldersFirstAndInterleaves) {
  tree.dir("root/Zeta/z1");
  tree.dir("root/Zeta/z2");
  tree.dir("root/Documents/d1");
  tree.dir("root/Top.AppDir");
  tree.dir("root/Music");
  tree.dir("root/Projects/p1");
  ReviewTierWalker w = homeWalker();
  std::vector<ReviewTierWalker::WorkItem> items = w.planRoot(root, ReviewScope::Placement::inside);
  auto describe = [&](const ReviewTierWalker::WorkItem& item) {
    std::string kind = item.kind == ReviewTierWalker::WorkKind::filesOnly ? "files"
                       : item.kind == ReviewTierWalker::WorkKind::package ? "package"
                                                                          : (item.passThrough ? "pass" : "tree");
    return (item.path == root ? std::string(".") : item.path.substr(root.size() + 1)) + ":" + kind + "@" +
           std::to_string(item.depth);
  };
  std::vector<std::string> described;
  for (const auto& item : items) described.push_back(describe(item));
  ASSERT_EQ(described.size(), 10u) << ::testing::PrintToString(described);
  EXPECT_EQ(described[0], ".:files@0");
  EXPECT_EQ(described[1], "Top.AppDir:package@1");
  // The first items of each group: Documents and Music before the others.
  std::set<std::string> userFirst{described[2], described[3]};
  EXPECT_EQ(userFirst, (std::set<std::string>{"Documents:files@1", "Music:files@1"}));
  std::set<std::string> restFirst{described[4], described[5]};
  EXPECT_EQ(restFirst, (std::set<std::string>{"Projects:files@1", "Zeta:files@1"}));
  std::set<std::string> seconds{described[6], described[7], described[8]};
  EXPECT_TRUE(seconds.count("Documents/d1:tree@2"));
  EXPECT_EQ(std::count_if(described.begin(), described.end(), [](const auto& d) { return d.starts_with("Zeta/"); }), 2);
  for (const auto& item : items) EXPECT_EQ(item.device, statPath(root)->device);
}

}  // namespace
}  // namespace bm
