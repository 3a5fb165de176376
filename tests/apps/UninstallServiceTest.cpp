#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/AppScanner.h"
#include "apps/AppsTestSupport.h"
#include "apps/LeftoverScanner.h"
#include "apps/UninstallService.h"
#include "base/LstatIdentityToken.h"
#include "fs/PathPolicy.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

struct UninstallServiceTest : ::testing::Test {
  test::AppsWorld world;
  test::AppHome& fixture = world.fixture;
  UninstallService service{world.environment()};

  InstalledApp installedApp(const std::string& bundlePath) {
    AppScanner scanner(AppScanner::Environment{test::pathsOf(fixture.home()), {}, {}, std::nullopt});
    for (InstalledApp& app : scanner.scan({fixture.applications()}, {}))
      if (app.bundlePath == bundlePath) return app;
    throw std::invalid_argument(bundlePath);
  }
  std::map<std::string, std::string> tokensOf(const LeftoverScanResult& scan) {
    std::map<std::string, std::string> tokens;
    for (const Leftover& leftover : scan.leftovers) tokens[leftover.path] = *lstatIdentityToken(leftover.path);
    return tokens;
  }
  UninstallService::JournalRequest uninstallEntry(const InstalledApp& app) {
    return {"Uninstalled " + app.name, JournalEntry::Kind::uninstall, "Its data"};
  }
};

// The app and what it keeps go to the Trash under one entry; a neighbour
// whose identifier extends the app's keeps its data; Put Back restores all.
TEST_F(UninstallServiceTest, UninstallMovesTheAppAndItsDataButNotTheNeighbours) {
  const std::string bundle = fixture.addBundle(fixture.applications(), "Bar.app",
                                               {.identifier = "com.foo.bar", .name = "Bar", .bytes = 50000});
  fixture.addBundle(fixture.applications(), "Barista.app", {.identifier = "com.foo.barista", .name = "Barista"});
  std::vector<std::string> ours, theirs;
  for (const char* location : {"caches", "preferences", "launch_agents", "containers", "saved_state"}) {
    ours.push_back(fixture.keep("com.foo.bar", location));
    theirs.push_back(fixture.keep("com.foo.barista", location));
  }
  theirs.push_back(fixture.keep("Barista", "diagnostic_reports"));
  ours.push_back(fixture.keep("Bar", "diagnostic_reports"));

  const InstalledApp app = installedApp(bundle);
  const LeftoverScanResult scan = service.scanLeftovers(app, {}, {});
  std::vector<std::string> found;
  for (const Leftover& leftover : scan.leftovers) found.push_back(leftover.path);
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected = ours;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);

  UninstallService::RecycleOutcome outcome =
      service.uninstallApp(app, true, scan.leftovers, app.fileIdentity, tokensOf(scan), uninstallEntry(app));
  EXPECT_TRUE(outcome.appMoved);
  EXPECT_TRUE(outcome.notes.empty()) << outcome.notes.front();
  EXPECT_EQ(outcome.movedPaths.size(), ours.size() + 1);
  EXPECT_FALSE(test::pathExists(bundle));
  for (const std::string& path : ours) EXPECT_FALSE(test::pathExists(path)) << path;
  for (const std::string& path : theirs) EXPECT_TRUE(test::pathExists(path)) << path;

  ASSERT_TRUE(outcome.journalEntryID);
  ASSERT_EQ(world.journal.entries().size(), 1u);
  const JournalEntry entry = world.journal.entries().front();
  EXPECT_EQ(entry.title, "Uninstalled Bar");
  EXPECT_EQ(entry.kind, JournalEntry::Kind::uninstall);
  ASSERT_EQ(entry.items.size(), ours.size() + 1);
  EXPECT_EQ(entry.items.front().originalPath, bundle);  // the app's item comes first
  EXPECT_EQ(entry.items.front().group, "Bar");
  EXPECT_EQ(entry.items.back().group, "Its data");

  const PathPolicy home(HomePaths{fixture.home(), fixture.trash()});
  const TrashRestoreResult back =
      TrashRestore::restoreItems(entry.items, world.trash, PutBackPlaces(home, {fixture.applications()}));
  EXPECT_EQ(back.restoredIDs.size(), entry.items.size());
  EXPECT_TRUE(test::pathExists(bundle + "/Contents/Info.plist"));
  for (const std::string& path : ours) EXPECT_TRUE(test::pathExists(path)) << path;
}

TEST_F(UninstallServiceTest, AnAppThatChangedOrCannotMoveTakesNothingWithIt) {
  const std::string bundle = fixture.addBundle(fixture.applications(), "Tool.app", {.identifier = "org.sample.tool"});
  const std::string cache = fixture.keep("org.sample.tool", "caches");
  const InstalledApp app = installedApp(bundle);
  const LeftoverScanResult scan = service.scanLeftovers(app, {}, {});
  const auto tokens = tokensOf(scan);

  InstalledApp noToken = app;
  noToken.fileIdentity.reset();
  EXPECT_EQ(service.uninstallApp(noToken, true, scan.leftovers, std::nullopt, tokens, uninstallEntry(app)).notes,
            std::vector<std::string>{"Tool could not be re-checked before moving, so nothing moved."});

  // Updated in place: a new bundle at the same path.
  ::rename(bundle.c_str(), fixture.tree().path("old.app").c_str());
  fixture.addBundle(fixture.applications(), "Tool.app", {.identifier = "org.sample.tool"});
  UninstallService::RecycleOutcome changed =
      service.uninstallApp(app, true, scan.leftovers, app.fileIdentity, tokens, uninstallEntry(app));
  EXPECT_EQ(changed.notes, std::vector<std::string>{
                               "Tool changed since Brindlemoor read it (an update?), so nothing moved. Look again."});
  EXPECT_FALSE(changed.appMoved);
  EXPECT_TRUE(test::pathExists(cache));
  // Nothing moved: no journal entry at all.
  EXPECT_FALSE(changed.journalEntryID);
  EXPECT_TRUE(world.journal.entries().empty());

  InstalledApp moved = app;
  moved.bundlePath = moved.id = fixture.applications() + "/Gone.app";
  EXPECT_EQ(service.uninstallApp(moved, true, {}, app.fileIdentity, {}, std::nullopt).notes,
            std::vector<std::string>{"Tool is no longer at " + moved.bundlePath + "."});
}

TEST_F(UninstallServiceTest, OnlyPlainBundlesOfTheApplicationFoldersMove) {
  const std::string elsewhere = fixture.addBundle(fixture.tree().path("Other"), "Far.app", {.identifier = "org.far"});
  EXPECT_THROW(service.checkPlainAppBundle(elsewhere), UninstallError);
  try {
    service.checkPlainAppBundle(elsewhere);
  } catch (const UninstallError& error) {
    EXPECT_EQ(std::string(error.what()), "Brindlemoor only moves apps from /Applications; " + elsewhere + " stayed.");
  }
  fixture.addAppLink(fixture.applications(), "Link.app", elsewhere);
  fixture.tree().file("Applications/File.app", "x");
  for (const char* name : {"Link.app", "File.app"}) {
    try {
      service.checkPlainAppBundle(fixture.applications() + "/" + name);
      ADD_FAILURE() << name;
    } catch (const UninstallError& error) {
      EXPECT_EQ(std::string(error.what()), std::string(name) + " is not a plain app bundle, so it stayed.");
    }
  }
  EXPECT_NO_THROW(service.checkPlainAppBundle(
      fixture.addBundle(fixture.homeApplications(), "Mine.app", {.identifier = "org.mine"})));
}

TEST_F(UninstallServiceTest, DataItemsAreCheckedOneByOne) {
  const std::string bundle = fixture.addBundle(fixture.applications(), "Tool.app", {.identifier = "org.sample.tool"});
  const std::string cache = fixture.keep("org.sample.tool", "caches");
  const std::string prefs = fixture.keep("org.sample.tool", "preferences");
  const std::string logs = fixture.keep("org.sample.tool", "logs");
  const InstalledApp app = installedApp(bundle);
  const LeftoverScanResult scan = service.scanLeftovers(app, {}, {});
  auto tokens = tokensOf(scan);
  tokens.erase(logs);
  ::unlink(prefs.c_str());
  std::vector<Leftover> items = scan.leftovers;
  items.push_back({"extra", "Extra (read-only)", fixture.home() + "/x", 1, LeftoverCategory::appData, false});

  UninstallService::RecycleOutcome outcome = service.uninstallApp(
      app, false, items, std::nullopt, tokens,
      UninstallService::JournalRequest{"Leftovers of Tool", JournalEntry::Kind::leftovers, "Its data"});
  EXPECT_FALSE(outcome.appMoved);
  EXPECT_TRUE(test::pathExists(bundle));
  EXPECT_FALSE(test::pathExists(cache));
  EXPECT_TRUE(test::pathExists(logs));
  EXPECT_EQ(outcome.movedPaths.size(), 1u);
  // In the order of the locations.
  EXPECT_EQ(outcome.notes,
            (std::vector<std::string>{"~/Library/Preferences/org.sample.tool.plist was already gone.",
                                      "~/Library/Logs/org.sample.tool could not be re-checked \u2014 left in place."}));
  ASSERT_EQ(world.journal.entries().size(), 1u);
  EXPECT_EQ(world.journal.entries().front().kind, JournalEntry::Kind::leftovers);
}

struct LeftBehindTest : UninstallServiceTest {};

TEST_F(LeftBehindTest, ADepartedAppsLeftoversAreFoundNamedAndMoved) {
  fixture.keep("org.gone.editor", "preferences", 4096);
  fixture.keep("org.gone.editor", "caches", 40960);
  fixture.keep("org.gone.editor", "cookies", 4096);
  fixture.keep("org.boxed.app", "containers", 8192);
  fixture.addContainerRecord("org.boxed.app", "/Applications/Boxed Tool.app");
  fixture.keep("net.trashed.viewer", "preferences", 4096);
  fixture.trashBundle("Viewer.app", {.identifier = "net.trashed.viewer", .displayName = "Viewer Pro"}, 1.7e9);

  const LeftBehindPlan plan = service.planLeftBehind({});
  EXPECT_TRUE(plan.complete);
  ASSERT_EQ(plan.apps.size(), 3u);
  const LeftBehindApp& editor = plan.apps[0];
  EXPECT_EQ(editor.id, "org.gone.editor");
  EXPECT_EQ(editor.name, "Editor");
  EXPECT_EQ(editor.nameSource, LeftBehindApp::NameSource::bundleIdentifier);
  ASSERT_EQ(editor.entries.size(), 3u);                    // the cookie file joined its app
  EXPECT_EQ(editor.entries.front().locationId, "caches");  // largest first
  const LeftBehindApp& boxed = plan.apps[1];
  EXPECT_EQ(boxed.name, "Boxed Tool");
  EXPECT_EQ(boxed.nameSource, LeftBehindApp::NameSource::containerRecord);
  EXPECT_EQ(boxed.containerRecordPath, "/Applications/Boxed Tool.app");
  const LeftBehindApp& viewer = plan.apps[2];
  EXPECT_EQ(viewer.name, "Viewer Pro");
  EXPECT_EQ(viewer.nameSource, LeftBehindApp::NameSource::trashedBundle);
  ASSERT_TRUE(viewer.trashedAt);
  EXPECT_NEAR(viewer.trashedAt->secondsSince1970, 1.7e9, 1);

  UninstallService::RecycleOutcome outcome = service.recycleLeftBehind(
      editor.entries, plan.nonce,
      UninstallService::JournalRequest{"Leftovers of Editor", JournalEntry::Kind::leftovers, "Leftovers"});
  EXPECT_TRUE(outcome.notes.empty()) << outcome.notes.front();
  EXPECT_EQ(outcome.movedPaths.size(), 3u);
  for (const OrphanLeftoverEntry& entry : editor.entries) EXPECT_FALSE(test::pathExists(entry.path));
  ASSERT_TRUE(outcome.journalEntryID);
  EXPECT_EQ(world.journal.entry(*outcome.journalEntryID)->items.size(), 3u);
}

TEST_F(LeftBehindTest, AnItemReplacedBetweenPlanAndMoveStays) {
  const std::string prefs = fixture.keep("org.gone.editor", "preferences", 4096);
  const std::string cache = fixture.keep("org.gone.editor", "caches", 40960);
  const LeftBehindPlan plan = service.planLeftBehind({});
  ASSERT_EQ(plan.apps.size(), 1u);
  ::rename(cache.c_str(), fixture.tree().path("kept-aside").c_str());
  fixture.keep("org.gone.editor", "caches", 40960);
  world.now = world.now.addingSeconds(86400);  // the replacement is a day old by then

  UninstallService::RecycleOutcome outcome = service.recycleLeftBehind(
      plan.apps[0].entries, plan.nonce,
      UninstallService::JournalRequest{"Leftovers of Editor", JournalEntry::Kind::leftovers, "Leftovers"});
  EXPECT_EQ(outcome.notes, std::vector<std::string>{
                               "~/Library/Caches/org.gone.editor changed since it was measured \u2014 left in place."});
  EXPECT_TRUE(test::pathExists(cache));
  EXPECT_FALSE(test::pathExists(prefs));
  EXPECT_EQ(outcome.movedPaths.size(), 1u);

  // An older plan's entries move nothing and open no entry.
  const size_t entries = world.journal.entries().size();
  UninstallService::RecycleOutcome stale = service.recycleLeftBehind(
      plan.apps[0].entries, "another-look", UninstallService::JournalRequest{"x", JournalEntry::Kind::leftovers, "y"});
  EXPECT_TRUE(stale.movedPaths.empty());
  EXPECT_EQ(stale.notes.front(), "~/Library/Caches/org.gone.editor comes from an older look \u2014 look again first.");
  EXPECT_EQ(world.journal.entries().size(), entries);
}

}  // namespace
}  // namespace bm
