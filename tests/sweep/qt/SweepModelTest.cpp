/*
 * Checks what a SweepModel holds outside a reclaim: its empty state, the record of the last sweep,
 * the list of skipped targets and the signals raised when a field changes. Persistence is tested
 * by flushing the fixture's preferences and opening a second PreferenceStore on the same file, so
 * a value has to reach the file to be found. The last test also runs a sweep over a planted cache
 * file, to show the stored list at work.
 */
#include "sweep/qt/SweepModelFixture.h"

namespace bm {
namespace {

using test::waitUntil;

class SweepModelTest : public test::SweepModelFixture {};

TEST_F(SweepModelTest, ANewModelStartsEmptyAndReadsTheLastSweepBack) {
  auto fresh = makeModel();
  EXPECT_EQ(fresh->stage(), SweepStage::idle);
  EXPECT_TRUE(fresh->tiles().empty());
  EXPECT_TRUE(fresh->selection().empty());
  EXPECT_EQ(fresh->generation(), 0);
  EXPECT_EQ(fresh->measuredBytes(), 0u);
  EXPECT_EQ(fresh->reclaimedBytes(), 0u);
  EXPECT_EQ(fresh->lastRecord(), std::nullopt);
  EXPECT_EQ(fresh->tileForKind(Kind::trash), std::nullopt);

  SweepRecord record;
  record.date = Date::fromSeconds(1'700'000'000);
  record.duration = 4.5;
  record.itemsSeen = 12;
  record.tiles = {{"appCaches", "App caches that rebuild themselves", 900, true}};
  fresh->storeLastRecord(record);
  // The second store reads the file, so the record has to be written out before that store opens.
  prefs.flush();

  // A new model over the same preference file, as after a restart.
  PreferenceStore reopened(prefs.filePath());
  // The reopened store is declared first and so outlives the model that holds a pointer to it.
  auto restarted = std::make_unique<SweepModel>(
      DistributionMode::direct, &reopened, [] { return std::set<std::string>{}; }, environment());
  EXPECT_EQ(restarted->lastRecord(), record);
  EXPECT_EQ(restarted->lastDuration(), 4.5);
  // Stored as the bytes of the JSON text.
  EXPECT_TRUE(reopened.dataValue(SweepModel::lastRecordKey));
}

TEST_F(SweepModelTest, AnUnreadableRecordIsLeftAloneAndAModelWithoutStoreNeverTouchesIt) {
  // This parses as JSON, yet yields no record. The bytes must stay exactly as they were: loading
  // neither repairs nor deletes them.
  prefs.setData(SweepModel::lastRecordKey, R"({"date":0,"itemsSeen":-3,"tiles":[]})");
  auto model = makeModel();
  EXPECT_EQ(model->lastRecord(), std::nullopt);
  EXPECT_EQ(model->lastDuration(), std::nullopt);
  EXPECT_EQ(prefs.dataValue(SweepModel::lastRecordKey), R"({"date":0,"itemsSeen":-3,"tiles":[]})");

  auto preview = makeModel(false);
  preview->storeLastRecord(SweepRecord{});
  // Without a store the record lives in this model only, and the stored text below is still the
  // earlier one.
  EXPECT_EQ(preview->lastRecord(), SweepRecord{});
  EXPECT_EQ(prefs.dataValue(SweepModel::lastRecordKey), R"({"date":0,"itemsSeen":-3,"tiles":[]})");
  // The skipped list still lives in the standard preferences.
  preview->setTargetIncluded("browser_caches", false);
  EXPECT_EQ(prefs.stringValue("bm.sweep.skippedTargets"), "browser_caches");
}

TEST_F(SweepModelTest, FieldsTellObserversOnlyWhenTheyChange) {
  auto model = makeModel();
  int stageChanges = 0, selectionChanges = 0, tilesChanges = 0;
  QObject::connect(model.get(), &SweepModel::stageChanged, [&] { ++stageChanges; });
  QObject::connect(model.get(), &SweepModel::selectionChanged, [&] { ++selectionChanges; });
  QObject::connect(model.get(), &SweepModel::tilesChanged, [&] { ++tilesChanges; });

  model->stop();  // idle stays idle
  model->applySkippedTargets();
  model->returnToResults();  // idle -> results: one change
  // The stage is already results, so this call raises nothing and the count stays at 1.
  model->returnToResults();
  EXPECT_EQ(stageChanges, 1);
  EXPECT_EQ(selectionChanges, 0);
  EXPECT_EQ(tilesChanges, 0);
}

TEST_F(SweepModelTest, TheSkippedListSurvivesARestartAndAppliesToTheNextSweep) {
  cacheFile("browser_caches", ".cache/google-chrome/Default/Cache/blob", 16384);
  {
    auto model = makeModel();
    model->setTargetIncluded("browser_caches", false);
    model->setTargetIncluded("zzz_unknown", false);  // stored all the same
    // Including the target again takes it off the list, which leaves browser_caches alone to be
    // read back.
    model->setTargetIncluded("zzz_unknown", true);
  }
  prefs.flush();
  PreferenceStore reopened(prefs.filePath());
  EXPECT_EQ(reopened.stringValue("bm.sweep.skippedTargets"), "browser_caches");
  EXPECT_EQ(SweepModel::loadSkippedTargets(reopened), std::set<std::string>{"browser_caches"});

  auto model = makeModel();
  sweep(*model);
  const auto appCaches = model->tileForKind(Kind::appCaches);
  ASSERT_TRUE(appCaches);  // measured bytes above 0 keep the tile
  // The planted file is the tile's only content and its target is left out, so the tile offers 0
  // bytes, starts unticked and gives no highlight.
  EXPECT_EQ(appCaches->bytes, 0u);
  EXPECT_EQ(appCaches->leftOut, std::set<std::string>{"browser_caches"});
  EXPECT_EQ(appCaches->skippedTitles, std::vector<std::string>{"Browser caches"});
  EXPECT_FALSE(model->selection().count(Kind::appCaches));
  EXPECT_TRUE(model->highlights().empty());
}

}  // namespace
}  // namespace bm
