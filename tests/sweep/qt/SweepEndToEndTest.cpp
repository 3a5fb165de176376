#include "sweep/qt/SweepModelFixture.h"

namespace bm {
namespace {

using test::waitUntil;

// A whole Sweep over a fixture home with the catalogue, the live cleaning
// engine, a freedesktop Trash in the fixture's data folder and a journal
// file, as the app runs it; installers and leftovers have no source yet.
class SweepEndToEndTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    editor = tree.sizedFile("home/.cache/zed/db/state.bin", 65536);
    chrome = tree.sizedFile("home/.cache/google-chrome/Default/Cache/Cache_Data/blob", 32768);
    dropbox = tree.sizedFile("home/Dropbox/.dropbox.cache/chunk", 16384);
    npm = tree.sizedFile("home/.npm/_cacache/index-v5/a", 8192);
    pip = tree.sizedFile("home/.cache/pip/wheel", 8192);
    oldTrash = tree.sizedFile("home/.local/share/Trash/files/old.bin", 4096);
    document = tree.sizedFile("home/Documents/notes.txt", 4096);
  }

  SweepModel::Environment liveEnvironment() {
    SweepModel::Environment env = environment();
    Trash* fixtureTrash = trash.get();
    env.makeCleaningService = [fixtureTrash, paths = env.paths] {
      return std::make_shared<CleaningService>(liveCleaningEngine(paths), fixtureTrash);
    };
    env.installers = nullptr;
    env.leftovers = nullptr;
    return env;
  }

  std::unique_ptr<SweepModel> open(PreferenceStore& store) {
    return std::make_unique<SweepModel>(
        DistributionMode::direct, &store, [&store] { return SweepModel::loadSkippedTargets(store); },
        liveEnvironment());
  }

  std::string editor, chrome, dropbox, npm, pip, oldTrash, document;
};

TEST_F(SweepEndToEndTest, MeasuresMovesPutsBackAndRemembers) {
  auto model = open(prefs);
  sweep(*model);

  // Measured per kind; the kinds without a source simply have no tile.
  std::vector<Kind> kinds;
  for (const SweepTile& tile : model->tiles()) kinds.push_back(tile.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::developer, Kind::appCaches, Kind::redownloads, Kind::trash}));
  EXPECT_GE(model->tileForKind(Kind::developer)->perTarget.at("ide_caches"), 65536u);
  EXPECT_GE(model->tileForKind(Kind::appCaches)->perTarget.at("browser_caches"), 32768u);
  EXPECT_GE(model->tileForKind(Kind::appCaches)->perTarget.at("cloud_storage_caches"), 16384u);
  EXPECT_GE(model->tileForKind(Kind::redownloads)->perTarget.at("javascript_tools"), 8192u);
  EXPECT_GE(model->tileForKind(Kind::trash)->bytes, 4096u);
  EXPECT_EQ(model->selection(), (KindSet{Kind::developer, Kind::appCaches}));
  EXPECT_TRUE(model->warnings().empty()) << model->warnings().front();

  // The user leaves Dropbox's cache out of every sweep and ticks the
  // re-downloads as well.
  model->setTargetIncluded("cloud_storage_caches", false);
  model->toggleKind(Kind::redownloads);
  reclaim(*model);

  for (const std::string& moved : {editor, chrome, npm, pip}) EXPECT_FALSE(test::pathExists(moved)) << moved;
  for (const std::string& kept : {dropbox, document, oldTrash}) EXPECT_TRUE(test::pathExists(kept)) << kept;
  EXPECT_TRUE(model->reclaimErrors().empty()) << model->reclaimErrors().front();
  const auto entry = journal.entry(*model->journalEntryID());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, JournalEntry::Kind::sweep);
  EXPECT_EQ(static_cast<int64_t>(entry->items.size()), model->movedCount());
  std::set<std::string> groups;
  for (const TrashedItem& item : entry->items) groups.insert(item.group);
  EXPECT_EQ(groups, (std::set<std::string>{"developer", "appCaches", "redownloads"}));
  EXPECT_EQ(journal.entries().size(), 1u);  // one entry for the whole reclaim

  // Put Back restores every moved item.
  const PutBackSummary summary = putBack(*model);
  EXPECT_EQ(summary.restoredCount, model->movedCount());
  EXPECT_TRUE(summary.skippedPaths.empty());
  for (const std::string& back : {editor, chrome, npm, pip}) EXPECT_TRUE(test::pathExists(back)) << back;
  EXPECT_TRUE(model->putBackDone());
  EXPECT_EQ(model->reclaimedBytes(), 0u);

  // A restart: a new model, journal and preference store over the same files.
  const SweepRecord record = *model->lastRecord();
  model.reset();
  prefs.flush();
  PreferenceStore reopened(prefs.filePath());
  auto restarted = open(reopened);
  EXPECT_EQ(restarted->lastRecord(), record);
  EXPECT_EQ(restarted->lastDuration(), record.duration);
  EXPECT_EQ(SweepModel::loadSkippedTargets(reopened), std::set<std::string>{"cloud_storage_caches"});
  ReclaimJournal reloaded(journal.filePath());
  reloaded.load();
  ASSERT_EQ(reloaded.entries().size(), 1u);
  const std::vector<TrashedItem> items = reloaded.entries().front().items;
  for (const TrashedItem& item : items) EXPECT_TRUE(item.restored) << item.originalPath;

  // The next sweep leaves Dropbox's cache out again.
  sweep(*restarted);
  EXPECT_EQ(restarted->tileForKind(Kind::appCaches)->leftOut, std::set<std::string>{"cloud_storage_caches"});
}

}  // namespace
}  // namespace bm
