#include <gtest/gtest.h>

#include <condition_variable>
#include <map>

#include "ScanModelHarness.h"
#include "platform/Trash.h"
#include "vault/TrashRestore.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::ScanModelHarness;
using test::waitUntil;

using test::MiB;

// Holds a scan until the test lets it go.
struct Latch {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  std::atomic<bool> reached{false};
  void wait() {
    reached = true;
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// What the map and the list show: every node's bytes and files, and the
// ranked rows with their sizes.
struct Figures {
  std::map<std::string, std::pair<uint64_t, uint64_t>> nodes;
  std::vector<std::pair<std::string, uint64_t>> rows;
  bool operator==(const Figures&) const = default;
};

void PrintTo(const Figures& figures, std::ostream* out) {
  for (const auto& [path, sizes] : figures.nodes)
    *out << "\n  " << path << " " << sizes.first << " B, " << sizes.second << " files";
  *out << "\n rows:";
  for (const auto& [path, bytes] : figures.rows) *out << "\n  " << path << " " << bytes << " B";
}

void collect(const SpaceNode& node, const std::string& trash, Figures& figures) {
  // Empty folders (a Trash's own folders) show nothing on either page.
  if (node.bytes == 0 && node.fileCount == 0) return;
  figures.nodes[node.path] = {node.bytes, node.fileCount};
  // What moves is the Trash's as a whole, not item by item.
  if (node.path == trash) return;
  for (const SpaceNode& child : node.children) collect(child, trash, figures);
}

Figures figuresOf(const ScanModel& model) {
  Figures figures;
  if (model.spaceTree())
    collect(model.spaceTree()->root, test::fixtureHomePaths()->paths().trash, figures);
  for (const Finding& finding : model.rankedFindings()) figures.rows.emplace_back(finding.url, finding.physicalBytes);
  return figures;
}

// Items spread over the home, each too small to be a row of its own, whose
// folders are rows before and after they move.
class ScanModelFollowTest : public testing::Test {
 protected:
  ScanModelHarness h;
  ScanModel& m() { return *h.model; }
  std::vector<std::string> moved;
  std::optional<Uuid> entry;

  void SetUp() override {
    h.file(".var/app/org.example.Notes/data/kept.bin", 12 * MiB);
    h.file(".var/app/org.example.Notes/cache/one.bin", 2 * MiB);
    h.file(".var/app/org.example.Notes/cache/two.bin", 2 * MiB);
    h.file("snap/tool/common/kept.bin", 11 * MiB);
    h.file("snap/tool/common/logs/a.log", 3 * MiB);
    h.file("Videos/clip.bin", 14 * MiB);
    moved = {h.path(".var/app/org.example.Notes/cache"), h.path("snap/tool/common/logs")};
  }

  void moveItems() {
    m().planReclaim(moved, "Space Map", BMSection::findings);
    ASSERT_TRUE(waitUntil([&] { return m().stage() != ScanStage::planning; }));
    ASSERT_EQ(m().stage(), ScanStage::confirming);
    m().confirmReclaim("Space Map");
    ASSERT_TRUE(waitUntil([&] { return m().stage() != ScanStage::working; }));
    ASSERT_EQ(m().reclaimedCount(), 2);
    entry = m().reclaimEntryID();
    ASSERT_TRUE(entry);
    m().returnToBrowsing();
  }

  // As Activity does it: the scan model learns of it through the journal.
  void putBackElsewhere() {
    std::optional<PutBackSummary> summary;
    bm::putBack(
        h.journal, *entry, std::nullopt, [&](const PutBackSummary& done) { summary = done; }, h.workCenter,
        Trash::forHome(test::fixtureHomePaths()->paths()), test::fixtureHomePaths(), h.workers);
    ASSERT_TRUE(waitUntil([&] { return summary.has_value(); }));
    ASSERT_EQ(summary->restoredCount, 2);
    QCoreApplication::processEvents();
  }

  void emptyTrash() {
    ASSERT_TRUE(Trash::forHome(test::fixtureHomePaths()->paths()).empty().empty());
    noteEmptiedTrash(h.journal);
    QCoreApplication::processEvents();
  }

  // The figures the model shows now, then those of a new scan.
  void expectAsAFreshScan() {
    const Figures followed = figuresOf(m());
    ASSERT_TRUE(h.scan());
    EXPECT_EQ(followed, figuresOf(m()));
  }

  // A scan whose walk ends before `during` runs, the model learning of
  // both after.
  void scanAround(const std::function<void()>& during, bool walkFirst) {
    auto latch = std::make_shared<Latch>();
    auto service = std::make_shared<SpaceScanService>(test::fixtureHomePaths());
    h.scanFolder = [latch, service, walkFirst](const std::string& folder, DistributionMode distribution, double budget,
                                               SpaceScanService::ProgressHandler progress,
                                               const std::stop_token& stop) {
      if (!walkFirst) latch->wait();
      SpaceScanResult result = service->scan(folder, distribution, budget, std::move(progress), stop);
      if (walkFirst) latch->wait();
      return result;
    };
    h.makeModel();
    m().startScan(DistributionMode::direct, true, 300);
    ASSERT_TRUE(waitUntil([&] { return latch->reached.load(); }));
    during();
    latch->release();
    ASSERT_TRUE(waitUntil([&] { return !m().isScanning(); }));
    QCoreApplication::processEvents();
    h.scanFolder = {};
  }
};

TEST_F(ScanModelFollowTest, APutBackAfterTheScanShowsWhatANewScanShows) {
  ASSERT_TRUE(h.scan());
  moveItems();
  ASSERT_TRUE(h.scan());
  putBackElsewhere();
  expectAsAFreshScan();
}

TEST_F(ScanModelFollowTest, AnEmptiedTrashAfterTheScanShowsWhatANewScanShows) {
  ASSERT_TRUE(h.scan());
  moveItems();
  ASSERT_TRUE(h.scan());
  emptyTrash();
  expectAsAFreshScan();
}

TEST_F(ScanModelFollowTest, AMoveAfterTheScanShowsWhatANewScanShows) {
  ASSERT_TRUE(h.scan());
  moveItems();
  expectAsAFreshScan();
  putBackElsewhere();
  expectAsAFreshScan();
}

// The Put Back lands while the scan runs, after or before its walk.
TEST_F(ScanModelFollowTest, APutBackDuringTheScanShowsWhatANewScanShows) {
  for (const bool walkFirst : {true, false}) {
    SCOPED_TRACE(walkFirst ? "walk before the Put Back" : "walk after the Put Back");
    ASSERT_TRUE(h.scan());
    moveItems();
    scanAround([&] { putBackElsewhere(); }, walkFirst);
    expectAsAFreshScan();
  }
}

}  // namespace
}  // namespace bm
