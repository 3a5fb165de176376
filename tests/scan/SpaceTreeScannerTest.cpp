/*
 * Builds real folder trees in a temporary folder, scans them with SpaceTreeScanner and compares
 * the node tree, the findings, the warnings and the progress events with values worked out by
 * hand. scannerWith() sets up the scanner, and tests then replace single parts of it, such as the
 * clock, the budget or the clone reader, to force a deadline or a kind of sharing. Expected sizes
 * are read back from the disk as allocated bytes, so they follow the file system in use. The clone
 * tests also look at ExtentLedger::published(), which is shared by all scans of the process, so
 * the order of scans and pending passes matters there. The last tests call the assembly steps
 * directly with made-up nodes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <system_error>

#include "ScanTestSupport.h"
#include "SpaceNodePrinter.h"
#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/DirectoryListing.h"
#include "fs/FreeableAccumulator.h"
#include "platform/CloneAttributes.h"
#include "scan/SpaceTreeScanner.h"
#include "scan/SpaceWorkSharing.h"
#include "support/FixturePaths.h"
#include "support/ProcessHelpers.h"
#include "support/Stops.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using test::handoutOf;

constexpr uint64_t KiB = 1024;

// Gives the allocated bytes, not the length: a file of 1 byte usually takes a whole block. The
// path must exist, because the result of statPath() is dereferenced unchecked.
uint64_t physical(const std::string& path) {
  return statPath(path)->allocatedBytes();
}

// Records every event; can stop once a number of events came.
class Recorder : public test::OwnStop, public ProgressCallback {
 public:
  // OwnStop is the first base, so stopSource is already constructed when ProgressCallback takes
  // its token. Swapping the bases would read a member that does not exist yet.
  Recorder() : ProgressCallback(stopSource.get_token()) {}
  // The lock lets several workers report at once. The event is stored before the limit is checked,
  // so the event that triggers the stop is still in the list.
  void report(const ProgressEvent& event) override {
    std::lock_guard guard(lock_);
    events_.push_back(event);
    // request_stop() runs registered stop callbacks on this thread while lock_ is held, so such a
    // callback must not call back into the recorder.
    if (cancelAfter_ >= 0 && static_cast<int>(events_.size()) >= cancelAfter_) stopSource.request_stop();
  }

  // Checks the events that already came as well, so the limit also works when it is set late. With
  // 0 the condition 0 >= 0 holds at once and the stop is requested before any scan starts.
  void cancelAfter(int events) {
    std::lock_guard guard(lock_);
    cancelAfter_ = events;
    if (static_cast<int>(events_.size()) >= events) stopSource.request_stop();
  }
  // Returns a copy made under the lock. The filters below loop over that copy and take no lock
  // themselves, which matters because std::mutex cannot be locked twice by one thread.
  std::vector<ProgressEvent> events() {
    std::lock_guard guard(lock_);
    return events_;
  }
  std::vector<ProgressEvent> bigItems() {
    std::vector<ProgressEvent> found;
    for (const auto& event : events())
      if (event.kind == ProgressKind::bigItem) found.push_back(event);
    return found;
  }
  std::vector<ProgressEvent> finished() {
    std::vector<ProgressEvent> found;
    for (const auto& event : events())
      if (event.kind == ProgressKind::finished) found.push_back(event);
    return found;
  }
  // Matches plain progress events with exactly this item count, so big items and the end event are
  // left out even if their count is equal.
  std::vector<ProgressEvent> withCount(uint64_t count) {
    std::vector<ProgressEvent> found;
    for (const auto& event : events())
      if (event.kind == ProgressKind::progress && event.itemsProcessed == count) found.push_back(event);
    return found;
  }

 private:
  std::mutex lock_;
  std::vector<ProgressEvent> events_;
  // A negative value means no limit; 0 could not serve for that, as it asks for a stop before the
  // first event.
  int cancelAfter_ = -1;
};

// Depth 3, 100 nodes from 64 KiB, 2 children; findings: 5 to depth 3 from 64 KiB.
SpaceScanOptions smallOptions() {
  // With these limits a folder keeps at most its 2 biggest children of 64 KiB or more, and folders
  // at depth 3 are shown without children. What is cut goes into otherBytes and otherCount of the
  // parent.
  return SpaceScanOptions{3, 100, 64 * KiB, 2, OpenScanOptions{5, 3, 64 * KiB, true}};
}

// The budget of 600 is meant to be out of reach for these small trees; deadline tests lower it or
// replace the clock. A null callback scans without reporting.
SpaceTreeScanner scannerWith(const SpaceScanOptions& options, int processors,
                             std::shared_ptr<ProgressCallback> callback = nullptr,
                             WorkHandout handout = WorkHandout::whenIdle) {
  SpaceTreeScanner scanner;
  scanner.handout = handout;
  scanner.paths = test::processPaths();
  scanner.options = options;
  scanner.processors = processors;
  scanner.budget = 600;
  scanner.callback = std::move(callback);
  return scanner;
}

// A small home: top-level files, a folder split into second-level items, a
// hard-linked pair, a folder deeper than the node depth, a link and an empty
// folder. Times are fixed so latestChange is exact.
class FixtureHome : public ::testing::Test {
 protected:
  // Makes 13 file names for 12 files, since h1.txt and h2.txt are one inode, plus 9 folders and
  // one symbolic link: 23 entries below home.
  void SetUp() override {
    home = tree.dir("home");
    file("a.bin", 300 * KiB, 5000);
    file("tiny.txt", 10, 5001);
    file("Docs/d1.bin", 200 * KiB, 5002);
    file("Docs/d2.bin", 100 * KiB, 5003);
    file("Docs/note.txt", 1, 5004);
    file("Docs/Photos/p1.bin", 150 * KiB, 5005);
    file("Docs/Photos/p2.bin", 150 * KiB, 5006);
    file("Docs/Photos/p3.bin", 20 * KiB, 5007);
    file("Docs/Work/w.bin", 80 * KiB, 5008);
    file("Docs/Work/h1.txt", 1, 5009);
    tree.hardlink("home/Docs/Work/h1.txt", "home/Docs/Work/h2.txt");
    // x.bin lies at depth 5, beyond the node depth of 3, so its bytes must reach Docs and Work
    // without a node of its own.
    file("Docs/Work/Deeper/Deepest/x.bin", 70 * KiB, 5010);
    file("Games/Caches/app/blob", 400 * KiB, 5011);
    tree.symlink(home + "/Docs", "home/link");
    tree.dir("home/Empty");
    // Folder times are set last, because creating an entry updates the modification time of its
    // folder. The value 1000 is older than any file here, so the latestChange values come from the
    // files.
    for (const char* folder : {"Docs/Work/Deeper/Deepest", "Docs/Work/Deeper", "Docs/Work", "Docs/Photos", "Docs",
                               "Games/Caches/app", "Games/Caches", "Games", "Empty", ""})
      tree.setTimes(std::string("home/") + folder, 1000, 1000);
  }

  // The time is set after the content is written, since writing would replace it with the current
  // time.
  void file(const std::string& relative, size_t bytes, double modified) {
    tree.sizedFile("home/" + relative, bytes);
    tree.setTimes("home/" + relative, modified, modified);
  }
  std::string at(const std::string& relative) const { return relative.empty() ? home : home + "/" + relative; }
  uint64_t P(const std::string& relative) const { return physical(at(relative)); }

  // Fills just the fields a scanned file should have; the others keep their defaults, and the
  // comparison with the scan covers them too.
  SpaceNode fileNode(const std::string& relative, int64_t modified) const {
    SpaceNode node;
    node.path = at(relative);
    node.name = SpaceNode::nameForPath(node.path);
    node.kind = SpaceNode::Kind::file;
    node.bytes = P(relative);
    node.fileCount = 1;
    node.latestChange = modified;
    return node;
  }
  // The kind is left at its default, which the comparison expects to be that of a folder. The
  // caller has to pass children in node order, biggest first.
  SpaceNode folderNode(const std::string& relative, uint64_t bytes, uint64_t files, int64_t latest,
                       std::vector<SpaceNode> children, uint64_t otherBytes, uint64_t otherCount,
                       bool collapsed = false) const {
    SpaceNode node;
    node.path = at(relative);
    node.name = SpaceNode::nameForPath(node.path);
    node.bytes = bytes;
    node.fileCount = files;
    node.latestChange = latest;
    node.children = std::move(children);
    node.otherBytes = otherBytes;
    node.otherCount = otherCount;
    node.isCollapsed = collapsed;
    return node;
  }

  // The tree the rules give for the fixture with smallOptions().
  SpaceNode expectedRoot() const {
    // Sizes are added up from the disk, while the choice of the kept children is fixed by hand
    // from the nominal sizes.
    const uint64_t x = P("Docs/Work/Deeper/Deepest/x.bin");
    const uint64_t blob = P("Games/Caches/app/blob");
    SpaceNode photos = folderNode(
        "Docs/Photos", P("Docs/Photos/p1.bin") + P("Docs/Photos/p2.bin") + P("Docs/Photos/p3.bin"), 3, 5007,
        {fileNode("Docs/Photos/p1.bin", 5005), fileNode("Docs/Photos/p2.bin", 5006)}, P("Docs/Photos/p3.bin"), 1);
    // h1.txt and h2.txt are one file, so its blocks are added once. Together with w.bin and x.bin
    // this makes 3 files in Work.
    const uint64_t work = P("Docs/Work/w.bin") + P("Docs/Work/h1.txt") + x;
    const uint64_t docs = P("Docs/d1.bin") + P("Docs/d2.bin") + P("Docs/note.txt") + photos.bytes + work;
    SpaceNode d1 = fileNode("Docs/d1.bin", 5002);
    // Docs has five direct entries. Photos with about 320 KiB and d1.bin with 200 KiB take the two
    // places; Work with about 154 KiB, d2.bin and note.txt are folded, hence otherCount 3. The 9
    // files are counted through all levels.
    SpaceNode docsNode = folderNode("Docs", docs, 9, 5010, {photos, d1}, docs - photos.bytes - d1.bytes, 3);
    // app is at depth 3, the node limit, so it is collapsed: blob has no node and its bytes and
    // its one entry appear as other.
    SpaceNode app = folderNode("Games/Caches/app", blob, 1, 5011, {}, blob, 1, true);
    SpaceNode caches = folderNode("Games/Caches", blob, 1, 5011, {app}, 0, 0);
    SpaceNode library = folderNode("Games", blob, 1, 5011, {caches}, 0, 0);
    const uint64_t folded = P("a.bin") + P("tiny.txt");
    // a.bin is well above the minimum, but with 300 KiB it loses the two places to Docs and Games,
    // which has 400 KiB. Its bytes are therefore folded together with those of tiny.txt.
    return folderNode("", docs + blob + folded, 12, 5011, {docsNode, library}, folded, 3);
  }

  test::TempTree tree;
  std::string home;
};

// Runs with one worker and covers every part of the result: tree, totals, findings and the first
// and last event.
TEST_F(FixtureHome, GivesTheExactTree) {
  auto recorder = std::make_shared<Recorder>();
  SpaceScanResult result = scannerWith(smallOptions(), 1, recorder).scan(home);

  EXPECT_EQ(result.tree.root, expectedRoot());
  EXPECT_FALSE(result.tree.isTruncated);
  EXPECT_TRUE(result.tree.warnings.empty());
  EXPECT_EQ(result.tree.scannedNodeCount, 23u);                           // every entry below home once, the link too
  EXPECT_EQ(result.openScan.totalPhysicalBytes, result.tree.root.bytes);  // the hard link once
  EXPECT_EQ(result.openScan.cloneSharedBytes, 0u);
  EXPECT_EQ(result.openScan.scannedNodeCount, result.tree.scannedNodeCount);

  std::vector<std::string> urls;
  for (const Finding& finding : result.openScan.topFindings) urls.push_back(finding.url);
  // Games, Games/Caches and app have the same 400 KiB and come shallowest first. Photos, with
  // about 320 KiB, would be sixth and falls to the limit of 5.
  EXPECT_EQ(urls,
            (std::vector<std::string>{home, at("Docs"), at("Games"), at("Games/Caches"), at("Games/Caches/app")}));

  auto events = recorder->events();
  ASSERT_GE(events.size(), 2u);
  // The walk begins with an event that names the root and has no bytes yet; the end event has no
  // target and carries the total of the tree.
  EXPECT_EQ(events.front(), (ProgressEvent{Phase::scanning, 0, home, 0, 0}));
  EXPECT_EQ(events.back(),
            (ProgressEvent{Phase::scanning, 1.0, std::nullopt, result.tree.root.bytes, 0, ProgressKind::finished}));
}

TEST_F(FixtureHome, TheResultDoesNotDependOnTheWorkers) {
  SpaceScanResult alone = scannerWith(smallOptions(), 1).scan(home);
  for (bool eager : {false, true}) {
    for (int processors : {1, 2, 8}) {
      SpaceScanResult other = scannerWith(smallOptions(), processors, nullptr, handoutOf(eager)).scan(home);
      // Durations differ from run to run, so they are made equal before whole results are
      // compared. Everything else, including the order of children and findings, has to match.
      other.tree.durationMs = alone.tree.durationMs;
      other.openScan.durationMs = alone.openScan.durationMs;
      EXPECT_EQ(other, alone) << "processors " << processors << (eager ? ", every subfolder shared" : "");
    }
  }
}

TEST_F(FixtureHome, UnknownEntryTypesAreResolvedAndCountedOnce) {
  SpaceScanResult typed = scannerWith(smallOptions(), 2).scan(home);
  SpaceTreeScanner hidden = scannerWith(smallOptions(), 2);
  // Makes the walk do without the entry types of the listing, as on file systems where readdir
  // gives DT_UNKNOWN. Each entry must then be looked up, and that extra step must not count it a
  // second time.
  hidden.entryTypes = EntryTypes::hidden;
  SpaceScanResult unknown = hidden.scan(home);
  EXPECT_EQ(unknown.tree.root, typed.tree.root);
  EXPECT_EQ(unknown.openScan.totalPhysicalBytes, typed.openScan.totalPhysicalBytes);
  EXPECT_EQ(unknown.tree.scannedNodeCount, typed.tree.scannedNodeCount);
}

TEST_F(FixtureHome, NodeBudgetFoldsTheSmallestNodesIntoTheirParents) {
  SpaceScanOptions options = smallOptions();
  // Without this cut the tree has 8 nodes below the root: Docs, Photos, p1, p2, d1, Games, Caches
  // and app. Three of them may stay.
  options.nodeBudget = 3;
  SpaceScanResult result = scannerWith(options, 4).scan(home);
  SpaceNode expected = expectedRoot();
  // Kept: Docs, then Games and Games/Caches (as big as app, and
  // shallower); Photos and d1 fold into Docs, app into Caches.
  SpaceNode& docs = expected.children[0];
  // The sizes of the children are added before clear() removes them. bytes of Docs stays as it
  // was, because folding moves bytes from children to other and loses none.
  docs.otherBytes += docs.children[0].bytes + docs.children[1].bytes;
  docs.otherCount += 2;
  docs.children.clear();
  SpaceNode& caches = expected.children[1].children[0];
  caches.otherBytes += caches.children[0].bytes;
  caches.otherCount += 1;
  caches.children.clear();
  EXPECT_EQ(result.tree.root, expected);
  // The budget of 3 does not include the root, while nodeCount() does.
  EXPECT_EQ(result.tree.root.nodeCount(), 4);
}

TEST_F(FixtureHome, ADeadlineAfterTheFirstItemTruncates) {
  // The clock reads 0 for the start and the first item, then is past the deadline.
  auto calls = std::make_shared<std::atomic<int>>(0);
  // One worker keeps the sequence of clock calls fixed; with more, the calls of several threads
  // would mix and the third could come at another point.
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 1);
  scanner.budget = 1;
  // fetch_add returns the count before adding, so the calls numbered 0 and 1 read 0 and the third
  // reads 2 to the power of 62, far past any deadline. The counter is shared with the lambda by
  // its copied pointer.
  scanner.clock = [calls] { return calls->fetch_add(1) < 2 ? uint64_t{0} : uint64_t{1} << 62; };
  SpaceScanResult result = scanner.scan(home);

  EXPECT_TRUE(result.tree.isTruncated);
  EXPECT_EQ(result.tree.warnings, std::vector<ScanWarning>{ScanWarning::timeLimit()});
  EXPECT_FALSE(result.tree.root.isComplete);
  EXPECT_TRUE(result.tree.root.stoppedEarly);
  // Only the first item (a top-level file) was measured.
  EXPECT_TRUE(result.tree.root.bytes == P("a.bin") || result.tree.root.bytes == P("tiny.txt"));
  // Items that were not reached still count, so children and other together make 5 whichever file
  // came first. a.bin would be a child, tiny.txt is too small and would be folded.
  EXPECT_EQ(result.tree.root.otherCount + result.tree.root.children.size(), 5u);
}

// With no time at all, eight workers must still agree on one result: no bytes, no children, a
// single warning and the 5 items counted as other.
TEST_F(FixtureHome, BudgetZeroStopsEveryWorkerAtItsFirstItem) {
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 8);
  scanner.budget = 0;
  SpaceScanResult result = scanner.scan(home);
  EXPECT_TRUE(result.tree.isTruncated);
  EXPECT_EQ(result.tree.warnings, std::vector<ScanWarning>{ScanWarning::timeLimit()});
  EXPECT_TRUE(result.tree.root.children.empty());
  EXPECT_FALSE(result.tree.root.isComplete);
  EXPECT_TRUE(result.tree.root.stoppedEarly);
  EXPECT_EQ(result.tree.root.otherCount, 5u);
  EXPECT_EQ(result.tree.root.bytes, 0u);
}

TEST_F(FixtureHome, CancellationThrowsAndSendsNoEndEvent) {
  auto recorder = std::make_shared<Recorder>();
  // The first event is the one that names the root, so the stop is already requested when the walk
  // goes on to the items.
  recorder->cancelAfter(1);  // once the walk began
  // The inner catch checks the kind and text of the error and throws it again, because
  // EXPECT_THROW can only check the type.
  EXPECT_THROW(
      {
        try {
          scannerWith(smallOptions(), 2, recorder).scan(home);
        } catch (const CleanerError& error) {
          EXPECT_TRUE(error.isCancellation());
          EXPECT_EQ(error.message(), "Operation cancelled");
          throw;
        }
      },
      CleanerError);
  EXPECT_TRUE(recorder->finished().empty());

  auto before = std::make_shared<Recorder>();
  // The stop comes before the scan, so not even the start event may be sent.
  before->cancelAfter(0);
  EXPECT_THROW(scannerWith(smallOptions(), 1, before).scan(home), CleanerError);
  EXPECT_TRUE(before->events().empty());
}

// A file whose data is not on the disk is still a file.
TEST_F(FixtureHome, DatalessFilesCountNoBytes) {
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 1);
  scanner.dataless = DatalessPredicate([](const FileStatus&, const std::string& path) {
    // The size is compared first: for a path shorter than 5 characters the subtraction would wrap
    // around and compare() would throw. In this fixture only the top-level a.bin ends this way.
    return path.size() >= 5 && path.compare(path.size() - 5, 5, "a.bin") == 0;
  });
  SpaceScanResult result = scanner.scan(home);
  // The bytes of a.bin are missing from the total while the count stays at 12, so a file without
  // data on the disk is not dropped.
  EXPECT_EQ(result.tree.root.bytes, expectedRoot().bytes - P("a.bin"));
  EXPECT_EQ(result.tree.root.fileCount, 12u);
}

// Every file of 64 KiB or more is the member of one clone group, sharing all
// but 4 KiB.
class OneCloneGroup : public CloneAttributeReader {
 public:
  // Goes by name: p1.bin and p2.bin are the two members of group 77 with 4 KiB private each,
  // d1.bin fails, and other files report no group and all bytes private.
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus& status) override {
    if (name == "p1.bin" || name == "p2.bin") return CloneInfo{4 * KiB, 77, 2};
    // A read error for one file must not end the scan; the test below still expects d1.bin in the
    // tree in full.
    if (name == "d1.bin") throw std::system_error(EIO, std::generic_category(), "unreadable");
    return CloneInfo{status.allocatedBytes(), std::nullopt, std::nullopt};
  }
};

TEST_F(FixtureHome, SecondCloneMembersAddTheirSharedBytesOnce) {
  OneCloneGroup clones;
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 4);
  scanner.clones = &clones;
  SpaceScanResult result = scanner.scan(home);
  // Four workers may meet p1.bin and p2.bin in either order. Both have the same size, so the
  // second one adds the same amount: 150 KiB less 4 KiB, or 146 KiB when no extra blocks are
  // allocated.
  EXPECT_EQ(result.openScan.cloneSharedBytes, P("Docs/Photos/p2.bin") - 4 * KiB);
  EXPECT_EQ(result.tree.root, expectedRoot());  // clones still count in full in the tree
}

// Reflinks as FIEMAP shows them: p1 and p2 use the same 100 KiB run of the
// disk, d2 uses the first 40 KiB of it and w.bin an extent alone.
class ReflinkedExtents : public CloneAttributeReader {
 public:
  // Starts with all bytes private and moves the length of each shared extent out of them. For
  // p1.bin, 150 KiB allocated leaves 50 KiB private and one shared extent of 100 KiB.
  std::optional<CloneInfo> read(int, const std::string& name, const FileStatus& status) override {
    CloneInfo info{status.allocatedBytes(), std::nullopt, std::nullopt};
    auto share = [&](uint64_t physical, uint64_t length) {
      info.sharedExtents.push_back({physical, length});
      // The min() keeps the unsigned value from wrapping below zero when an extent is longer than
      // what is left.
      info.privateBytes -= std::min(info.privateBytes, length);
    };
    if (name == "p1.bin" || name == "p2.bin") share(1 << 30, 100 * KiB);
    if (name == "d2.bin") share(1 << 30, 40 * KiB);
    // The 2u is needed: 2 to the power of 31 does not fit in a signed 32-bit int. No other file
    // uses this extent, so it adds nothing to the shared bytes.
    if (name == "w.bin") share(2u << 30, 8 * KiB);
    return info;
  }
};

TEST_F(FixtureHome, SharedExtentsCountOnceInTheFootprintAndTheLedgerIsPublished) {
  ReflinkedExtents clones;
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 4);
  scanner.clones = &clones;
  SpaceScanResult result = scanner.scan(home);
  // The pointer is fetched before the next scan and keeps this ledger alive, whatever is published
  // later.
  std::shared_ptr<const ExtentLedger> ledger = ExtentLedger::published();
  // The three users claim 100, 100 and 40 KiB of a run that takes 100 KiB on the disk. The excess
  // of 140 KiB is what the footprint must not count again.
  EXPECT_EQ(result.openScan.cloneSharedBytes, 100 * KiB + 40 * KiB);
  EXPECT_EQ(result.tree.root, expectedRoot());  // the tree still counts every file in full
  ASSERT_TRUE(ledger);
  // The lookup needs the device as well as the place on the disk, since the same offset on another
  // device is other data.
  auto family = ledger->familyOf(statPath(home)->device, 1 << 30, 100 * KiB);
  ASSERT_TRUE(family);
  EXPECT_EQ(ledger->family(*family).files, 3u);

  // A scan cut short by its deadline may have missed users: none is trusted.
  SpaceTreeScanner late = scannerWith(smallOptions(), 1);
  late.budget = 0;
  late.clones = &clones;
  late.scan(home);
  // The ledger of the first scan was still published here, so the truncated scan has to withdraw
  // it and not just refrain from publishing its own.
  EXPECT_EQ(ExtentLedger::published(), nullptr);
}

// What deleting Docs frees, by the accumulator the planner uses: p1, p2
// and d2, every user of the shared run, lie in it.
uint64_t freeableBelow(const std::string& path, CloneAttributeReader& clones) {
  // Every clone record found below the path goes into one set, because whether a shared run is
  // freed depends on all its users together and not on single files.
  FreeableAccumulator set;
  std::vector<std::string> warnings;
  CoreFileSystem::freeableFootprint(
      path, std::nullopt, {}, warnings, [&](const CloneAttributes& r) { set.add(r); }, clones);
  return set.freeableBytes();
}

// Compares three states: the scan with its clone figures deferred, the same scan after its pending
// pass ran, and a scan that waits for the figures. The last two must agree.
TEST_F(FixtureHome, DeferredCloneFiguresComeFromThePendingPassAndNeverExceedTheTruthBefore) {
  ReflinkedExtents clones;
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 4);
  scanner.clones = &clones;
  scanner.deferCloneFigures = true;
  SpaceScanResult result = scanner.scan(home);
  // The tree is whole; the clone figures are not in yet, and nothing says
  // that a set holds every user of a shared run.
  EXPECT_EQ(result.tree.root, expectedRoot());
  EXPECT_EQ(result.openScan.cloneSharedBytes, 0u);
  ASSERT_TRUE(result.pendingCloneFigures);
  // These are a.bin, d1, d2, p1, p2, p3, w, x and blob. The smallest of them, p3.bin, has 20 KiB;
  // tiny.txt, note.txt and h1.txt are far smaller.
  EXPECT_EQ(result.pendingCloneFigures->fileCount(), 9u);  // the files of 16 KiB or more
  EXPECT_EQ(ExtentLedger::published(), nullptr);
  // Has to be measured before run(), which publishes the ledger that the calculation then uses.
  const uint64_t before = freeableBelow(at("Docs"), clones);

  std::optional<SharedExtentsPass::Figures> figures = result.pendingCloneFigures->run({});
  // Measured before the waiting scan below, which publishes a ledger of its own and would hide
  // whether the pending pass did so.
  const uint64_t after = freeableBelow(at("Docs"), clones);
  SpaceTreeScanner waiting = scannerWith(smallOptions(), 4);
  waiting.clones = &clones;
  SpaceScanResult whole = waiting.scan(home);
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->cloneSharedBytes, 100 * KiB + 40 * KiB);
  EXPECT_EQ(figures->cloneSharedBytes, whole.openScan.cloneSharedBytes);  // as a scan that waits for them
  EXPECT_FALSE(whole.pendingCloneFigures);
  // The shared run counts once for the set that holds all its users; before
  // the ledger came the set was said to free less, never more.
  EXPECT_EQ(after, before + 100 * KiB);
}

TEST_F(FixtureHome, APendingPassStoppedOrOvertakenByAnotherScanPublishesNothing) {
  // The scanner gets the reader as a plain pointer, so the reader is declared first and outlives
  // the scans and the passes made from them.
  ReflinkedExtents clones;
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 2);
  scanner.clones = &clones;
  scanner.deferCloneFigures = true;
  std::shared_ptr<SharedExtentsPass> first = scanner.scan(home).pendingCloneFigures;
  ASSERT_TRUE(first);
  // The function passed to run() is asked whether to stop. With true at once there are no figures,
  // and no ledger may appear.
  EXPECT_FALSE(first->run([] { return true; }));
  EXPECT_EQ(ExtentLedger::published(), nullptr);

  // This scan becomes the latest one. From here on the ledger of the first scan is out of date,
  // even if its pass runs to the end.
  std::shared_ptr<SharedExtentsPass> second = scanner.scan(home).pendingCloneFigures;
  ASSERT_TRUE(second);
  // The first scan's figures still come, but its ledger is no longer the latest scan's.
  std::optional<SharedExtentsPass::Figures> late = first->run({});
  ASSERT_TRUE(late);
  EXPECT_EQ(late->cloneSharedBytes, 140 * KiB);
  EXPECT_EQ(ExtentLedger::published(), nullptr);
  // Only the pass of the latest scan publishes, which shows that the null above was due to the
  // overtaking and not to a broken pass.
  EXPECT_TRUE(second->run({}));
  EXPECT_NE(ExtentLedger::published(), nullptr);
}

// A file system that cannot share extents: no file is ever read.
class NothingShares : public CloneAttributeReader {
 public:
  // Atomic, because four workers could call read() at the same time if the scanner did not respect
  // mayShare().
  std::atomic<int> reads{0};
  std::optional<CloneInfo> read(int, const std::string&, const FileStatus&) override {
    ++reads;
    return std::nullopt;
  }
  // Answers for a whole place, so the scanner can skip reading files one by one.
  bool mayShare(int, const FileStatus&) override { return false; }
};

TEST_F(FixtureHome, WhereNothingCanShareTheFiguresAreFinalWithTheTree) {
  auto reader = std::make_shared<NothingShares>();
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 4);
  scanner.clones = reader.get();
  scanner.deferCloneFigures = true;
  SpaceScanResult result = scanner.scan(home);
  // Deferring was asked for, but with nothing to read there is no pass left to run, and the caller
  // has no second step to wait for.
  EXPECT_FALSE(result.pendingCloneFigures);
  EXPECT_EQ(reader->reads, 0);
  std::shared_ptr<const ExtentLedger> ledger = ExtentLedger::published();
  ASSERT_TRUE(ledger);
  // The ledger is there but empty. That differs from a null one: here it is known that nothing is
  // shared, while null says nothing about sharing.
  EXPECT_EQ(ledger->familyCount(), 0u);
}

// Gives an empty temporary folder; each test builds the shape it needs, unlike the fixed home
// above.
class ScannerEdges : public ::testing::Test {
 protected:
  test::TempTree tree;
};

// A root that cannot be scanned gives a result and no exception. The file system root and a
// relative path add a warning; a link and a missing folder give an empty tree without one.
TEST_F(ScannerEdges, RootsThatCannotBeScanned) {
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 1);
  SpaceScanResult root = scanner.scan("/");
  EXPECT_EQ(test::messagesOf(root.tree.warnings),
            std::vector<std::string>{"Cannot read /: The filesystem root cannot be operated on"});
  EXPECT_EQ(root.tree.root.name, "/");
  // The same refusal is reported in both halves of the result, so a reader of either one sees it.
  EXPECT_EQ(root.openScan.warnings, root.tree.warnings);

  SpaceScanResult relative = scanner.scan("relative/path");
  EXPECT_EQ(test::messagesOf(relative.tree.warnings),
            std::vector<std::string>{"Cannot read relative/path: An absolute path without NUL bytes is required"});

  tree.dir("real");
  // The root itself is a link here. It is not followed, and the node keeps the path of the link,
  // not that of its target.
  std::string link = tree.symlink(tree.path("real"), "link");
  SpaceScanResult linked = scanner.scan(link);
  EXPECT_TRUE(linked.tree.warnings.empty());
  EXPECT_EQ(linked.tree.root.path, link);
  EXPECT_TRUE(linked.tree.root.children.empty());
  EXPECT_TRUE(linked.tree.root.isComplete);

  SpaceScanResult missing = scanner.scan(tree.path("gone/deeper"));
  EXPECT_TRUE(missing.tree.warnings.empty());
  EXPECT_EQ(missing.tree.root.bytes, 0u);
}

TEST_F(ScannerEdges, EmptyFolder) {
  auto recorder = std::make_shared<Recorder>();
  std::string home = tree.dir("empty");
  SpaceScanResult result = scannerWith(smallOptions(), 8, recorder).scan(home);
  EXPECT_EQ(result.tree.root.bytes, 0u);
  EXPECT_TRUE(result.tree.root.children.empty());
  EXPECT_EQ(result.tree.root.otherCount, 0u);
  EXPECT_TRUE(result.tree.root.isComplete);
  // The scanned folder is not an entry of itself, so nothing is counted.
  EXPECT_EQ(result.tree.scannedNodeCount, 0u);
  EXPECT_TRUE(result.tree.warnings.empty());
  auto events = recorder->events();
  // Exactly two events, the start and the end: eight idle workers must not add any.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].currentTarget, home);
  EXPECT_EQ(events[0].kind, ProgressKind::progress);
  EXPECT_EQ(events[1].kind, ProgressKind::finished);
  EXPECT_EQ(events[1].bytesProcessed, 0u);
}

TEST_F(ScannerEdges, FolderWithManyEntriesKeepsItsBiggestChildren) {
  std::string home = tree.dir("h");
  // The files have 65 to 74 KiB and the three folders hold 100, 108 and 116 KiB. All are above the
  // 64 KiB minimum, so it is the limit of 2 children that folds the rest.
  for (int i = 0; i < 10; ++i) tree.sizedFile("h/top/f" + std::to_string(i) + ".bin", (65 + i) * KiB);
  for (int i = 0; i < 3; ++i) tree.sizedFile("h/top/s" + std::to_string(i) + "/in.bin", (100 + 8 * i) * KiB);
  SpaceScanResult result = scannerWith(smallOptions(), 1).scan(home);
  const SpaceNode* top = result.tree.root.find(home + "/top");
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->children.size(), 2u);
  EXPECT_EQ(top->children[0].name, "s2");
  EXPECT_EQ(top->children[1].name, "s1");
  // 13 entries less the two kept folders, s2 and s1, leaves 11.
  EXPECT_EQ(top->otherCount, 3u + 10u - 2u);
  EXPECT_EQ(top->otherBytes, top->bytes - top->children[0].bytes - top->children[1].bytes);
}

TEST_F(ScannerEdges, EqualChildrenAreOrderedByName) {
  std::string home = tree.dir("h");
  // The names are created out of order, so a tree that merely kept the order of creation would
  // fail.
  for (const char* name : {"c", "a", "b"}) tree.sizedFile(std::string("h/f/") + name, 100 * KiB);
  SpaceScanOptions options = smallOptions();
  // Leaves room for all three files, so the test sees their order and not a choice between them.
  options.maxChildren = 10;
  SpaceScanResult result = scannerWith(options, 1).scan(home);
  const SpaceNode* folder = result.tree.root.find(home + "/f");
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->children.size(), 3u);
  EXPECT_EQ(folder->children[0].name, "a");
  EXPECT_EQ(folder->children[1].name, "b");
  EXPECT_EQ(folder->children[2].name, "c");
}

TEST_F(ScannerEdges, EmptyFilesCountAsFilesWithNoBytesButTheirTimes) {
  std::string home = tree.dir("h");
  tree.sizedFile("h/f/data.bin", 100 * KiB);
  tree.file("h/f/empty", "");
  tree.setTimes("h/f/data.bin", 100, 100);
  tree.setTimes("h/f/empty", 9999, 9999);
  // Set after both files exist, as creating them gives the folder the current time, which is far
  // later than 9999 and would become the latest change.
  tree.setTimes("h/f", 100, 100);
  SpaceScanResult result = scannerWith(smallOptions(), 1).scan(home);
  const SpaceNode* folder = result.tree.root.find(home + "/f");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->fileCount, 2u);
  // The latest time comes from the empty file: having no bytes must not make the scan pass over
  // it.
  EXPECT_EQ(folder->latestChange, 9999);
  EXPECT_EQ(folder->bytes, physical(home + "/f/data.bin"));
}

// Every regular file counts once, as `find -type f` lists them with each
// file's links counted once: empty ones, at the top and further down, too.
TEST_F(ScannerEdges, EveryFileCountsOnceWithOrWithoutData) {
  std::string home = tree.dir("h");
  tree.file("h/empty.top", "");
  tree.file("h/f/empty1", "");
  // An empty file with two names adds no bytes either way, so only the file count can show whether
  // its links were counted once.
  tree.hardlink("h/f/empty1", "h/f/empty2");
  tree.sizedFile("h/f/data.bin", 100 * KiB);
  tree.hardlink("h/f/data.bin", "h/f/data.link");
  tree.sizedFile("h/g/one", 70 * KiB);
  tree.symlink(home + "/f/data.bin", "h/g/link");  // a link is no file
  for (int processors : {1, 4}) {
    SpaceScanResult result = scannerWith(smallOptions(), processors).scan(home);
    const SpaceNode* f = result.tree.root.find(home + "/f");
    const SpaceNode* g = result.tree.root.find(home + "/g");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(f->fileCount, 2u) << processors;
    EXPECT_EQ(g->fileCount, 1u) << processors;
    // The files are empty.top, empty1, data.bin and one. The second names and the symbolic link
    // add nothing.
    EXPECT_EQ(result.tree.root.fileCount, 4u) << processors;
  }
}

// A folder counts the files below it whatever depth the walk splits at: an
// app's settings beside its cache, two levels down.
TEST_F(ScannerEdges, AFolderCountsTheFilesOfEverySubfolder) {
  std::string home = tree.dir("h");
  // Far below the 64 KiB minimum, so the settings file gets no node; it must still count in
  // obsidian, .config and the root.
  tree.file("h/.config/obsidian/obsidian.json", std::string(2048, 'j'));
  tree.sizedFile("h/.config/obsidian/Cache/data_1", 12 * 1024 * KiB);
  tree.file("h/.config/other.conf", "x");
  tree.sizedFile("h/Downloads/a.deb", 300 * KiB);
  tree.file("h/Downloads/b.flatpakref", "ref");
  for (int processors : {1, 4}) {
    SpaceScanResult result = scannerWith(smallOptions(), processors).scan(home);
    const SpaceNode* config = result.tree.root.find(home + "/.config");
    const SpaceNode* app = result.tree.root.find(home + "/.config/obsidian");
    const SpaceNode* downloads = result.tree.root.find(home + "/Downloads");
    ASSERT_NE(config, nullptr);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(downloads, nullptr);
    EXPECT_EQ(app->fileCount, 2u) << processors;
    // Two files in obsidian and other.conf beside it. Together with the two in Downloads this
    // gives the 5 of the root.
    EXPECT_EQ(config->fileCount, 3u) << processors;
    EXPECT_EQ(downloads->fileCount, 2u) << processors;
    EXPECT_EQ(result.tree.root.fileCount, 5u) << processors;
  }
}

// The shape every tree keeps, however the retention and the budget cut it.
void expectBounded(const SpaceNode& node, const SpaceScanOptions& options, bool isRoot) {
  // The root is kept whatever its size, so the minimum applies from its children down.
  if (!isRoot) {
    EXPECT_GE(node.bytes, options.minimumNodeBytes) << node.path;
  }
  EXPECT_LE(static_cast<int64_t>(node.children.size()), options.maxChildren) << node.path;
  // Starting with the folded bytes and adding each kept child must give the size of the node
  // again; cutting may move bytes but not lose or double them.
  uint64_t sum = node.otherBytes;
  for (size_t i = 0; i < node.children.size(); ++i) {
    sum += node.children[i].bytes;
    if (i > 0) {
      // Asks only that no child belongs before the one in front of it. This form also accepts two
      // neighbours that the order treats as equal.
      EXPECT_FALSE(precedesInNodeOrder(node.children[i], node.children[i - 1])) << node.path;
    }
    expectBounded(node.children[i], options, false);
  }
  EXPECT_EQ(sum, node.bytes) << node.path;
}

TEST_F(ScannerEdges, CrowdedTreesStayWithinTheirBounds) {
  std::string home = tree.dir("h");
  for (int top = 0; top < 6; ++top)
    for (int sub = 0; sub < 4; ++sub)
      for (int file = 0; file < 10; ++file)
        tree.sizedFile("h/t" + std::to_string(top) + "/s" + std::to_string(sub) + "/x/f" + std::to_string(file),
                       (8 + 4 * ((top + sub + file) % 9)) * KiB);
  // Depth 4 and 3 children per folder would allow 48 nodes: 3 folders t, 9 s, 9 x and 27 files.
  // The budget of 10 therefore really cuts. File sizes run from 8 to 40 KiB.
  const SpaceScanOptions options{4, 10, 8 * KiB, 3, OpenScanOptions{5, 4, 8 * KiB, true}};
  std::optional<uint64_t> total;
  for (bool eager : {false, true}) {
    for (int processors : {1, 8}) {
      SpaceScanResult result = scannerWith(options, processors, nullptr, handoutOf(eager)).scan(home);
      expectBounded(result.tree.root, options, true);
      // The root is taken off, as it is not part of the budget.
      EXPECT_LE(result.tree.root.nodeCount() - 1, options.nodeBudget);
      EXPECT_TRUE(result.tree.root.isComplete);
      // The first run sets the total and the later ones must repeat it, however the work was
      // split.
      if (total) {
        EXPECT_EQ(result.tree.root.bytes, *total);
      }
      total = result.tree.root.bytes;
    }
  }
}

TEST(ScannerMounts, OtherVolumesAreNotEntered) {
  // /dev/shm and /dev/pts are mounts of their own on Linux systems.
  std::vector<std::string> mounts;
  std::optional<FileStatus> dev = statPath("/dev");
  for (const char* path : {"/dev/shm", "/dev/pts"}) {
    std::optional<FileStatus> status = statPath(path);
    // A device number other than that of /dev shows that the path is a mount of its own. On
    // systems without one, such as some containers, there is nothing to test.
    if (dev && status && status->isDirectory() && status->device != dev->device) mounts.push_back(path);
  }
  if (mounts.empty()) GTEST_SKIP() << "no mount below /dev here";
  SpaceScanResult result = scannerWith(smallOptions(), 2).scan("/dev");
  for (const std::string& mount : mounts) {
    const std::string warning = "Scan didn't enter " + mount + ": another disk is mounted there";
    const std::vector<std::string> messages = test::messagesOf(result.tree.warnings);
    // Searches the list instead of comparing it whole, since /dev may have further mounts or
    // unreadable folders with warnings of their own.
    EXPECT_NE(std::find(messages.begin(), messages.end(), warning), messages.end());
    EXPECT_EQ(result.tree.root.find(mount), nullptr);
  }
}

// A bind mount keeps the device of its source; it is another mount all the
// same, at the top two levels (with a warning) and below (silently), whoever
// walks the folder holding it.
TEST(ScannerMounts, BindMountsAreNotEntered) {
  // The source lies outside home but on the same device, so comparing device numbers could not
  // detect the mounts. Entering one would add the 300 KiB of x.bin to the total.
  test::TempTree tree;
  const std::string home = tree.dir("home");
  const std::string counted = tree.sizedFile("home/A/f.bin", 100 * KiB);
  const std::string source = tree.dir("elsewhere");
  tree.sizedFile("elsewhere/x.bin", 300 * KiB);
  // The points are at levels 1, 2, 3 and 4. The first two are expected to bring a warning, the
  // deeper two none.
  const std::vector<std::string> points = {tree.dir("home/bound"), tree.dir("home/A/bound"), tree.dir("home/A/B/bound"),
                                           tree.dir("home/A/B/C/bound")};
  const std::set<std::string> expectedWarnings = {"Scan didn't enter " + points[0] + ": another disk is mounted there",
                                                  "Scan didn't enter " + points[1] + ": another disk is mounted there"};
  for (bool eager : {false, true}) {
    int outcome = test::runWithBindMounts(source, points, [&] {
      SpaceScanResult result = scannerWith(smallOptions(), 2, nullptr, handoutOf(eager)).scan(home);
      const std::vector<std::string> messages = test::messagesOf(result.tree.warnings);
      // A set, because the order of warnings depends on the workers. The check for a size of 2
      // further down catches a warning given twice, which the set would hide.
      std::set<std::string> warnings(messages.begin(), messages.end());
      return result.tree.root.bytes == physical(counted) && result.openScan.totalPhysicalBytes == physical(counted) &&
             warnings == expectedWarnings && result.tree.warnings.size() == 2;
    });
    // A negative outcome means that the mounts could not be set up; 1 means that the function
    // returned true.
    if (outcome < 0) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(outcome, 1) << (eager ? "every subfolder shared" : "walked alone");
  }
}

TEST_F(ScannerEdges, DeepFilesCountInEveryAncestorButAreNoNodes) {
  std::string home = tree.dir("h");
  std::string deep = tree.sizedFile("h/1/2/3/4/5/6/7/big.bin", 2 * 1024 * KiB);
  SpaceScanOptions options = SpaceScanOptions::standard();
  SpaceScanResult result = scannerWith(options, 1).scan(home);
  const uint64_t bytes = physical(deep);
  EXPECT_EQ(result.tree.root.bytes, bytes);
  // The folder 6 is at the depth limit of the standard options. It stands for everything below:
  // its one entry, the folder 7, is other, and so are the bytes of big.bin.
  const SpaceNode* six = result.tree.root.find(home + "/1/2/3/4/5/6");
  ASSERT_NE(six, nullptr);
  EXPECT_TRUE(six->isCollapsed);
  EXPECT_TRUE(six->children.empty());
  EXPECT_EQ(six->otherBytes, bytes);
  EXPECT_EQ(six->otherCount, 1u);
  EXPECT_EQ(result.tree.root.find(deep), nullptr);
  // The root and the six folders named 1 to 6.
  EXPECT_EQ(result.tree.root.nodeCount(), 7);
}

TEST_F(ScannerEdges, FoldersNestedDeeperThan256LevelsAreNotEntered) {
  std::string home = tree.dir("h");
  // The loop adds 255 folders to top, which makes level 256, and the next one adds 44 more down to
  // level 300. Files are placed in levels 256, 257 and 300, on both sides of the limit.
  std::string level256 = "h/top";  // top is level 1
  for (int level = 2; level <= 256; ++level) level256 += "/d";
  std::string chain = level256;
  for (int level = 257; level <= 300; ++level) chain += "/d";
  tree.dir(chain);
  const std::string counted = tree.file(level256 + "/in.txt", "x");
  tree.file(level256 + "/d/lost.txt", "x");
  tree.file(chain + "/lost.txt", "x");
  SpaceScanResult result = scannerWith(smallOptions(), 1).scan(home);
  EXPECT_EQ(test::messagesOf(result.tree.warnings),
            std::vector<std::string>{"Scan skipped folders nested deeper than 256 levels"});
  // The depth limit leaves the tree incomplete, but that is not the same as running out of time,
  // so it is not truncated.
  EXPECT_FALSE(result.tree.isTruncated);
  EXPECT_FALSE(result.tree.root.isComplete);
  // The file in level 256 is the last one counted; both files named lost.txt lie deeper.
  EXPECT_EQ(result.tree.root.bytes, physical(counted));
  EXPECT_EQ(result.tree.root.fileCount, 1u);
}

TEST_F(ScannerEdges, BigFilesAndItemsAreStreamed) {
  std::string home = tree.dir("h");
  tree.sizedFile("h/top.bin", 110 * KiB);
  tree.sizedFile("h/f/one.bin", 150 * KiB);
  tree.sizedFile("h/f/two.bin", 120 * KiB);
  tree.sizedFile("h/f/three.bin", 200 * KiB);
  auto recorder = std::make_shared<Recorder>();
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 1, recorder);
  scanner.streamMinimumBytes = 100 * KiB;
  scanner.scan(home);

  auto big = recorder->bigItems();
  std::vector<ProgressEvent> top, files;
  for (const auto& event : big) {
    if (event.currentTarget == home + "/top.bin") top.push_back(event);
    // Matches paths inside f. The path of f itself ends without the second slash, so the event for
    // the folder as an item is not collected here.
    if (event.currentTarget->find("/f/") != std::string::npos) files.push_back(event);
  }
  // The top-level file as a file and as an item.
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].bytesProcessed, physical(home + "/top.bin"));
  EXPECT_EQ(top[1].bytesProcessed, top[0].bytesProcessed);
  // Inside f: each event bigger than the one before; the biggest file is among them.
  ASSERT_FALSE(files.empty());
  // Files are streamed only as the biggest so far. Listed as 150, 120 and 200 KiB, the second one
  // brings no event; in any order the 200 KiB file comes last.
  for (size_t i = 1; i < files.size(); ++i) EXPECT_GT(files[i].bytesProcessed, files[i - 1].bytesProcessed);
  EXPECT_EQ(files.back().bytesProcessed, physical(home + "/f/three.bin"));
}

TEST_F(ScannerEdges, CheckpointsReportTheCountOfItemsScanned) {
  std::string home = tree.dir("h");
  // 8200 entries pass the checkpoint at 8192 once. The files are empty, so no big-item events mix
  // in.
  for (int i = 0; i < 8200; ++i) tree.file("h/many/" + std::to_string(i), "");
  auto recorder = std::make_shared<Recorder>();
  SpaceScanResult result = scannerWith(smallOptions(), 1, recorder).scan(home);
  auto checkpoints = recorder->withCount(8192);
  ASSERT_EQ(checkpoints.size(), 1u);
  EXPECT_EQ(checkpoints[0].itemsProcessed, 8192u);
  EXPECT_EQ(checkpoints[0].kind, ProgressKind::progress);
  EXPECT_EQ(checkpoints[0].currentTarget, home + "/many");
  EXPECT_GE(checkpoints[0].fraction, 0.0);
  EXPECT_LE(checkpoints[0].fraction, 1.0);
  // The count goes on after the checkpoint: the folder many and its 8200 files make 8201.
  EXPECT_EQ(result.tree.scannedNodeCount, 1u + 8200u);  // the item and its entries
}

TEST_F(ScannerEdges, ADeadlineInsideAFolderMarksItAndItsParentsStoppedEarly) {
  std::string home = tree.dir("h");
  tree.sizedFile("h/other/x.bin", 100 * KiB);
  // Enough entries to pass a second checkpoint at 16384, where the walk can notice the deadline
  // that the first one set off.
  for (int i = 0; i < 16400; ++i) tree.file("h/A/many/" + std::to_string(i), "");
  // The clock runs out once the first checkpoint told its count: the walk
  // stops at the next one, deep inside h/A/many.
  auto late = std::make_shared<std::atomic<bool>>(false);
  // The callback moves the clock itself, so the deadline falls at a known point of the walk and
  // does not depend on the speed of the machine.
  auto callback = std::make_shared<ClosureProgressCallback>([late](const ProgressEvent& event) {
    if (event.kind == ProgressKind::progress && event.itemsProcessed >= 8192) *late = true;
  });
  SpaceTreeScanner scanner = scannerWith(smallOptions(), 1, callback);
  scanner.clock = [late] { return *late ? uint64_t{1} << 62 : uint64_t{0}; };
  SpaceScanResult result = scanner.scan(home);

  ASSERT_TRUE(result.tree.isTruncated);
  EXPECT_FALSE(result.tree.root.isComplete);
  EXPECT_TRUE(result.tree.root.stoppedEarly);
  const SpaceNode* a = result.tree.root.find(home + "/A");
  // A holds nothing but empty files and may be too small for a node. The marks can then be seen
  // only on the root.
  if (a) {
    EXPECT_FALSE(a->isComplete);
    EXPECT_TRUE(a->stoppedEarly);
  }
}

TEST_F(ScannerEdges, UnreadableTopLevelFolderIsAWarning) {
  // A user whom file modes do not restrict, such as root, could read the closed folder and no
  // warning would come.
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "modes are not enforced here";
  // The other user needs to pass through the temporary folder to reach home.
  chmod(tree.root().c_str(), 0755);
  std::string home = tree.dir("h");
  tree.sizedFile("h/open/data.bin", 100 * KiB);
  tree.dir("h/closed", 0000);
  test::giveToUnprivilegedUser(home);
  std::string why;
  bool passed = test::runUnprivileged(
      [&] {
        // The checks are combined into one bool, as the function hands back its verdict that way,
        // and the outer test reports it together with the reason.
        SpaceScanResult result = scannerWith(smallOptions(), 2).scan(home);
        const std::string expected = "Cannot read " + home + "/closed: Permission denied";
        // Short of a folder it could not read, not stopped early.
        return test::messagesOf(result.tree.warnings) == std::vector<std::string>{expected} &&
               !result.tree.root.isComplete && !result.tree.root.stoppedEarly &&
               result.tree.root.bytes == physical(home + "/open/data.bin");
      },
      &why);
  EXPECT_TRUE(passed) << why;
}

TEST_F(ScannerEdges, AnUnreadableFolderBelowTheTopLevelsIsAWarningAndLeavesItsFoldersShort) {
  if (!test::permissionsAreEnforced()) GTEST_SKIP() << "modes are not enforced here";
  chmod(tree.root().c_str(), 0755);
  std::string home = tree.dir("h");
  tree.sizedFile("h/A/B/data.bin", 100 * KiB);
  // This folder is at level 3, below the levels at which folders are split into items, so the
  // error is met inside a walk and not when an item is opened.
  tree.dir("h/A/B/closed", 0000);
  test::giveToUnprivilegedUser(home);
  std::string why;
  bool passed = test::runUnprivileged(
      [&] {
        for (int processors : {1, 3}) {
          SpaceScanResult result = scannerWith(smallOptions(), processors).scan(home);
          const std::string closed = home + "/A/B/closed";
          const SpaceNode* b = result.tree.root.find(home + "/A/B");
          // The warning must come exactly once. B and the root are short of a folder but not
          // stopped early, and the bytes that could be read still count.
          if (result.tree.warnings !=
                  std::vector<ScanWarning>{ScanWarning::cannotRead(closed, systemErrorText(EACCES))} ||
              !b || b->isComplete || b->stoppedEarly || result.tree.root.isComplete || result.tree.root.stoppedEarly ||
              result.tree.root.bytes != physical(home + "/A/B/data.bin"))
            return false;
        }
        return true;
      },
      &why);
  EXPECT_TRUE(passed) << why;
}

TEST_F(ScannerEdges, PipesLeaveTheirFoldersComplete) {
  std::string home = tree.dir("h");
  const std::string data = tree.sizedFile("h/A/a.bin", 100 * KiB);
  // A pipe is neither file, folder nor link. Opening one for reading normally blocks until a
  // writer comes, so it has to be counted without waiting on it.
  ASSERT_EQ(mkfifo((home + "/pipe").c_str(), 0644), 0);    // a top-level item of its own
  ASSERT_EQ(mkfifo((home + "/A/pipe").c_str(), 0644), 0);  // a second-level item of the split folder A
  for (int processors : {1, 3}) {
    SpaceScanResult result = scannerWith(smallOptions(), processors).scan(home);
    EXPECT_TRUE(result.tree.root.isComplete) << ::testing::PrintToString(result.tree.root);
    const SpaceNode* a = result.tree.root.find(home + "/A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isComplete);
    EXPECT_EQ(a->bytes, physical(data));
    // The pipe adds an entry without bytes and does not make A incomplete.
    EXPECT_EQ(a->otherCount, 1u);  // the pipe, an entry of its own files' walk
    EXPECT_EQ(result.tree.root.bytes, physical(data));
    EXPECT_EQ(result.tree.root.otherCount, 1u);  // the top-level pipe
  }
}

TEST_F(ScannerEdges, WorkersWhoseThreadsCannotStartAreNotWaitedFor) {
  chmod(tree.root().c_str(), 0755);
  std::string home = tree.dir("h");
  for (int i = 0; i < 6; ++i) tree.sizedFile("h/t" + std::to_string(i) + "/s/f.bin", 100 * KiB);
  // Scanned before the limit is set, with its threads available, as the measure for the limited
  // scan.
  const SpaceNode expected = scannerWith(smallOptions(), 4).scan(home).tree.root;
  test::giveToUnprivilegedUser(home);
  std::string why;
  bool passed = test::runUnprivileged(
      [&] {
        // This user may start no thread: only the calling thread walks, and
        // a scan waiting for its three missing workers would never end.
        rlimit none{1, 1};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) return false;
        // If the scan waited forever, the signal would end it after 20 seconds, so the test fails
        // instead of hanging.
        alarm(20);
        SpaceScanResult result = scannerWith(smallOptions(), 4).scan(home);
        return result.tree.root.bytes == expected.bytes && result.tree.root.isComplete &&
               result.tree.root.children.size() == expected.children.size();
      },
      &why);
  EXPECT_TRUE(passed) << why;
}

// Feeds buildRoot() with hand-made item results instead of a walk, so that missing results can be
// tried one by one.
TEST(SpaceTreeAssembly, BuildRootPutsSplitFoldersBackTogether) {
  constexpr uint64_t GB = 1'000'000'000, MB = 1'000'000;
  SpaceTreeScanner scanner;
  scanner.paths = test::processPaths();
  scanner.options = SpaceScanOptions{3, 3000, MB, 50, OpenScanOptions{40, 6, 10 * MB, true}};
  // A is a split folder: its own item stands for what lies directly in it, and x and y are items
  // of level 2 that must be added back to it.
  std::vector<SpaceTreeScanner::WorkItem> items = {{"/nowhere/h/file", 1, false},
                                                   {"/nowhere/h/A", 1, true},
                                                   {"/nowhere/h/A/x", 2, false},
                                                   {"/nowhere/h/A/y", 2, false}};
  auto node = [](std::string path, uint64_t bytes, SpaceNode::Kind kind) {
    SpaceNode n;
    n.path = path;
    n.name = SpaceNode::nameForPath(path);
    n.bytes = bytes;
    n.kind = kind;
    // A folder made here has no children, so all its bytes have to be other for the sums to hold.
    n.otherBytes = kind == SpaceNode::Kind::directory ? bytes : 0;
    return n;
  };
  // The key is the index in items. The number after the node is its count of entries; for A the 4
  // include x and y.
  std::map<size_t, SpaceTreeScanner::ItemResult> results = {
      {0, {node("/nowhere/h/file", 3 * GB, SpaceNode::Kind::file), 0, {}}},
      {1, {node("/nowhere/h/A", 100 * MB, SpaceNode::Kind::directory), 4, {}}},
      {2, {node("/nowhere/h/A/x", 1 * GB, SpaceNode::Kind::directory), 7, {}}},
      {3, {node("/nowhere/h/A/y", 2 * GB, SpaceNode::Kind::directory), 9, {}}}};

  SpaceNode root = scanner.buildRoot("/nowhere/h", items, results, false);
  EXPECT_EQ(root.bytes, 6100 * MB);
  EXPECT_TRUE(root.isComplete);
  ASSERT_EQ(root.children.size(), 2u);
  // With its parts added, A has 100 + 1000 + 2000 = 3100 MB and comes before the file of 3000 MB,
  // although its own item had just 100 MB.
  EXPECT_EQ(root.children[0].name, "A");
  EXPECT_EQ(root.children[0].bytes, 3100 * MB);
  ASSERT_EQ(root.children[0].children.size(), 2u);
  EXPECT_EQ(root.children[0].children[0].name, "y");
  EXPECT_EQ(root.children[0].otherBytes, 100 * MB);
  // Four entries less the two that became children.
  EXPECT_EQ(root.children[0].otherCount, 2u);
  EXPECT_EQ(root.children[1].name, "file");

  // The true passed below says that the walk was cut short. A then has 100 + 1000 = 1100 MB and
  // both A and the root are marked as stopped early.
  results.erase(3);  // the 2 GB folder timed out
  root = scanner.buildRoot("/nowhere/h", items, results, true);
  ASSERT_NE(root.find("/nowhere/h/A"), nullptr);
  EXPECT_EQ(root.find("/nowhere/h/A")->bytes, 1100 * MB);
  EXPECT_FALSE(root.find("/nowhere/h/A")->isComplete);
  EXPECT_TRUE(root.find("/nowhere/h/A")->stoppedEarly);
  EXPECT_FALSE(root.isComplete);
  EXPECT_TRUE(root.stoppedEarly);

  // The same item missing from a walk that ran to its end could not be opened.
  root = scanner.buildRoot("/nowhere/h", items, results, false);
  EXPECT_FALSE(root.find("/nowhere/h/A")->isComplete);
  EXPECT_FALSE(root.find("/nowhere/h/A")->stoppedEarly);
  EXPECT_FALSE(root.isComplete);
  EXPECT_FALSE(root.stoppedEarly);

  results.erase(0);  // a top-level item without a result
  root = scanner.buildRoot("/nowhere/h", items, results, true);
  EXPECT_EQ(root.bytes, 1100 * MB);
  // The item without a result adds no bytes but stays visible as one folded entry.
  EXPECT_EQ(root.otherCount, 1u);

  // At the depth limit A may not show x, so its 1100 MB all become other and its count goes back
  // to the full 4 entries.
  scanner.options.maxDepth = 1;
  root = scanner.buildRoot("/nowhere/h", items, results, true);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_TRUE(root.children[0].isCollapsed);
  EXPECT_TRUE(root.children[0].children.empty());
  EXPECT_EQ(root.children[0].otherBytes, 1100 * MB);
  EXPECT_EQ(root.children[0].otherCount, 4u);
}

TEST(SpaceTreeAssembly, NodeBudgetKeepsTheBiggestThenTheShallowest) {
  auto node = [](std::string path, uint64_t bytes, std::vector<SpaceNode> children = {}) {
    SpaceNode n;
    n.path = path;
    n.name = SpaceNode::nameForPath(path);
    n.bytes = bytes;
    n.children = std::move(children);
    return n;
  };
  SpaceTreeScanner scanner;
  scanner.paths = test::processPaths();
  scanner.options.nodeBudget = 3;
  // By size the order is A with 10, A1 with 6, A2 with 4 and B with 1, so B is the one left out
  // although it is higher up than A1 and A2.
  SpaceNode root = node("/r", 11, {node("/r/A", 10, {node("/r/A/A1", 6), node("/r/A/A2", 4)}), node("/r/B", 1)});
  SpaceNode cut = scanner.applyNodeBudget(root);
  ASSERT_EQ(cut.children.size(), 1u);
  EXPECT_EQ(cut.children[0].children.size(), 2u);
  EXPECT_EQ(cut.otherBytes, 1u);
  EXPECT_EQ(cut.otherCount, 1u);
  EXPECT_EQ(cut.bytes, 11u);

  // Equal bytes at depths 1 and 2 for the last place: the shallower stays.
  scanner.options.nodeBudget = 2;
  // After A one place is left for x or B, both with 5 bytes. B is at depth 1 and stays; x is
  // folded into A.
  SpaceNode tie = node("/r", 20, {node("/r/A", 10, {node("/r/A/x", 5)}), node("/r/B", 5)});
  cut = scanner.applyNodeBudget(tie);
  ASSERT_EQ(cut.children.size(), 2u);
  EXPECT_TRUE(cut.children[0].children.empty());
  EXPECT_EQ(cut.children[0].otherCount, 1u);
  EXPECT_EQ(cut.children[0].otherBytes, 5u);

  scanner.options.nodeBudget = 0;
  cut = scanner.applyNodeBudget(root);
  EXPECT_TRUE(cut.children.empty());
  EXPECT_EQ(cut.otherBytes, 11u);
  // Two, not four: A and B are folded as entries of the root, and the children of A are not
  // counted again.
  EXPECT_EQ(cut.otherCount, 2u);

  // The tree has exactly 4 nodes below the root, so a budget that just fits must change nothing.
  scanner.options.nodeBudget = 4;
  EXPECT_EQ(scanner.applyNodeBudget(root), root);
}

TEST(SpaceTreeAssembly, WalkDirectoryOfSomethingThatIsNoFolder) {
  test::TempTree tree;
  std::string file = tree.file("plain", "x");
  SpaceTreeScanner scanner;
  scanner.paths = test::processPaths();
  ScanPartial partial;
  SpaceTreeScanner::WorkerState state;
  // Opening a plain file works, so the failure comes only when its entries are to be listed. The
  // descriptor is then moved into the call, which takes over closing it.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  SpaceTreeScanner::ItemResult result = scanner.walkDirectory(std::move(fd), file, 1, false, 0, 1234, partial, state);
  EXPECT_EQ(result.node.bytes, 0u);
  EXPECT_FALSE(result.node.isComplete);
  // The time handed in is kept although nothing could be read, while the node is marked
  // incomplete.
  EXPECT_EQ(result.node.latestChange, 1234);
  EXPECT_EQ(result.entries, 0u);
}

}  // namespace
}  // namespace bm
