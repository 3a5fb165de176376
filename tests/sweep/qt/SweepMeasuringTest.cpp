/*
 * Runs the Sweep's measuring against fake catalogue work, installers and leftovers, while the
 * Trash is measured for real in a temporary home. Workers measure the kinds, their results come
 * back through the Qt event loop, and the model turns them into tiles, ticks, totals and a stored
 * record. Gates keep chosen kinds unfinished so that a test can look at the model halfway. A gate
 * has to be registered before start(), because a measurement looks it up once as it begins.
 */
#include "sweep/SweepTestSupport.h"
#include "sweep/qt/SweepModelFixture.h"
#include "sweep/qt/SweepProgress.h"

namespace bm {
namespace {

using test::waitUntil;

// Gives the kinds known sizes: developer 5000, appCaches 3000 + 1000, redownloads 7000 + 2000,
// installers 2 × 4096 and leftovers 600 + 400. The Trash starts empty, and catalogue targets not
// in the table measure 0.
class SweepMeasuringTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    work->bytes = {{"ide_caches", 5000},
                   {"browser_caches", 3000},
                   {"cloud_storage_caches", 1000},
                   {"local_llm_models", 7000},
                   {"python_tools", 2000}};
    // The installer and leftover fakes have no lock, unlike the catalogue table, so their plans
    // must be set before start().
    installers->planned = test::installerPlan({"Tool.dmg", "Other.pkg"}, 4096);
    installers->planned.refusedCount = 3;
    installers->planned.warnings = {"Downloads couldn't be read in full"};
    leftovers->planned.groups = {{"com.vendor.tool", 2, 600}, {"com.vendor.helper", 1, 400}};
    leftovers->planned.totalBytes = 1000;
  }
};

TEST_F(SweepMeasuringTest, ResultsShowOnceTheKindsThatRebuildThemselvesAreIn) {
  auto slowRedownloads = holdMeasuring(Kind::redownloads);
  leftovers->gate = std::make_shared<test::Gate>();
  auto model = makeModel();
  model->start();
  EXPECT_EQ(model->stage(), SweepStage::sweeping);
  EXPECT_EQ(model->generation(), 1);
  EXPECT_EQ(work->servicesMade, 3);

  // The Trash is measured for real: let it finish too.
  ASSERT_TRUE(waitUntil(
      [&] { return model->stage() == SweepStage::results && model->finishedKinds().count(Kind::trash) > 0; }));
  EXPECT_EQ(model->selection(), (KindSet{Kind::developer, Kind::appCaches, Kind::installers}));
  EXPECT_FALSE(model->tileForKind(Kind::redownloads));
  EXPECT_TRUE(model->sweptAt());
  EXPECT_EQ(model->stillMeasuringKinds(), (std::vector<Kind>{Kind::redownloads, Kind::leftovers}));
  EXPECT_EQ(model->measuredBytesForKind(Kind::redownloads), std::nullopt);
  EXPECT_EQ(model->measuredBytesForKind(Kind::developer), 5000u);
  EXPECT_EQ(model->catalogResult(), std::nullopt);  // not before all three catalogue kinds are in
  EXPECT_LT(model->fraction(), 1);

  slowRedownloads->open();
  leftovers->gate->open();
  ASSERT_TRUE(waitUntil([&] { return model->fraction() == 1; }));
  // The later kinds join the tiles but are never ticked for the user.
  EXPECT_EQ(model->selection(), (KindSet{Kind::developer, Kind::appCaches, Kind::installers}));
  std::vector<Kind> kinds;
  for (const SweepTile& tile : model->tiles()) kinds.push_back(tile.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::developer, Kind::appCaches, Kind::installers, Kind::redownloads,
                                      Kind::leftovers}));  // an empty Trash gives no tile
  model->toggleKind(Kind::leftovers);                      // never ticked
  model->toggleKind(Kind::redownloads);
  model->toggleKind(Kind::redownloads);
  EXPECT_EQ(model->selection(), (KindSet{Kind::developer, Kind::appCaches, Kind::installers}));
  // 2 planned installers + 3 refused ones: the count covers what was found, not just what can
  // move.
  EXPECT_EQ(model->tileForKind(Kind::installers)->itemCount, 5u);
  EXPECT_EQ(model->tileForKind(Kind::leftovers)->itemCount, 3u);
  EXPECT_EQ(model->readyBytes(), 5000u + 4000 + 8192);
  EXPECT_EQ(model->reviewBytes(), 9000u + 1000);
  EXPECT_EQ(model->measuredBytes(), 5000u + 4000 + 8192 + 9000 + 1000);
  // The three largest catalogue targets, biggest first. With 2000 and 1000 bytes, python_tools and
  // cloud_storage_caches miss the cut, and the installers' 8192 bytes don't compete.
  EXPECT_EQ(model->highlights(),
            (std::vector<SweepHighlight>{
                {"Local LLM models", 7000}, {"Code editor caches", 5000}, {"Browser caches", 3000}}));
  EXPECT_EQ(model->warnings(), std::vector<std::string>{"Downloads couldn't be read in full"});
  EXPECT_TRUE(model->stillMeasuringKinds().empty());
  EXPECT_TRUE(model->lastDuration());
  EXPECT_FALSE(model->currentPath());  // the reports name no path, only a status line
  uint64_t items = 0;
  for (const auto& [kind, count] : model->moduleItems()) items += count;
  EXPECT_EQ(model->itemsSeen(), items);

  // The joined catalogue measurement for the caches page.
  ASSERT_TRUE(model->catalogResult());
  EXPECT_EQ(model->catalogResult()->totalBytes, 5000u + 4000 + 9000);
  EXPECT_TRUE(model->catalogMeasuredAt());

  // The record of this sweep is stored, without the Trash and empty tiles.
  ASSERT_TRUE(model->lastRecord());
  // Decodes the stored bytes, so the comparisons below cover what a restart would read back, not
  // only the copy in memory.
  const auto stored = decodeSweepRecord(*prefs.dataValue(SweepModel::lastRecordKey));
  EXPECT_EQ(stored, model->lastRecord());
  std::vector<std::string> recorded;
  for (const auto& tile : stored->tiles) recorded.push_back(tile.kind);
  EXPECT_EQ(recorded, (std::vector<std::string>{"developer", "appCaches", "installers", "redownloads", "leftovers"}));
  EXPECT_EQ(stored->duration, model->lastDuration());
  EXPECT_EQ(stored->itemsSeen, model->itemsSeen());
}

// The path line shows paths only: a report of the target being measured, or
// of the measuring's end, never takes its place.
TEST(SweepProgressTest, TheCurrentPathIsTheLastPathReported) {
  using Kind = SweepTile::Kind;
  // Only progress events carry a target id here, so the cases can tell a report about a target
  // from one that names a path.
  auto report = [](std::optional<std::string> path, ProgressKind kind = ProgressKind::progress) {
    ProgressEvent event{Phase::scanning, 0.5, std::move(path), 0, 0, kind};
    if (kind == ProgressKind::progress) event.targetID = "ide_caches";
    return event;
  };
  constexpr ProgressKind finished = ProgressKind::finished;
  struct Case {
    const char* name;
    std::vector<ProgressEvent> events;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      {"a target and the end only", {report(std::nullopt), report(std::nullopt, finished)}, std::nullopt},
      {"a path, then the end",
       {report(std::nullopt), report("/home/u/.cache/zed"), report(std::nullopt, finished)},
       "/home/u/.cache/zed"},
      {"the later of two paths",
       {report("/home/u/.cache/zed"), report("/home/u/.npm/_cacache")},
       "/home/u/.npm/_cacache"},
      {"an empty target", {report("/home/u/.cache/zed"), report("")}, "/home/u/.cache/zed"},
  };
  for (const Case& c : cases) {
    SweepProgress progress;
    progress.begin();
    for (const ProgressEvent& event : c.events) progress.report(Kind::developer, event);
    EXPECT_EQ(progress.currentPath(), c.path) << c.name;
  }
}

TEST_F(SweepMeasuringTest, FailedMeasurementsBecomeWarningsAndTheRunStillEnds) {
  work->measureFailures[Kind::developer] = "disk went away";
  installers->planFailure = "Applications couldn't be listed";
  tree.sizedFile("home/.local/share/Trash/files/old.bin", 12288);
  auto model = makeModel();
  sweep(*model);
  EXPECT_EQ(model->stage(), SweepStage::results);
  EXPECT_FALSE(model->tileForKind(Kind::developer));
  EXPECT_FALSE(model->tileForKind(Kind::installers));
  std::vector<std::string> warnings = model->warnings();  // in the order the failures came
  // Workers can finish in any order, so sort before comparing. The "I/O error" prefix comes with
  // the CleaningError; the text of the installers' runtime_error is shown as it is.
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{"Applications couldn't be listed", "I/O error: disk went away"}));
  // A failed kind has to count as finished: sweep() waits for the fraction to reach 1, which it
  // otherwise never would.
  EXPECT_TRUE(model->finishedKinds().count(Kind::developer));
  EXPECT_EQ(model->selection(), KindSet{Kind::appCaches});
  // The other two catalogue kinds still make the joined measurement.
  ASSERT_TRUE(model->catalogResult());
  EXPECT_EQ(model->catalogResult()->totalBytes, 4000u + 9000);
  EXPECT_FALSE(model->catalogParts().count(Kind::developer));
  // A full Trash is a tile of its own, never ticked.
  ASSERT_TRUE(model->tileForKind(Kind::trash));
  EXPECT_GE(model->tileForKind(Kind::trash)->bytes, 12288u);
  EXPECT_FALSE(model->selection().count(Kind::trash));
}

TEST_F(SweepMeasuringTest, ANewStartDropsEverythingTheOlderRunStillDelivers) {
  auto held = holdMeasuring(Kind::developer);
  auto model = makeModel();
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->finishedKinds().count(Kind::trash) > 0; }));
  {
    // The held worker took its gate and the 5000 bytes under this lock before it began waiting, so
    // clearing the table doesn't free it, and the new run measures 111 without waiting. TearDown
    // opens only gates still in the table, so the test must open this one itself.
    std::lock_guard lock(work->mutex);
    work->measureGates.clear();
    work->bytes["ide_caches"] = 111;
  }
  model->start();
  EXPECT_EQ(model->generation(), 2);
  EXPECT_TRUE(model->tiles().empty());
  // Measured, and each tile's items counted after it.
  ASSERT_TRUE(waitUntil([&] {
    // Planning the item counts changes tiles after the fraction has reached 1, so the copy taken
    // below would go stale without this wait.
    return model->fraction() == 1 && std::none_of(model->tiles().begin(), model->tiles().end(),
                                                  [](const SweepTile& tile) { return tile.awaitsItemCount(); });
  }));
  const auto tilesOfNewRun = model->tiles();
  EXPECT_EQ(model->tileForKind(Kind::developer)->bytes, 111u);

  // The first run's developer measurement ends now: it changes nothing.
  held->open();
  ASSERT_TRUE(waitUntil([&] { return workersIdle(); }));
  // Idle workers may have left results in the event queue. Delivering them now means a late 5000
  // would replace the 111 before the checks if the model let it in.
  QCoreApplication::processEvents();
  EXPECT_EQ(model->tiles(), tilesOfNewRun);
  EXPECT_EQ(model->fraction(), 1);
}

TEST_F(SweepMeasuringTest, StopSettlesTheStageAndKeepsWhatWasMeasured) {
  auto developer = holdMeasuring(Kind::developer);
  auto appCaches = holdMeasuring(Kind::appCaches);
  auto redownloads = holdMeasuring(Kind::redownloads);
  leftovers->gate = std::make_shared<test::Gate>();
  // An empty plan gives no tile, and neither does the empty Trash, so the two kinds that finish
  // leave nothing to show.
  installers->planned = {};
  auto model = makeModel();
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->finishedKinds().size() == 2; }));  // installers and the Trash
  model->stop();
  EXPECT_EQ(model->stage(), SweepStage::idle);  // nothing to show yet
  // Only the two finished kinds keep their fraction; stop() drops the four still held, and it
  // doesn't advance the generation.
  EXPECT_EQ(model->moduleFractions().size(), 2u);
  EXPECT_EQ(model->generation(), 1);

  // An opened gate stays open, so the second run passes this one at once, while developer,
  // appCaches and leftovers wait at the same gates as in the first run.
  redownloads->open();
  model->start();
  ASSERT_TRUE(waitUntil([&] { return model->tileForKind(Kind::redownloads).has_value(); }));
  const auto recordBefore = model->lastRecord();
  model->stop();
  // One tile is enough for stop() to settle on results, though developer and appCaches, which the
  // results normally wait for, never came in.
  EXPECT_EQ(model->stage(), SweepStage::results);
  EXPECT_TRUE(model->tileForKind(Kind::redownloads));
  // Opening a gate frees the waiting workers of both runs, so whatever either could still deliver
  // arrives before the checks below.
  developer->open();
  appCaches->open();
  leftovers->gate->open();
  ASSERT_TRUE(waitUntil([&] { return workersIdle(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(model->lastRecord(), recordBefore);  // a stopped run stores no record
  EXPECT_FALSE(model->tileForKind(Kind::developer));

  model->stop();  // in results: only cancels
  EXPECT_EQ(model->stage(), SweepStage::results);
}

}  // namespace
}  // namespace bm
