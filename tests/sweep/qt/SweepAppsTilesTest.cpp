#include <map>
#include <optional>

#include "apps/UninstallService.h"
#include "apps/qt/LiveAppsEnvironment.h"
#include "support/AppHome.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"
#include "sweep/AppsSweepSources.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepModelFixture.h"

namespace bm {
namespace {

using test::waitUntil;

// The Sweep over the apps side's real planners on a fixture home: an
// installer whose app came later, and what a removed app left.
class SweepAppsTilesTest : public test::SweepModelFixture {
 protected:
  void SetUp() override {
    SweepModelFixture::SetUp();
    apps.emplace();  // the home the apps side and its Put Back judge by
    appTrash = std::make_unique<FreedesktopTrash>(apps->trash(), [] { return std::vector<MountEntry>{}; });
    linux.emplace(*apps);
    installer = apps->addInstaller("skylark_128.snap", 16384);
    linux->addSnap({.name = "skylark", .title = "Skylark", .revision = "128"});
    apps->keep("org.removed.editor", "autostart");
    apps->keep("org.removed.editor", "flatpak_data", 40960);
  }

  AppsEnvironment appsEnvironment(double aheadSeconds = 3 * 86400) {
    AppsEnvironment env;
    env.folders = linux->folders();
    env.paths = test::pathsOf(apps->home());
    Trash* trashOfApps = appTrash.get();
    env.trash = trashOfApps;
    const Date later = Date::now().addingSeconds(aheadSeconds);
    env.now = [later] { return later; };
    return env;
  }

  std::unique_ptr<SweepModel> makeAppsModel() {
    SweepModel::Environment env = environment();
    env.paths = test::pathsOf(apps->home());
    env.installers = std::make_shared<InstallerSweepSource>(std::make_shared<InstallerService>(appsEnvironment()));
    env.leftovers = std::make_shared<LeftoverSweepSource>(appsEnvironment());
    env.trash = appTrash.get();
    return std::make_unique<SweepModel>(
        DistributionMode::direct, &prefs, [] { return std::set<std::string>{}; }, env);
  }

  std::optional<test::AppHome> apps;
  std::optional<test::LinuxAppHome> linux;
  std::unique_ptr<FreedesktopTrash> appTrash;
  std::string installer;
};

TEST_F(SweepAppsTilesTest, InstallerAndLeftoverTilesShowAndTheInstallerMoves) {
  auto model = makeAppsModel();
  sweep(*model);
  const SweepTile* installers = SweepTotals::tileForKind(model->tiles(), Kind::installers);
  ASSERT_TRUE(installers && installers->installers);
  ASSERT_EQ(installers->installers->items.size(), 1u);
  EXPECT_EQ(installers->installers->items[0].path, installer);
  EXPECT_EQ(installers->installers->items[0].appName, "skylark");
  EXPECT_GT(installers->bytes, 0u);

  const SweepTile* leftovers = SweepTotals::tileForKind(model->tiles(), Kind::leftovers);
  ASSERT_TRUE(leftovers);
  ASSERT_EQ(leftovers->orphans.size(), 1u);
  EXPECT_EQ(leftovers->orphans[0].appId, "org.removed.editor");
  EXPECT_EQ(leftovers->orphans[0].entryCount, 2u);
  EXPECT_FALSE(leftovers->orphans[0].byRecordedName);
  EXPECT_GE(leftovers->bytes, 40960u);

  for (Kind kind : {Kind::developer, Kind::appCaches})
    if (model->selection().count(kind)) model->toggleKind(kind);
  ASSERT_EQ(model->selection(), KindSet{Kind::installers});
  reclaim(*model);
  EXPECT_FALSE(test::pathExists(installer));
  ASSERT_TRUE(model->journalEntryID());
  const JournalEntry entry = *journal.entry(*model->journalEntryID());
  ASSERT_EQ(entry.items.size(), 1u);
  EXPECT_EQ(entry.items[0].originalPath, installer);

  const PutBackSummary back = putBack(*model);
  EXPECT_EQ(back.restoredCount, 1);
  EXPECT_TRUE(test::pathExists(installer));
}

// The leftovers tile and the Apps screen's left-behind list read one truth:
// over the same home at the same time they name the same leftovers, and
// both hold back what changed in the last day.
TEST_F(SweepAppsTilesTest, TheLeftoversTileAndTheAppsScreenAgree) {
  for (double ahead : {3.0 * 86400, 0.0}) {
    const SweepLeftoverPlan tile = LeftoverSweepSource(appsEnvironment(ahead)).planForSweep();
    const LeftBehindPlan screen = UninstallService(appsEnvironment(ahead)).planLeftBehind({});
    std::map<std::string, std::pair<size_t, uint64_t>> inTile, onScreen;
    for (const SweepLeftoverGroup& group : tile.groups) inTile[group.appId] = {group.entryCount, group.bytes};
    for (const LeftBehindApp& app : screen.apps) {
      uint64_t bytes = 0;
      for (const OrphanLeftoverEntry& entry : app.entries) bytes += entry.physicalBytes;
      onScreen[app.appId] = {app.entries.size(), bytes};
    }
    EXPECT_EQ(inTile, onScreen) << ahead;
    EXPECT_EQ(inTile.size(), ahead > 0 ? 1u : 0u) << ahead;
  }
}

// A group says it was tied by a recorded name when any of its items was, so
// the tile does not claim "never by name" for a gone AppImage's folders.
TEST(SweepLeftoverPlanTest, GroupsKeepHowTheirItemsWereMatched) {
  OrphanLeftoverPlan plan;
  OrphanLeftoverEntry byId, byName;
  byName.match = OrphanMatch::recordedName;
  plan.groups = {{"org.gone.Editor", {byId, byId}, 20, {}, false},
                 {"appimage.viewerpro", {byId, byName}, 30, {}, false}};
  const SweepLeftoverPlan tile = sweepLeftoverPlan(plan);
  ASSERT_EQ(tile.groups.size(), 2u);
  EXPECT_FALSE(tile.groups[0].byRecordedName);
  EXPECT_TRUE(tile.groups[1].byRecordedName);
  EXPECT_EQ(tile.groups[1].entryCount, 2u);
}

}  // namespace
}  // namespace bm
