#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/AppsTestSupport.h"
#include "apps/qt/UninstallViewModel.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"

namespace bm {
namespace {

constexpr double kDay = 86400;

// A fixture home is made moments before the app shows it, and no status-change
// time can be set back, so all it holds changed "now". Over the fixture's
// system tree the live services plan by a clock that lets its removed
// Flatpaks show, as the tour draws them; over a real system a folder changed
// within the last day stays held back, whatever its modification time says,
// and the page says it waits rather than that nothing was left.
TEST(LinuxLeftBehindModelTest, AFixturesRemovedFlatpaksShowWhereARealSystemHoldsThemBack) {
  struct Case {
    const char* what;
    bool overFixtureSystem;
    std::vector<std::string> listed;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"the fixture's system tree", true, {"com.example.gone"}, std::nullopt},
      {"a real system",
       false,
       {},
       "Nothing to move yet: 1 folder left by removed apps changed in the last day and stays where it is until it "
       "has been still for a day."},
  };
  for (const Case& c : cases) {
    test::LinuxAppsWorld world;
    test::AppHome& fixture = world.fixture;
    world.linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
    fixture.tree().sizedFile("home/.var/app/org.example.Notes/data/notes.db", 64 * 1024);
    fixture.tree().sizedFile("home/.var/app/com.example.Gone/data/library.db", 2 * 1024 * 1024);
    fixture.age(fixture.home() + "/.var/app/com.example.Gone", Date::now().secondsSince1970 - 30 * kDay);

    AppFolders folders = world.linux.folders();
    if (!c.overFixtureSystem) folders.systemRoot.clear();
    AppsEnvironment apps = AppsEnvironment::over(folders, test::pathsOf(fixture.home()));
    apps.journal = &world.journal;
    apps.trash = &world.trash;
    AppScanner::Environment scanning{apps.paths, {}, {}, std::nullopt};
    scanning.folders = folders;
    UninstallViewModel::Environment env = UninstallViewModel::Environment::over(apps, scanning);
    WorkCenter center;
    WorkerPool workers;
    env.runInBackground = [&workers](std::function<void()> work) { workers.submit(std::move(work)); };
    env.workCenter = &center;

    UninstallViewModel model(env);
    test::SignalCounter planned(&model, &UninstallViewModel::leftBehindPlannedChanged);
    model.scanApps();
    ASSERT_TRUE(test::waitUntil([&] { return planned.count() > 0 && !model.isPlanningLeftBehind(); })) << c.what;
    std::vector<std::string> listed;
    for (const LeftBehindApp& app : model.leftBehindForList()) listed.push_back(app.id);
    EXPECT_EQ(listed, c.listed) << c.what;
    EXPECT_EQ(model.leftBehindNote(), c.note) << c.what;
    workers.drain(std::chrono::minutes(1));
  }
}

}  // namespace
}  // namespace bm
