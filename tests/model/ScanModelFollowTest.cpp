#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ScanModelHarness.h"
#include "model/ScanSpaceTree.h"
#include "platform/FileStatus.h"
#include "platform/Trash.h"
#include "vault/TrashRestore.h"
#include "vault/qt/PutBack.h"

namespace bm {
namespace {

using test::ScanModelHarness;
using test::waitUntil;

using test::MiB;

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
  if (model.spaceTree()) collect(model.spaceTree()->root, test::fixtureHomePaths()->paths().trash, figures);
  for (const Finding& finding : model.rankedFindings()) figures.rows.emplace_back(finding.url, finding.physicalBytes);
  return figures;
}

// The Trash's notes of where its items came from, as they are on the disk
// now: bytes and files.
std::pair<uint64_t, uint64_t> notesInTheTrash() {
  const std::filesystem::path info = test::fixtureHomePaths()->paths().trash + "/info";
  std::pair<uint64_t, uint64_t> notes;
  if (!std::filesystem::exists(info)) return notes;
  for (const auto& entry : std::filesystem::directory_iterator(info)) {
    const std::optional<FileStatus> status = statPath(entry.path().string());
    if (!status || !status->isRegular() || status->blocks == 0) continue;
    notes.first += status->allocatedBytes();
    ++notes.second;
  }
  return notes;
}

// Figures without `notes` in the Trash and the folders holding it.
Figures withoutNotes(Figures figures, std::pair<uint64_t, uint64_t> notes) {
  const std::string trash = test::fixtureHomePaths()->paths().trash;
  for (auto place = figures.nodes.begin(); place != figures.nodes.end();) {
    if (pathIsWithin(trash, place->first)) {
      place->second.first -= notes.first;
      place->second.second -= notes.second;
    }
    if (place->second == std::pair<uint64_t, uint64_t>{0, 0})
      place = figures.nodes.erase(place);
    else
      ++place;
  }
  return figures;
}

// Items spread over the home, each too small to be a row of its own, whose
// folders are rows before and after they move; together they make the Trash
// a row while they lie there.
class ScanModelFollowTest : public testing::Test {
 protected:
  ScanModelHarness h;
  ScanModel& m() { return *h.model; }
  std::vector<std::string> moved;
  std::optional<Uuid> entry;

  void SetUp() override {
    h.file(".var/app/org.example.Notes/data/kept.bin", 12 * MiB);
    h.file(".var/app/org.example.Notes/cache/one.bin", 4 * MiB);
    h.file(".var/app/org.example.Notes/cache/two.bin", 4 * MiB);
    h.file(".var/app/org.example.Tool/cache/kept.bin", 11 * MiB);
    h.file(".var/app/org.example.Tool/cache/logs/a.log", 3 * MiB);
    h.file("Videos/clip.bin", 14 * MiB);
    moved = {h.path(".var/app/org.example.Notes/cache"), h.path(".var/app/org.example.Tool/cache/logs")};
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
        test::fixtureTrash(), test::fixtureHomePaths(), h.workers);
    ASSERT_TRUE(waitUntil([&] { return summary.has_value(); }));
    ASSERT_EQ(summary->restoredCount, 2);
    QCoreApplication::processEvents();
  }

  void emptyTrash() {
    const TrashEmptied emptied = test::fixtureTrash().empty({});
    ASSERT_TRUE(emptied.errors.empty());
    noteEmptiedTrash(h.journal, emptied.erased);
    QCoreApplication::processEvents();
  }

  // The figures the model shows now, then those of a new scan. A folder
  // that grew onto the list (`newRow`) comes with that scan: what it should
  // say of it is the scan's to know.
  // A move's own note beside its item in the Trash is the Trash's
  // bookkeeping: the map counts it from the next scan on (`notesOfMoves`).
  void expectAsAFreshScan(const std::optional<std::string>& newRow = std::nullopt, bool notesOfMoves = false) {
    const Figures followed = figuresOf(m());
    ASSERT_TRUE(h.scan());
    Figures fresh = figuresOf(m());
    if (notesOfMoves) fresh = withoutNotes(fresh, notesInTheTrash());
    if (newRow) {
      ASSERT_EQ(std::erase_if(fresh.rows, [&](const auto& row) { return row.first == *newRow; }), 1u);
      EXPECT_EQ(std::count_if(m().findings().begin(), m().findings().end(),
                              [&](const Finding& finding) { return finding.url == *newRow; }),
                1);
    }
    EXPECT_EQ(followed, fresh);
  }

  // A scan whose walk ends before `during` runs, the model learning of
  // both after.
  void scanAround(const std::function<void()>& during, bool walkFirst) {
    auto latch = std::make_shared<test::WorkGate>();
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
    ASSERT_TRUE(waitUntil([&] { return latch->entered > 0; }));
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
  const std::string trash = test::fixtureHomePaths()->paths().trash;
  ASSERT_TRUE(std::any_of(m().findings().begin(), m().findings().end(),
                          [&](const Finding& finding) { return finding.url == trash; }));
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

// What another program put in the Trash is in no journal: an emptying
// takes it from the map and the list all the same.
TEST_F(ScanModelFollowTest, AnEmptyingTakesWhatOthersPutInTheTrashFromTheMap) {
  const std::string trash =
      std::filesystem::path(test::fixtureHomePaths()->paths().trash).lexically_relative(h.path("")).string();
  h.file(trash + "/files/old-download.iso", 20 * MiB);
  h.file(trash + "/info/old-download.iso.trashinfo", 80);
  h.file(trash + "/files/shots/one.png", 3 * MiB);
  h.file(trash + "/info/shots.trashinfo", 80);
  ASSERT_TRUE(h.scan());
  moveItems();
  ASSERT_TRUE(h.scan());
  emptyTrash();
  m().followEmptiedTrash();
  expectAsAFreshScan();
}

TEST_F(ScanModelFollowTest, AMoveAfterTheScanShowsWhatANewScanShows) {
  ASSERT_TRUE(h.scan());
  moveItems();
  expectAsAFreshScan(test::fixtureHomePaths()->paths().trash, true);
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

SpaceNode folderNode(const std::string& path, uint64_t bytes, uint64_t files, uint64_t folded,
                     std::vector<SpaceNode> children = {}) {
  SpaceNode node;
  node.name = SpaceNode::nameForPath(path);
  node.path = path;
  node.bytes = bytes;
  node.fileCount = files;
  node.otherBytes = folded;
  node.otherCount = folded ? 1 : 0;
  node.children = std::move(children);
  return node;
}

// The journal's record of /h/A/c (300 bytes) moved to the Trash /h/T.
JournalEntry movedC() {
  JournalEntry entry;
  entry.id = Uuid::random();
  TrashedItem item;
  item.originalPath = "/h/A/c";
  item.trashPath = "/h/T/files/c";
  item.bytes = 300;
  entry.items.push_back(item);
  return entry;
}

// A walk that passed the Trash before a Put Back and the item's home after
// it measured the item twice: only the Trash's copy goes.
TEST(ScanSpaceTreeTest, AnItemMeasuredInBothPlacesIsCountedOnce) {
  SpaceTree tree;
  tree.root = folderNode(
      "/h", 1300, 13, 0,
      {folderNode("/h/A", 900, 9, 200, {folderNode("/h/A/A1", 400, 4, 400), folderNode("/h/A/c", 300, 3, 300)}),
       folderNode("/h/T", 400, 4, 0,
                  {folderNode("/h/T/files", 400, 4, 100, {folderNode("/h/T/files/c", 300, 3, 300)})})});
  JournalEntry entry = movedC();
  ScanSpaceTree followed("/h/T");
  followed.replace(std::make_shared<const SpaceTree>(tree), {entry});
  entry.items[0].restored = true;
  followed.follow({entry});
  const SpaceNode& root = followed.spaceTree()->root;
  EXPECT_EQ(root.bytes, 1000u);
  EXPECT_EQ(root.fileCount, 10u);
  const SpaceNode* home = root.find("/h/A");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->bytes, 900u);
  EXPECT_EQ(std::count_if(home->children.begin(), home->children.end(),
                          [](const SpaceNode& child) { return child.path == "/h/A/c"; }),
            1);
  EXPECT_EQ(root.find("/h/T")->bytes, 100u);
  EXPECT_EQ(root.find("/h/T/files/c"), nullptr);
  EXPECT_FALSE(followed.spaceTreeIsStale());
}

// A move while the walk ran, the walk coming to the Trash after it: the tree
// holds the item in the Trash already, takes nothing from its folder, and a
// Put Back brings it home.
TEST(ScanSpaceTreeTest, AnItemMovedBeforeTheWalkReachedTheTrashIsTakenOnce) {
  SpaceTree tree;
  tree.root = folderNode(
      "/h", 1000, 10, 0,
      {folderNode("/h/A", 600, 6, 600), folderNode("/h/T", 400, 4, 100, {folderNode("/h/T/files/c", 300, 3, 300)})});
  ScanSpaceTree followed("/h/T");
  followed.replace(std::make_shared<const SpaceTree>(tree), {});
  JournalEntry entry = movedC();
  followed.follow({entry});
  EXPECT_EQ(followed.spaceTree()->root, tree.root);

  entry.items[0].restored = true;
  followed.follow({entry});
  const SpaceNode& root = followed.spaceTree()->root;
  EXPECT_EQ(root.bytes, 1000u);
  EXPECT_EQ(root.find("/h/A")->bytes, 900u);
  EXPECT_EQ(root.find("/h/T")->bytes, 100u);
  EXPECT_FALSE(followed.spaceTreeIsStale());
}

}  // namespace
}  // namespace bm
