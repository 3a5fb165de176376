/*
 * Runs the uninstall model over real services and a fixture home, so the tests can check files on
 * disk as well as the model's state. Each test plants its apps and data, builds a model from
 * environment(), calls scanApps() and waits in settle() before it reads the lists. The wait is
 * needed because jobs run on a worker pool and their results land later. The models share the
 * fixture's journal, Trash, preferences and work center, and each is a local that ends before the
 * fixture does.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "apps/AppsTestSupport.h"
#include "apps/qt/UninstallViewModel.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/PreferenceStore.h"
#include "platform/qt/MainThread.h"
#include "support/SignalCounter.h"
#include "support/WaitUntil.h"
#include "vault/qt/PutBack.h"

// POSIX leaves this declaration to the program. It must stay outside the namespaces, where the
// same name would mean another variable that nothing defines.
extern char** environ;

namespace bm {
namespace {

constexpr size_t kMB = 1024 * 1024;

// The model over the real services and a fixture home: AppImages in its
// AppImage folder, what apps keep in its XDG folders, its own Trash,
// journal, preferences and work center.
struct UninstallViewModelFixtureTest : ::testing::Test {
  test::LinuxAppsWorld world;
  test::AppHome& fixture = world.fixture;
  WorkCenter center;
  // Declared after `world` and `center`, so it is destroyed before them and no job outlives what
  // it works on.
  WorkerPool workers;
  // Work a test left running ends before the fixture goes.
  void TearDown() override {
    workers.drain(std::chrono::minutes(1));
    // Jobs that ended during the drain may have posted results to this thread; they are delivered
    // while the fixture's members still exist.
    QCoreApplication::processEvents();
  }

  // Held by pointer so that a test can replace the store with a new one over the same file. Models
  // keep the raw pointer from environment(), so a model must be gone before its store is replaced.
  std::unique_ptr<PreferenceStore> preferences =
      std::make_unique<PreferenceStore>(fixture.tree().dir("config") + "/preferences.json");

  UninstallViewModel::Environment environment() {
    AppsEnvironment apps = world.linuxEnvironment();
    AppScanner::Environment scanning{apps.paths, {}, {}, std::nullopt};
    // The scanner gets the same folders as the services; otherwise it would list apps from one
    // tree while the services act on another.
    scanning.folders = apps.folders;
    UninstallViewModel::Environment env = UninstallViewModel::Environment::over(apps, scanning);
    env.runInBackground = [this](std::function<void()> work) { workers.submit(std::move(work)); };
    // `apps` ends with this function, so its paths are copied into the callback. The journal,
    // Trash, center and pool are reached through `this` and live as long as the fixture.
    env.putBack = [this, paths = apps.paths](const Uuid& entry, std::function<void(const PutBackSummary&)> done) {
      bm::putBack(world.journal, entry, std::nullopt, std::move(done), center, world.trash, paths, workers);
    };
    env.preferences = preferences.get();
    env.workCenter = &center;
    return env;
  }

  // Waits until the scan, the measuring and the plan have landed.
  static void settle(UninstallViewModel& model) {
    // "Nothing is running" is also true before any work starts, so hasScanned() and
    // leftBehindPlanned() are asked as well. A timeout is recorded as a failure but returns only
    // from settle(), not from the calling test.
    ASSERT_TRUE(test::waitUntil([&] {
      return model.hasScanned() && !model.isScanning() && !model.measuring() && model.leftBehindPlanned() &&
             !model.isPlanningLeftBehind() && !model.isLoadingLeftovers();
    }));
  }

  // An item's id is its path here. Sorting makes the comparison independent of the order of the
  // rows.
  static std::vector<std::string> checkedPaths(const UninstallViewModel& model) {
    std::vector<std::string> paths;
    for (const AppsDetailItem& item : model.checkedItems()) paths.push_back(item.id);
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(UninstallViewModelFixtureTest, UninstallThenPutBackRestoresEverything) {
  const std::string image = world.linux.addAppImage(
      {.file = "Bar-1.0.AppImage", .bytes = 300000, .entryName = "Bar", .entryStem = "appimagekit_0b1c-Bar"});
  // The menu entry's file name is the planted stem plus ".desktop"; addAppImage() returns only the
  // path of the image.
  const std::string entry = fixture.home() + "/.local/share/applications/appimagekit_0b1c-Bar.desktop";
  const std::string settings = fixture.keep("Bar", "config", 20000);  // named after it: shown, not ticked

  UninstallViewModel model(environment());
  model.scanApps();
  settle(model);
  ASSERT_EQ(model.apps().size(), 1u);
  model.select(AppsSelection::installed(model.apps().front().id));
  settle(model);
  // `settings` is left out: it must stay unticked now and still be on disk after the move.
  std::vector<std::string> expected = {image, entry};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(checkedPaths(model), expected);
  ASSERT_TRUE(model.canMove());

  model.moveChecked();
  ASSERT_TRUE(test::waitUntil([&] { return model.result().has_value(); }));
  EXPECT_EQ(model.result()->headline, "Bar is in the Trash");
  EXPECT_EQ(model.result()->movedCount, static_cast<int64_t>(expected.size()));
  // The streamed front() is evaluated only when the expectation fails, that is, when there is a
  // note to show.
  EXPECT_TRUE(model.result()->notes.empty()) << model.result()->notes.front();
  for (const std::string& path : expected) EXPECT_FALSE(test::pathExists(path)) << path;
  EXPECT_TRUE(test::pathExists(settings));
  EXPECT_TRUE(model.apps().empty());
  ASSERT_TRUE(model.result()->journalEntryID);
  ASSERT_EQ(world.journal.entries().size(), 1u);
  EXPECT_EQ(world.journal.entries().front().title, "uninstalled:Bar");
  // The result and the end of the job are separate states, so the job is awaited too before the
  // put-back starts.
  ASSERT_TRUE(test::waitUntil([&] { return !center.jobs().empty() && center.jobs().front().outcome.has_value(); }));

  model.putBack();
  ASSERT_TRUE(test::waitUntil([&] { return model.result() && model.result()->putBackNote; }));
  // rfind() with position 0 asks whether the note starts with this text; the size that follows the
  // bracket is left open.
  EXPECT_EQ(model.result()->putBackNote->rfind("Put back 2 items (", 0), 0u) << *model.result()->putBackNote;
  for (const std::string& path : expected) EXPECT_TRUE(test::pathExists(path)) << path;
  // The put-back makes the model scan again, so the list is read only once that scan has landed.
  settle(model);
  ASSERT_EQ(model.apps().size(), 1u);  // the app is listed again
  EXPECT_EQ(model.apps().front().appPath, image);
}

// The kept set has to survive on disk alone: the second half shares neither the model nor the
// store with the first.
TEST_F(UninstallViewModelFixtureTest, ALeftBehindAppKeptForAReinstallStaysKeptAfterARestart) {
  // Two folders of one identifier make one left-behind app. Their 3 MB and more keep it out of the
  // small ones, which are hidden unless asked for.
  fixture.keep("org.gone.editor", "flatpak_data", 3 * kMB);
  fixture.keep("org.gone.editor", "autostart", 4096);
  {
    // The block ends this model before the store it points to is replaced.
    UninstallViewModel model(environment());
    model.scanApps();
    settle(model);
    ASSERT_EQ(model.leftBehindForList().size(), 1u);
    ASSERT_EQ(model.selection(), AppsSelection::leftBehind("org.gone.editor"));
    model.keepLeftBehind();
    EXPECT_TRUE(model.leftBehindForList().empty());
    // The new store knows only what is in the file, so the change has to be written before it
    // opens.
    preferences->flush();
    ASSERT_FALSE(preferences->lastSaveError()) << *preferences->lastSaveError();
  }
  // A new store over the same file, as after a restart.
  preferences = std::make_unique<PreferenceStore>(fixture.tree().path("config/preferences.json"));
  UninstallViewModel model(environment());
  // Read when the model is constructed, before any scan has found the app.
  EXPECT_EQ(model.keptLeftBehind(), std::set<std::string>{"org.gone.editor"});
  model.scanApps();
  settle(model);
  EXPECT_TRUE(model.leftBehindForList().empty());
  ASSERT_EQ(model.keptLeftBehindApps().size(), 1u);
  // A kept app leaves the ordinary list but keeps a marked row under this filter, from where
  // keeping can be stopped.
  model.setFilter(AppsFilter::leftBehind);
  ASSERT_EQ(model.rows().size(), 1u);
  EXPECT_TRUE(model.rows().front().kept);
}

// What an app keeps is ticked for the user only when the app itself goes
// too: an installed Flatpak stays (its software centre removes it), so its
// folder starts unticked with the caution a removed app's folder carries;
// an AppImage's menu entry goes with it.
TEST_F(UninstallViewModelFixtureTest, TheDataOfAnAppThatStaysIsNotTicked) {
  world.linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  const std::string notesData = fixture.keep("org.example.Notes", "flatpak_data", 200000);
  const std::string notesEntry = fixture.keep("org.example.Notes", "menu_entry", 4096);
  const std::string image = world.linux.addAppImage(
      {.file = "Bar-1.0.AppImage", .bytes = 300000, .entryName = "Bar", .entryStem = "appimagekit_0b1c-Bar"});
  const std::string barEntry = fixture.home() + "/.local/share/applications/appimagekit_0b1c-Bar.desktop";

  UninstallViewModel model(environment());
  model.scanApps();
  settle(model);
  struct Case {
    const char* name;
    std::map<std::string, bool> ticked;  // by path: ticked by default
    std::map<std::string, std::optional<std::string>> caution;
  };
  // Only the paths named here are compared, so other rows do not disturb the test, while a named
  // row that is missing makes the maps differ.
  const Case cases[] = {
      {"Notes",
       {{notesData, false}, {notesEntry, false}},
       {{notesData, "may hold things you made \u2014 look first"}, {notesEntry, std::nullopt}}},
      {"Bar", {{image, true}, {barEntry, true}}, {{barEntry, std::nullopt}}},
  };
  for (const Case& c : cases) {
    std::optional<std::string> id;
    for (const InstalledApp& app : model.apps())
      if (app.name == c.name) id = app.id;
    ASSERT_TRUE(id) << c.name;
    // The scan may already have chosen this app. Clearing the selection first makes the next
    // select() a real change that starts a load.
    model.select(std::nullopt);
    test::SignalCounter landed(&model, &UninstallViewModel::detailLeftoversChanged);
    model.select(AppsSelection::installed(*id));
    // Waits for a landed load as well as for none running, so the items of the previous case are
    // not read.
    ASSERT_TRUE(test::waitUntil([&] { return landed.count() > 0 && !model.isLoadingLeftovers(); })) << c.name;
    std::map<std::string, bool> ticked;
    std::map<std::string, std::optional<std::string>> caution;
    for (const AppsDetailItem& item : model.detailItems()) {
      if (c.ticked.count(item.id)) ticked[item.id] = model.isTicked(item);
      if (c.caution.count(item.id)) caution[item.id] = item.caution;
    }
    EXPECT_EQ(ticked, c.ticked) << c.name;
    EXPECT_EQ(caution, c.caution) << c.name;
  }
  // Notes: nothing ticked, so nothing to move until the user ticks it.
  model.select(std::nullopt);
  for (const InstalledApp& app : model.apps())
    if (app.name == "Notes") model.select(AppsSelection::installed(app.id));
  settle(model);
  EXPECT_TRUE(model.checkedItems().empty());
  EXPECT_FALSE(model.canMove());
}

// A running AppImage keeps the move button off.
TEST_F(UninstallViewModelFixtureTest, ARunningAppCannotBeMoved) {
  const std::string program = world.linux.addAppImage({.file = "Sleeper.AppImage"});
  // The running check needs a process started from the app's own path, so a real program takes the
  // place of the planted file.
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  pid_t child = 0;
  // The first argument is the program's own name by convention, the second its 30 seconds, and the
  // list must end in a null pointer. The casts only satisfy the signature.
  char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
  // posix_spawn() returns the error number itself, with 0 for success.
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);

  UninstallViewModel model(environment());
  // Running is checked for an app whose detail is visible, so this has to be on before the model
  // can notice the process.
  model.setDetailVisible(true);
  model.scanApps();
  settle(model);
  // Nothing was selected by hand: the settled list chose its first row, and an AppImage's id is
  // its path.
  ASSERT_EQ(model.selection(), AppsSelection::installed(program));
  EXPECT_TRUE(test::waitUntil([&] { return model.isRunning(); }));
  EXPECT_FALSE(model.canMove());

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has been killed and also reaped, so no zombie is left in the process table for the
  // check to find.
  EXPECT_TRUE(test::waitUntil([&] { return !model.isRunning(); }));  // the next check, at most 2 s later
  EXPECT_TRUE(model.canMove());
}

}  // namespace
}  // namespace bm
