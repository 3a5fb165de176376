/*
 * Scans real temporary trees with OpenWorldScanner::scan and checks the byte totals, ranked
 * findings, warnings and progress events that come out. The fixture gives each test a scanner with
 * harmless settings; a test changes the fields it cares about, such as clock, entryTypes,
 * dataless, handout or processors, before it calls scan. Expected sizes are mostly read back from
 * the disk with allocated(), so they hold whatever the block size of the file system. Progress is
 * judged from what the shared RecordingCallback has collected once scan has returned or thrown.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>

#include "ScanTestSupport.h"
#include "base/CleanerError.h"
#include "platform/CloneAttributes.h"
#include "platform/Home.h"
#include "scan/OpenWorldScanner.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::RecordingCallback;
using test::TempTree;

// Tests compare the whole list of messages with this text, so one changed character, the dash
// included, fails them.
const std::string kTimeLimit = "Scan stopped at the time limit \u2014 showing the biggest items found so far.";

// A clock that reads 0 for its first `calls` readings and then jumps far
// past any deadline, so a test decides where the budget runs out.
UptimeClock clockExpiringAfter(int calls) {
  // Copies of the lambda share this one counter through the pointer, and it is atomic because
  // several workers may read the clock at the same time.
  auto count = std::make_shared<std::atomic<int>>(0);
  // With calls = 2, readings one and two give 0 and the third gives 2^62, which in nanoseconds is
  // about 146 years and so beyond any budget used here.
  return [count, calls] { return ++*count > calls ? uint64_t{1} << 62 : uint64_t{0}; };
}

// Blocks on disk, not file length. The path must exist, since the result of statPath is
// dereferenced unchecked.
uint64_t allocated(const std::string& path) {
  return statPath(path)->allocatedBytes();
}

// Allocates `bytes` of real blocks without writing them.
std::string allocatedFile(TempTree& tree, const std::string& relative, off_t bytes) {
  std::string path = tree.file(relative);
  // There is no O_CREAT, so tree.file has to make the file first.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  // posix_fallocate returns the error number itself and does not set errno, so the result is
  // compared with 0 directly.
  EXPECT_EQ(posix_fallocate(fd, 0, bytes), 0);
  ::close(fd);
  return path;
}

// Writes `bytes` bytes at an absolute path (inside a fresh mount).
void writeBytes(const std::string& path, size_t bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  std::string data(bytes, 'x');
  if (fd >= 0 && ::write(fd, data.data(), data.size()) < 0) perror("write");
  if (fd >= 0) ::close(fd);
}

// Looks at the whole path, so a folder with this word in its name would make everything below it
// dataless too.
bool isDatalessName(const FileStatus&, const std::string& path) {
  return path.find("dataless") != std::string::npos;
}

// Holds one scanner, the tree it reads and the callback it reports to. The home is a sibling of
// the scanned root, so files made under root lie outside the home.
class OpenWorldScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    homePolicy = test::pathsOf(tree.dir("home"));
    scanner.paths = homePolicy;
    root = tree.dir("root");
    // Up to 20 findings, and a folder needs at least 1 byte to be listed, which keeps empty
    // folders out of the results.
    scanner.options = OpenScanOptions{20, 6, 1, false};
    scanner.callback = callback;
    // Seconds, plenty for these small trees, so the time limit shows up only where a test lowers
    // the budget or swaps the clock.
    scanner.budget = 30;
    // No file reaches this size, so big-item events stay off until a test lowers it.
    scanner.streamMinimumBytes = UINT64_MAX;
  }
  // Gives a pointer into result, valid only as long as that result lives, or null when the path is
  // not among the findings. Callers assert that it is non-null before they read through it.
  const Finding* finding(const OpenScanResult& result, const std::string& path) {
    for (const Finding& f : result.topFindings)
      if (f.url == path) return &f;
    return nullptr;
  }

  TempTree tree;
  std::string root;
  std::shared_ptr<const PathPolicy> homePolicy;
  std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
  OpenWorldScanner scanner;
};

// Sizes must add up along the path: sub holds big.bin, A holds sub plus own.txt, and the root
// holds A plus top.bin.
TEST_F(OpenWorldScanTest, MeasuresATreeAndRollsFolderTotalsUpToTheRoot) {
  const std::string big = tree.sizedFile("root/A/sub/big.bin", 200000);
  const std::string own = tree.sizedFile("root/A/own.txt", 9000);
  const std::string top = tree.sizedFile("root/top.bin", 30000);
  // The link is examined as an entry but adds no bytes; following it would count big.bin twice.
  tree.symlink(big, "root/B/link-to-big");
  tree.dir("root/B/empty");
  const uint64_t total = allocated(big) + allocated(own) + allocated(top);

  OpenScanResult result = scanner.scan({root});
  EXPECT_EQ(result.totalPhysicalBytes, total);
  EXPECT_EQ(result.cloneSharedBytes, 0u);
  EXPECT_TRUE(result.warnings.empty()) << ::testing::PrintToString(result.warnings);
  // Every entry below the root once: top.bin, A, own.txt, sub, big.bin, B,
  // link-to-big, empty (sub and empty are items of their own and entries of
  // their folder's walk, and count once).
  EXPECT_EQ(result.scannedNodeCount, 8u);

  ASSERT_FALSE(result.topFindings.empty());
  EXPECT_EQ(result.topFindings[0].url, root);  // the root holds everything and ranks first
  EXPECT_EQ(result.topFindings[0].physicalBytes, total);
  ASSERT_TRUE(finding(result, root + "/A"));
  EXPECT_EQ(finding(result, root + "/A")->physicalBytes, allocated(big) + allocated(own));
  ASSERT_TRUE(finding(result, root + "/A/sub"));
  EXPECT_EQ(finding(result, root + "/A/sub")->physicalBytes, allocated(big));
  ASSERT_TRUE(finding(result, big));
  EXPECT_EQ(finding(result, big)->logicalBytes, 200000u);
  EXPECT_FALSE(finding(result, big)->isDir);
  EXPECT_EQ(finding(result, root + "/B"), nullptr);  // nothing counted there

  EXPECT_EQ(callback->announcing(root).size(), 1u);
  // The closing event comes once, carries the full total and names no current target.
  auto done = callback->finished();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].bytesProcessed, total);
  EXPECT_EQ(done[0].fraction, 1.0);
  EXPECT_FALSE(done[0].currentTarget.has_value());
}

// With the types hidden, the scanner cannot tell from the listing that a.bin is a file. Were it
// given a work item like a subfolder, its bytes would be counted there and again in the shallow
// pass over A, and the total would be too high by allocated(a).
TEST_F(OpenWorldScanTest, UnknownEntryTypesCountAFileInASplitFolderOnce) {
  const std::string a = tree.sizedFile("root/A/a.bin", 50000);
  const std::string b = tree.sizedFile("root/A/deeper/b.bin", 70000);
  const std::string c = tree.sizedFile("root/c.bin", 10000);
  scanner.entryTypes = EntryTypes::hidden;
  OpenScanResult result = scanner.scan({root});
  EXPECT_EQ(result.totalPhysicalBytes, allocated(a) + allocated(b) + allocated(c));
  ASSERT_TRUE(finding(result, root + "/A"));
  EXPECT_EQ(finding(result, root + "/A")->physicalBytes, allocated(a) + allocated(b));
}

// A big file directly in the root is both a file that was met and a work item of its own, so it is
// announced twice with the same path and size. The 100-byte file stays below the threshold of 512
// KiB.
TEST_F(OpenWorldScanTest, BigItemsAreStreamedForTheFileAndForTheItem) {
  const std::string big = allocatedFile(tree, "root/big.bin", 1 << 20);
  tree.sizedFile("root/small.bin", 100);
  scanner.streamMinimumBytes = 512 * 1024;
  scanner.scan({root});
  auto events = callback->bigItems();
  ASSERT_EQ(events.size(), 2u);
  for (const auto& e : events) {
    EXPECT_EQ(e.currentTarget, big);
    EXPECT_EQ(e.bytesProcessed, allocated(big));
    EXPECT_EQ(e.fraction, 0);
  }
}

// The second file only equals the first at 1 MiB and does not beat it, so it sends nothing, while
// A as a whole comes to 2 MiB and does. Which file was met first depends on the directory order,
// so events[0] is not checked.
TEST_F(OpenWorldScanTest, OnlyFilesBeatingTheWorkersLargestAreStreamed) {
  allocatedFile(tree, "root/A/one.bin", 1 << 20);
  allocatedFile(tree, "root/A/two.bin", 1 << 20);
  scanner.streamMinimumBytes = 512 * 1024;
  scanner.scan({root});
  // One of the two equal files, then the shallow item A that grew by both.
  auto events = callback->bigItems();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].currentTarget, root + "/A");
}

// The count of 3 is A, dataless.bin and real.bin: the dataless file is looked at, yet adds no
// bytes and gets no finding.
TEST_F(OpenWorldScanTest, DatalessFilesCountNothingButAreExamined) {
  tree.sizedFile("root/A/dataless.bin", 80000);
  const std::string real = tree.sizedFile("root/A/real.bin", 8000);
  scanner.dataless = DatalessPredicate(isDatalessName);
  OpenScanResult result = scanner.scan({root});
  EXPECT_EQ(result.totalPhysicalBytes, allocated(real));
  EXPECT_EQ(finding(result, root + "/A/dataless.bin"), nullptr);
  EXPECT_EQ(result.scannedNodeCount, 3u);
}

// Both names lead to the same blocks, so the total is that of one file.
TEST_F(OpenWorldScanTest, HardLinksInOneItemCountOnce) {
  const std::string file = tree.sizedFile("root/A/f.bin", 40000);
  tree.hardlink("root/A/f.bin", "root/A/g.bin");
  OpenScanResult result = scanner.scan({root});
  EXPECT_EQ(result.totalPhysicalBytes, allocated(file));
}

// One deep folder holds most of the tree (so one work item), with files
// hard-linked from folders that other items hold.
void buildLopsidedHome(TempTree& tree) {
  // Makes 24 files of 8192 bytes (i = j = 0) up to 73728 bytes (i = 5, j = 3), 983040 bytes
  // together.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j)
      allocatedFile(tree, "root/Big/p" + std::to_string(i) + "/q" + std::to_string(j) + "/f.bin", (i + j + 1) * 8192);
  allocatedFile(tree, "root/Big/p0/shared.bin", 64 * 1024);
  tree.hardlink("root/Big/p0/shared.bin", "root/Other/x/shared-again.bin");
  // A third name for the same file, deep inside Big, so two folders of one work item can meet it
  // as well as two separate items.
  tree.hardlink("root/Big/p0/shared.bin", "root/Big/p5/q3/shared-thrice.bin");
  allocatedFile(tree, "root/Other/y/z/own.bin", 16384);
}

// Takes the total of a single worker as the reference, then repeats the scan with both handout
// modes and 1, 2 and 8 workers.
TEST_F(OpenWorldScanTest, HardLinksAcrossFoldersCountOnceWhateverTheWorkers) {
  buildLopsidedHome(tree);
  scanner.processors = 1;
  const uint64_t alone = scanner.scan({root}).totalPhysicalBytes;
  for (bool eager : {false, true}) {
    scanner.handout = test::handoutOf(eager);
    for (int processors : {1, 2, 8}) {
      scanner.processors = processors;
      // Five rounds each, because which worker reaches a shared file first can differ from run to
      // run.
      for (int round = 0; round < 5; ++round)
        EXPECT_EQ(scanner.scan({root}).totalPhysicalBytes, alone) << processors << " workers, eager " << eager;
    }
  }
  // The reference itself is checked against the disk, with shared.bin added once for its three
  // names. Without this, a mistake made equally by every run would pass.
  EXPECT_EQ(
      alone, allocated(root + "/Other/y/z/own.bin") + allocated(root + "/Big/p0/shared.bin") + [&] {
        uint64_t sum = 0;
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 4; ++j)
            sum += allocated(root + "/Big/p" + std::to_string(i) + "/q" + std::to_string(j) + "/f.bin");
        return sum;
      }());
}

TEST_F(OpenWorldScanTest, HandedOutFoldersGiveTheSameFindings) {
  buildLopsidedHome(tree);
  std::filesystem::remove(root + "/Other/x/shared-again.bin");  // which worker meets a link first varies
  std::filesystem::remove(root + "/Big/p5/q3/shared-thrice.bin");
  // The limit of 200 is above the number of files and folders in this tree, so no finding is cut
  // off. With the 40000-byte minimum, q0 in p0 (8192 bytes) falls below the mark and q3 in p5
  // (73728 bytes) lies above it.
  scanner.options = OpenScanOptions{200, 6, 40000, false};  // small folders are left out, unless split
  scanner.processors = 1;
  const OpenScanResult alone = scanner.scan({root});
  // Keeps the order of the findings, so the comparison covers their ranking as well as paths and
  // sizes.
  auto facts = [](const OpenScanResult& result) {
    std::vector<std::pair<std::string, uint64_t>> out;
    for (const Finding& f : result.topFindings) out.emplace_back(f.url, f.physicalBytes);
    return out;
  };
  // Guards against comparing lists that are empty or nearly so, which would agree without proving
  // anything.
  ASSERT_GT(alone.topFindings.size(), 5u);
  // The loop starts with one worker again, so a difference there would come from handing out
  // folders and not from running in parallel.
  scanner.handout = WorkHandout::always;
  for (int processors : {1, 2, 8}) {
    scanner.processors = processors;
    const OpenScanResult shared = scanner.scan({root});
    EXPECT_EQ(facts(shared), facts(alone)) << processors << " workers";
    EXPECT_EQ(shared.scannedNodeCount, alone.scannedNodeCount);
    EXPECT_EQ(shared.totalPhysicalBytes, alone.totalPhysicalBytes);
  }
}

// Counting starts with root/top as level 1, and each "/d" adds one. The folder at level 256 is
// still read, so in.bin counts; the folder below it is not entered, so out.bin does not.
TEST_F(OpenWorldScanTest, FoldersNestedDeeperThan256LevelsAreNotEntered) {
  std::string relative = "root/top";
  for (int level = 2; level <= 300; ++level) relative += "/d";
  tree.dir(relative);
  // A file at level 257 (inside the folder at level 256) and one at 258.
  std::string level256 = "root/top";
  for (int level = 2; level <= 256; ++level) level256 += "/d";
  const std::string counted = tree.sizedFile(level256 + "/in.bin", 5000);
  tree.sizedFile(level256 + "/d/out.bin", 5000);
  OpenScanResult result = scanner.scan({root});
  EXPECT_EQ(result.totalPhysicalBytes, allocated(counted));
  // Exactly one message is expected, and it names no folder.
  EXPECT_EQ(test::messagesOf(result.warnings),
            std::vector<std::string>{"Scan skipped folders nested deeper than 256 levels"});
}

// Depth limits which folders are listed, not what is counted: A and A/B are missing from the
// findings, yet their bytes reach the root. The file is listed all the same. Root and file are
// equal in size, so the path decides and the root comes first.
TEST_F(OpenWorldScanTest, MaxTreeDepthZeroRecordsOnlyTheRoot) {
  const std::string f = tree.sizedFile("root/A/B/f.bin", 20000);
  scanner.options.maxTreeDepth = 0;
  OpenScanResult result = scanner.scan({root});
  ASSERT_EQ(result.topFindings.size(), 2u);
  EXPECT_EQ(result.topFindings[0].url, root);
  EXPECT_EQ(result.topFindings[0].physicalBytes, allocated(f));
  EXPECT_EQ(result.topFindings[1].url, f);
}

// Even with nothing to do, the closing event is sent, so a listener waiting for it is not left
// hanging.
TEST_F(OpenWorldScanTest, NoRootsStillCompletes) {
  OpenScanResult result = scanner.scan({});
  EXPECT_EQ(result.totalPhysicalBytes, 0u);
  EXPECT_TRUE(result.topFindings.empty());
  EXPECT_TRUE(result.warnings.empty());
  auto done = callback->finished();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].bytesProcessed, 0u);
}

// The deadline is checked before a root is announced, hence no event for it and no findings, only
// the warning.
TEST_F(OpenWorldScanTest, ZeroBudgetStopsBeforeTheFirstRoot) {
  tree.sizedFile("root/f.bin", 5000);
  scanner.budget = 0;
  OpenScanResult result = scanner.scan({root});
  EXPECT_EQ(test::messagesOf(result.warnings), std::vector<std::string>{kTimeLimit});
  EXPECT_TRUE(result.topFindings.empty());
  EXPECT_TRUE(callback->announcing(root).empty());
}

TEST_F(OpenWorldScanTest, RootsThatAreLinksOrMissingOrRelative) {
  tree.symlink(root, "alias");
  OpenScanResult result = scanner.scan({tree.path("alias"), tree.path("missing"), tree.path("no/such/thing"), "rel"});
  // The list holds one message, so the symlink and the two missing paths are passed over silently;
  // only the relative path is worth a warning.
  EXPECT_EQ(test::messagesOf(result.warnings),
            std::vector<std::string>{"Cannot read rel: An absolute path without NUL bytes is required"});
  EXPECT_TRUE(callback->announcing(tree.path("alias")).empty());
  EXPECT_TRUE(callback->announcing(tree.path("missing")).empty());
}

// Unlike a missing root, one that exists but is no directory is reported. The path appears twice
// because the error text names it again.
TEST_F(OpenWorldScanTest, ARootThatIsAFileIsReportedAsUnreadable) {
  const std::string file = tree.file("plain");
  OpenScanResult result = scanner.scan({file});
  EXPECT_EQ(test::messagesOf(result.warnings),
            std::vector<std::string>{"Cannot read " + file + ": Expected a non-symlink directory: " + file});
}

// The first root is announced before time runs out, the second never. Its four folders all find
// the deadline passed, and still only one warning may come out.
TEST_F(OpenWorldScanTest, FirstRootUsingTheBudgetLeavesTheSecondUnstartedAndWarnsOnce) {
  for (int i = 0; i < 4; ++i) tree.sizedFile("root/A" + std::to_string(i) + "/f.bin", 100);
  const std::string second = tree.dir("second");
  // start, first root check, then every walkItem finds the time gone.
  scanner.clock = clockExpiringAfter(2);
  OpenScanResult result = scanner.scan({root, second});
  EXPECT_EQ(test::messagesOf(result.warnings), std::vector<std::string>{kTimeLimit});
  EXPECT_EQ(callback->announcing(root).size(), 1u);
  EXPECT_TRUE(callback->announcing(second).empty());
  EXPECT_EQ(result.totalPhysicalBytes, 0u);
}

// A checkpoint comes at 8192 entries. The tree has 8201 below the root, A and its 8200 files, so
// there is exactly one checkpoint, and a final count of 8192 shows that the scan stopped right
// there.
TEST_F(OpenWorldScanTest, CheckpointPastTheDeadlineReportsAndStops) {
  tree.dir("root/A");
  for (int i = 0; i < 8200; ++i) tree.file("root/A/f" + std::to_string(i));
  scanner.processors = 1;  // every entry is this worker's
  scanner.budget = 10;
  scanner.clock = clockExpiringAfter(3);  // start, root check, the item; then the checkpoint
  OpenScanResult result = scanner.scan({root});
  auto checkpoints = callback->withCount(8192);
  ASSERT_EQ(checkpoints.size(), 1u);
  // The clock has jumped far past the 10 seconds, so this also shows that the fraction is capped
  // at 1.
  EXPECT_EQ(checkpoints[0].fraction, 1.0);
  EXPECT_EQ(checkpoints[0].currentTarget, root + "/A");
  EXPECT_EQ(test::messagesOf(result.warnings), std::vector<std::string>{kTimeLimit});
  EXPECT_EQ(result.scannedNodeCount, 8192u);
}

TEST_F(OpenWorldScanTest, CheckpointsReportTheFractionOfTheBudget) {
  tree.dir("root/A");
  for (int i = 0; i < 8200; ++i) tree.file("root/A/f" + std::to_string(i));
  scanner.processors = 1;  // every entry is this worker's
  scanner.budget = 10;
  auto now = std::make_shared<std::atomic<uint64_t>>(0);
  // fetch_add returns the old value, so the readings are 0 at the start, 1 at the root check, 2 at
  // the item and 3 at the checkpoint, which gives 3 / 10 = 0.3. An extra clock reading inside scan
  // would shift this number.
  scanner.clock = [now] { return now->fetch_add(1'000'000'000); };  // each reading one second later
  scanner.scan({root});
  auto checkpoints = callback->withCount(8192);
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_EQ(checkpoints[0].itemsProcessed, 8192u);
  EXPECT_NEAR(checkpoints[0].fraction, 0.3, 1e-9);  // read at second 3 of 10
}

// The stop is requested before scan begins. It must end in an exception, not in a partial result,
// and without a closing event.
TEST_F(OpenWorldScanTest, CancellationThrowsAndKeepsNothing) {
  tree.sizedFile("root/A/f.bin", 100);
  callback->stopSource.request_stop();
  try {
    scanner.scan({root});
    // Reached only if scan returns normally.
    FAIL();
  } catch (const CleanerError& e) {
    EXPECT_TRUE(e.isCancellation());
    EXPECT_STREQ(e.what(), "Operation cancelled");
  }
  EXPECT_TRUE(callback->finished().empty());
}

TEST_F(OpenWorldScanTest, AnUnreadableTopLevelFolderIsAWarning) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "permissions are not enforced here";
  tree.sizedFile("root/locked/f.bin", 100);
  chmod(tree.path("locked").c_str(), 0755);
  // Lets other users pass through the top of the tree, so the unprivileged run can get as far as
  // the locked folder.
  chmod(tree.root().c_str(), 0755);
  // Mode 0 takes away the right to list the folder, which is what produces the warning expected
  // below.
  chmod(tree.path("root/locked").c_str(), 0);
  const std::string locked = root + "/locked";
  std::string why;
  EXPECT_TRUE(test::runUnprivileged(
      [&] {
        // The body answers with a bool for runUnprivileged to hand back; the text in why is
        // printed if it is false.
        OpenScanResult result = scanner.scan({root});
        return test::messagesOf(result.warnings) ==
               std::vector<std::string>{"Cannot read " + locked + ": Permission denied"};
      },
      &why))
      << why;
}

// Mounts lie one, two and three levels below the root. None may be entered, but only the first two
// are reported, so the one in A/B is skipped without a warning.
TEST_F(OpenWorldScanTest, OtherVolumesAreNotEnteredAndTheTopTwoLevelsAreReported) {
  const std::string counted = tree.sizedFile("root/A/f.bin", 5000);
  const std::string top = tree.dir("root/mounted");
  const std::string second = tree.dir("root/A/mounted");
  const std::string deep = tree.dir("root/A/B/mounted");
  const std::string expectedWarnings[] = {"Scan didn't enter " + top + ": another disk is mounted there",
                                          "Scan didn't enter " + second + ": another disk is mounted there"};
  int outcome = test::runWithMounts({top, second, deep}, [&] {
    // Written after mounting, so these files lie on the mounted volumes, and entering any of them
    // would raise the total.
    writeBytes(top + "/x.bin", 100000);
    writeBytes(second + "/x.bin", 100000);
    writeBytes(deep + "/x.bin", 100000);
    OpenScanResult result = scanner.scan({root});
    const std::vector<std::string> messages = test::messagesOf(result.warnings);
    // A set, because the warnings may come in either order. The separate check for a size of 2
    // catches a duplicate that the set would hide.
    std::set<std::string> warnings(messages.begin(), messages.end());
    return result.totalPhysicalBytes == allocated(counted) && result.warnings.size() == 2 &&
           warnings == std::set<std::string>(std::begin(expectedWarnings), std::end(expectedWarnings));
  });
  // Below 0 means the mounts could not be set up, 0 that the body returned false, and 1 that it
  // returned true.
  if (outcome < 0) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(outcome, 1);
}

// A bind mount keeps the device of its source; it is another mount all the same.
TEST_F(OpenWorldScanTest, BindMountsAreNotEnteredEither) {
  const std::string counted = tree.sizedFile("root/A/f.bin", 5000);
  // The source lies beside the root, not in it, so its bytes can reach the total only through one
  // of the mounts.
  const std::string source = tree.dir("elsewhere");
  tree.sizedFile("elsewhere/x.bin", 100000);
  const std::string top = tree.dir("root/bound");
  const std::string second = tree.dir("root/A/bound");
  const std::string deep = tree.dir("root/A/B/bound");
  const std::set<std::string> expectedWarnings = {"Scan didn't enter " + top + ": another disk is mounted there",
                                                  "Scan didn't enter " + second + ": another disk is mounted there"};
  int outcome = test::runWithBindMounts(source, {top, second, deep}, [&] {
    OpenScanResult result = scanner.scan({root});
    const std::vector<std::string> messages = test::messagesOf(result.warnings);
    std::set<std::string> warnings(messages.begin(), messages.end());
    return result.totalPhysicalBytes == allocated(counted) && result.warnings.size() == 2 &&
           warnings == expectedWarnings;
  });
  if (outcome < 0) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(outcome, 1);
}

// Passes neither a budget nor a stream size, so the built-in values apply: a tiny tree must finish
// in time, and a 5000-byte file must be too small to be streamed.
TEST_F(OpenWorldScanTest, RunOpenWorldScanUsesTheStandardBudgetAndStreamSize) {
  tree.sizedFile("root/f.bin", 5000);
  OpenScanResult result =
      runOpenWorldScan(homePolicy, {root}, DistributionMode::direct, OpenScanOptions{5, 6, 1, false}, callback);
  EXPECT_TRUE(result.warnings.empty());
  EXPECT_TRUE(callback->bigItems().empty());
  EXPECT_EQ(result.topFindings[0].url, root);
}

}  // namespace
}  // namespace bm
