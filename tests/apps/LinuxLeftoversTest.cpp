/*
 * Exercises the search for what removed Linux apps left in the home, against a temporary home with
 * made-up Flatpaks, AppImages and packages. Folders are planted and given old times, a plan is
 * made from them, and the tests check which are offered and why the rest are refused. The same
 * findings then go through the service: it plans, moves the entries to the trash under the plan's
 * nonce, and a restore reads the journal entry to put them back. The last test covers the record
 * of AppImages seen earlier, which is what ties plainly named folders to a vanished app.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "apps/AppsTestSupport.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/RemovedAppEvidence.h"
#include "apps/SeenApps.h"
#include "apps/UninstallService.h"
#include "fs/PathPolicy.h"
#include "platform/StateFile.h"
#include "support/FixturePaths.h"
#include "vault/Nonce.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

// What removed Linux apps left: a Flatpak's ~/.var/app/<id> once no Flatpak
// of that id is installed, and folders named after an AppImage Brindlemoor
// saw, once it is gone.
struct LinuxLeftoversTest : ::testing::Test {
  // The two references below point into this member, so it has to be declared, and so built,
  // before them.
  test::LinuxAppsWorld world;
  test::AppHome& fixture = world.fixture;
  test::LinuxAppHome& linux = world.linux;
  // Ten days (864000 seconds) before the real clock, so that folders aged to it do not count as
  // recently changed.
  double past = Date::now().secondsSince1970 - 10 * 86400;

  // Writes the file first and ages the folder afterwards, because creating something in a folder
  // renews that folder's modification time.
  std::string stale(const std::string& relative, size_t bytes = 4096) {
    const std::string path = fixture.tree().sizedFile("home/" + relative, bytes);
    // The candidate: ~/.var/app/<id>, else the folder below ~/.config and the like.
    size_t end = 0;
    // Moves end to the third slash for Flatpak data and to the second elsewhere.
    // ".var/app/com.example.Gone/data/x" stops at 4, 8 and then 25, giving
    // ".var/app/com.example.Gone"; ".config/Sketch/sketch.json" stops at 7 and 14, giving
    // ".config/Sketch".
    for (int parts = relative.rfind(".var/app/", 0) == 0 ? 3 : 2; parts > 0; --parts) end = relative.find('/', end + 1);
    fixture.age(fixture.home() + "/" + relative.substr(0, end), past);
    return path;
  }
  // Builds the planner and the registry anew for each call, from the same folders, so apps added
  // to the world in between are taken into account.
  OrphanLeftoverPlan plan() {
    const OrphanLeftoverPlanner planner =
        OrphanLeftoverPlanner::makeDefault(linux.folders(), test::pathsOf(world.fixture.home()), world.now);
    RegisteredApps registry(linux.folders());
    return planForApps(planner, makeNonce(), {}, registry);
  }
  // An empty result means only that the path was not refused: it may have been offered, or not
  // considered at all.
  std::optional<OrphanRefusal> refusalOf(const OrphanLeftoverPlan& plan, const std::string& path) {
    for (const OrphanRefusedEntry& refused : plan.refused)
      if (refused.path == path) return refused.reason;
    return std::nullopt;
  }
};

// Each planted folder differs from the offered one in a single respect, so each refusal below can
// be traced to one rule.
TEST_F(LinuxLeftoversTest, ARemovedFlatpaksFolderIsOfferedUnlessRecentOrWithoutEvidence) {
  linux.addFlatpak({.id = "net.other.Notes", .name = "Notes"});
  stale(".var/app/com.example.Gone/data/library.db", 40000);
  stale(".var/app/net.other.Notes/data/x");                      // installed
  stale(".var/app/net.other.Helper/data/x");                     // its vendor is installed
  stale(".var/app/org.freedesktop.Platform.GL.default/data/x");  // the platform's
  stale(".config/org.example.Lone/settings.ini");                // no trace the app ran
  // Written without stale(), because this folder must look changed at the very moment the planner
  // takes as now.
  fixture.tree().sizedFile("home/.var/app/com.example.Fresh/data/x", 4096);
  fixture.age(fixture.home() + "/.var/app/com.example.Fresh", world.now.secondsSince1970);

  const OrphanLeftoverPlan found = plan();
  EXPECT_TRUE(found.installedAppIndexComplete);
  ASSERT_EQ(found.groups.size(), 1u);
  EXPECT_EQ(found.groups[0].appId, "com.example.Gone");
  ASSERT_EQ(found.groups[0].entries.size(), 1u);
  EXPECT_EQ(found.groups[0].entries[0].path, fixture.home() + "/.var/app/com.example.Gone");
  EXPECT_EQ(found.groups[0].entries[0].locationId, "flatpak_data");
  // The folder is named by the full identifier, a stronger tie than the recorded names an AppImage
  // depends on.
  EXPECT_EQ(found.groups[0].entries[0].match, OrphanMatch::identifier);
  const std::string app = fixture.home() + "/.var/app/";
  EXPECT_EQ(refusalOf(found, app + "com.example.Fresh"), OrphanRefusal::recentlyModified);
  EXPECT_EQ(refusalOf(found, app + "net.other.Notes"), OrphanRefusal::installedApp);
  EXPECT_EQ(refusalOf(found, app + "net.other.Helper"), OrphanRefusal::sameVendorInstalled);
  EXPECT_EQ(refusalOf(found, app + "org.freedesktop.Platform.GL.default"), OrphanRefusal::platformIdentifier);
  EXPECT_EQ(refusalOf(found, fixture.home() + "/.config/org.example.Lone"), OrphanRefusal::noAppEvidence);

  // The Apps page names it, moves it after a fresh look, and puts it back.
  UninstallService service(world.linuxEnvironment());
  const LeftBehindPlan behind = service.planLeftBehind({});
  ASSERT_EQ(behind.apps.size(), 1u);
  // The service gives the identifier in lower case, while the path keeps the case it has on disk.
  // The display name matches the identifier's last part.
  EXPECT_EQ(behind.apps[0].id, "com.example.gone");
  EXPECT_EQ(behind.apps[0].name, "Gone");
  EXPECT_EQ(behind.changedRecently, 1);  // the fresh folder, held back for now
  // The nonce must come from the same plan as the entries. The journal request is what yields the
  // entry that the restore below reads its items from.
  const UninstallService::RecycleOutcome outcome = service.recycleLeftBehind(
      behind.apps[0].entries, behind.nonce,
      UninstallService::JournalRequest{"Gone's leftovers", JournalEntry::Kind::leftovers, "Gone"});
  EXPECT_TRUE(outcome.notes.empty());
  EXPECT_FALSE(test::pathExists(app + "com.example.Gone"));
  const PathPolicy policy(HomePaths{fixture.home(), fixture.trash()});
  const TrashRestoreResult back = TrashRestore::restoreItems(world.journal.entry(*outcome.journalEntryID)->items,
                                                             world.trash, PutBackPlaces(policy));
  EXPECT_EQ(back.restoredIDs.size(), 1u);
  // The size is that of the file planted at the start, so the contents made the trip to the trash
  // and back, not just the folder.
  EXPECT_EQ(test::readFile(app + "com.example.Gone/data/library.db").size(), 40000u);
}

// The plan is made while the app is gone and carried out after it has returned, so recycling has
// to look at the installed apps again instead of relying on the plan.
TEST_F(LinuxLeftoversTest, AFlatpakInstalledAgainKeepsItsFolder) {
  stale(".var/app/com.example.Gone/data/x");
  UninstallService service(world.linuxEnvironment());
  const LeftBehindPlan behind = service.planLeftBehind({});
  ASSERT_EQ(behind.apps.size(), 1u);
  // A system-wide installation protects the folder too, although its data lies in the user's home.
  linux.addFlatpak({.id = "com.example.Gone", .name = "Gone", .system = true});
  const UninstallService::RecycleOutcome outcome =
      service.recycleLeftBehind(behind.apps[0].entries, behind.nonce, std::nullopt);
  // The entry is left in place and explained by a note; the call as a whole does not fail.
  EXPECT_TRUE(outcome.movedPaths.empty());
  ASSERT_EQ(outcome.notes.size(), 1u);
  EXPECT_EQ(
      outcome.notes[0],
      (UninstallService::Note{
          UninstallService::Note::Kind::installedAgain, fixture.home() + "/.var/app/com.example.Gone", {}, {}, {}}));
}

TEST_F(LinuxLeftoversTest, FoldersNamedAfterAGoneAppImageNeedTheRecordThatItWasSeen) {
  stale(".config/Sketch/sketch.json");
  // Lower case, unlike the folder in .config, yet it must match the same app. At 20000 bytes
  // against 4096 it also settles the order checked below.
  stale(".cache/sketch/tiles/a", 20000);
  // Has no matching record at any point, so it must stay out of the result even once the AppImage
  // is known.
  stale(".config/Unexplained/x");
  UninstallService service(world.linuxEnvironment());
  // Never seen: names alone are no evidence.
  EXPECT_TRUE(service.planLeftBehind({}).apps.empty());

  // Brindlemoor listed the AppImage once; then it went to the Trash.
  InstalledApp sketch;
  sketch.kind = AppKind::appImage;
  sketch.appId = "appimage.sketch";
  sketch.name = "Sketch";
  sketch.nameValues = {"Sketch", "sketch-app"};
  sketch.appPath = sketch.id = fixture.home() + "/Applications/Sketch-1.0.AppImage";
  // Handing over the list of installed apps is what writes the record, as the check for the file
  // shows.
  service.setInstalledApps({sketch});
  const std::string seenFile = fixture.home() + "/.local/share/Brindlemoor/seen-apps.json";
  ASSERT_TRUE(test::pathExists(seenFile));
  // A trashed item is a pair: the file under files and a description of the same name under info,
  // whose Path line gives the original place. That path equals the recorded appPath and so links
  // the two.
  fixture.tree().sizedFile("home/.local/share/Trash/files/Sketch-1.0.AppImage", 5000);
  fixture.tree().file("home/.local/share/Trash/info/Sketch-1.0.AppImage.trashinfo",
                      "[Trash Info]\nPath=" + sketch.appPath + "\nDeletionDate=2024-05-01T10:00:00\n");

  const LeftBehindPlan behind = service.planLeftBehind({});
  ASSERT_EQ(behind.apps.size(), 1u);
  const LeftBehindApp& gone = behind.apps[0];
  EXPECT_EQ(gone.id, "appimage.sketch");
  EXPECT_EQ(gone.name, "Sketch");
  // The name is credited to the copy in the trash, which is also where the removal time comes
  // from.
  EXPECT_EQ(gone.nameSource, LeftBehindApp::NameSource::trashedApp);
  EXPECT_EQ(gone.trashedAppPath, fixture.home() + "/.local/share/Trash/files/Sketch-1.0.AppImage");
  EXPECT_TRUE(gone.trashedAt);
  ASSERT_EQ(gone.entries.size(), 2u);
  EXPECT_EQ(gone.entries[0].path, fixture.home() + "/.cache/sketch");  // larger first
  EXPECT_EQ(gone.entries[1].path, fixture.home() + "/.config/Sketch");
  // Tied to it by the names it was recorded under, not by an identifier.
  for (const OrphanLeftoverEntry& entry : gone.entries) EXPECT_EQ(entry.match, OrphanMatch::recordedName);

  // Another installed app with one of its names: nothing is offered.
  linux.addPackage({.entry = "com.other.Sketch.desktop", .name = "Sketch", .exec = "sketch", .package = "sketch"});
  // The package has a different identifier, but sharing the name is enough to withdraw both
  // folders.
  EXPECT_TRUE(service.planLeftBehind({}).apps.empty());
}

TEST(SeenAppsTest, KeepsTheFirstSightingAndSetsAsideAFileItCannotRead) {
  test::TempTree tree;
  const std::string path = tree.path("data/Brindlemoor/seen-apps.json");
  SeenApps seen(path);
  InstalledApp image;
  image.kind = AppKind::appImage;
  image.appId = "appimage.tool";
  image.name = "Tool";
  image.nameValues = {"Tool"};
  image.appPath = "/home/u/Applications/Tool.AppImage";
  // Differs from the image in kind and identifier alone, so its absence from the loaded list shows
  // that only the AppImage was recorded.
  InstalledApp flatpak = image;
  flatpak.kind = AppKind::flatpakUser;
  flatpak.appId = "org.example.Tool";
  seen.record({image, flatpak}, Date::fromSeconds(1000));
  // A second sighting of the same app must neither add an entry nor move firstSeen from 1000 to
  // 2000.
  seen.record({image}, Date::fromSeconds(2000));
  std::vector<SeenApp> loaded = seen.load();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0], (SeenApp{"appimage.tool", "Tool", {"Tool"}, image.appPath, Date::fromSeconds(1000)}));
  EXPECT_EQ(decodeSeenApps(encodeSeenApps(loaded)), loaded);
  // A wrong type at any depth spoils the whole document: the top level, an identifier, or a single
  // item in the list of names.
  for (const char* bad : {"[]", "{\"apps\":[{\"identifier\":1}]}",
                          "{\"apps\":[{\"identifier\":\"a\",\"name\":\"b\","
                          "\"names\":[2],\"path\":\"/p\",\"firstSeen\":1}]}"})
    EXPECT_FALSE(decodeSeenApps(bad)) << bad;

  tree.file("data/Brindlemoor/seen-apps.json", "{not json");
  EXPECT_TRUE(seen.load().empty());
  // Recording still works on top of an unreadable file and starts a new list holding just this
  // app.
  seen.record({image}, Date::fromSeconds(3000));
  EXPECT_EQ(seen.load().size(), 1u);
  // The unreadable file was set aside, not overwritten.
  bool setAside = false;
  // The name is compared by its beginning, since what follows the prefix is not fixed here.
  for (const auto& entry : std::filesystem::directory_iterator(tree.path("data/Brindlemoor")))
    setAside = setAside || entry.path().filename().string().rfind("seen-apps.json.unreadable-", 0) == 0;
  EXPECT_TRUE(setAside);
}

}  // namespace
}  // namespace bm
