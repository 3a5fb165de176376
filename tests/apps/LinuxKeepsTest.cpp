/*
 * Builds fake Flatpaks, AppImages, packages and snaps in a test home, then checks which files a
 * leftover scan assigns to each app and what an uninstall does with them. A test first adds apps
 * and data files, then reads the installed list and asks an UninstallService about single apps.
 * The scan's leftovers, with their identity tokens keyed by path, are what the uninstall is
 * handed. Where a journal is requested, the outcome's entry ID leads to the recorded items, and
 * one test feeds these to TrashRestore to bring everything back. A last test checks the shared
 * folder names without a home at all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>

#include "apps/AppScanner.h"
#include "apps/AppsTestSupport.h"
#include "apps/LinuxLeftovers.h"
#include "apps/UninstallService.h"
#include "base/LstatIdentityToken.h"
#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "support/LinuxAppHome.h"
#include "vault/TrashRestore.h"

namespace bm {
namespace {

// What Linux apps keep, and their uninstall: an AppImage with its data goes
// to the Trash and comes back whole; Flatpaks, packages and snaps are never
// moved by Brindlemoor.
struct LinuxKeepsTest : ::testing::Test {
  // Declared before the two references below, which bind to its parts: members are initialised in
  // this order, and the references are valid only as long as this object lives.
  test::LinuxAppsWorld world;
  test::AppHome& fixture = world.fixture;
  test::LinuxAppHome& linux = world.linux;

  AppsEnvironment environment() { return world.linuxEnvironment(); }
  std::vector<InstalledApp> installed() { return world.installed(); }
  // Picks one app from a list already read. The identifier's form depends on the kind: a Flatpak
  // goes by its own ID, a package by its package name, a snap as "snap.spotify", and
  // "Obsidian-1.6.7.AppImage" as "appimage.obsidian", without its version and in lower case.
  static InstalledApp app(const std::vector<InstalledApp>& apps, const std::string& identifier) {
    return test::LinuxAppsWorld::app(apps, identifier);
  }
  std::string home(const std::string& relative) { return fixture.home() + "/" + relative; }
  // The part of a Leftover that a test can spell out in advance. Sizes and identity tokens are
  // left out, so two rows are equal when path, location, read-only state and sharing app agree.
  struct Row {
    std::string path;
    std::string locationId;
    bool readOnly;
    std::optional<std::string> sharedWith;
    bool operator==(const Row&) const = default;
  };
  // Lets a failed EXPECT_EQ print rows as text instead of raw bytes. As a friend defined inside
  // the fixture it is found by argument-dependent lookup, because Row is nested in this class.
  friend std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.path << " " << row.locationId << (row.readOnly ? " read-only" : "") << " "
               << row.sharedWith.value_or("-");
  }
  static std::vector<Row> rows(const LeftoverScanResult& scan) {
    std::vector<Row> found;
    for (const Leftover& leftover : scan.leftovers)
      found.push_back({leftover.path, leftover.locationId, leftover.readOnly, leftover.sharedWith});
    // Gives the result a fixed order, so the expected lists must be written in byte order of the
    // path. Capitals come before small letters: ".local/share/Obsidian" precedes
    // ".local/share/applications".
    std::sort(found.begin(), found.end(), [](const Row& a, const Row& b) { return a.path < b.path; });
    return found;
  }
};

TEST_F(LinuxKeepsTest, EachKindKeepsWhatItsRowsFind) {
  linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                     .entryName = "Obsidian",
                     .entryStem = "appimagekit_0f3a-Obsidian",
                     .icon = "png"});
  linux.addAppImage({.file = "Code-1.90.AppImage"});
  linux.addPackage(
      {.entry = "code.desktop", .name = "Visual Studio Code", .exec = "/usr/share/code/code", .package = "code"});
  linux.addSnap({.name = "spotify", .title = "Spotify"});
  // Some of these belong to no app and must turn up in no result: .config/Notes,
  // .config/obsidian-extra, .config/autostart/obsidian and .local/share/icons. The others differ
  // in case on purpose.
  for (const char* path :
       {".var/app/org.example.Notes/config/notes.conf", ".config/autostart/org.example.Notes.desktop",
        ".local/share/applications/org.example.Notes.desktop", ".config/Notes/x", ".config/obsidian/Cache/x",
        ".local/share/Obsidian/x", ".cache/OBSIDIAN/x", ".local/state/obsidian/log", ".config/obsidian-extra/x",
        ".config/autostart/obsidian/x", ".config/Code/User/settings.json", ".cache/code/x", "snap/spotify/123/x",
        ".local/share/icons/x"})
    fixture.tree().file("home/" + std::string(path), "data");
  const std::vector<InstalledApp> apps = installed();
  UninstallService service(environment());
  // The whole list goes in before the first scan: scanLeftovers is handed one app, yet the rows
  // expected below name a second app that shares the folder.
  service.setInstalledApps(apps);

  // A Flatpak's rows all carry its full ID. The folder .config/Notes bears only its display name
  // and is not claimed.
  EXPECT_EQ(rows(service.scanLeftovers(app(apps, "org.example.Notes"), {}, {})),
            (std::vector<Row>{{home(".config/autostart/org.example.Notes.desktop"), "autostart", false, {}},
                              {home(".local/share/applications/org.example.Notes.desktop"), "menu_entry", false, {}},
                              {home(".var/app/org.example.Notes"), "flatpak_data", false, {}}}));
  // Names match whatever their case, so OBSIDIAN, Obsidian and obsidian all count, and each row is
  // the app's folder, not the file inside it. A longer name such as obsidian-extra is no match.
  // The menu entry and icon were written by addAppImage under its entryStem.
  EXPECT_EQ(rows(service.scanLeftovers(app(apps, "appimage.obsidian"), {}, {})),
            (std::vector<Row>{
                {home(".cache/OBSIDIAN"), "cache", false, {}},
                {home(".config/obsidian"), "config", false, {}},
                {home(".local/share/Obsidian"), "data", false, {}},
                {home(".local/share/applications/appimagekit_0f3a-Obsidian.desktop"), "menu_entry", false, {}},
                {home(".local/share/icons/hicolor/256x256/apps/appimagekit_0f3a-Obsidian.png"), "menu_icon", false, {}},
                {home(".local/state/obsidian"), "state", false, {}}}));
  // The AppImage "Code" and the package "Visual Studio Code" (alias "Code")
  // share ~/.config/Code: read-only for both.
  EXPECT_EQ(rows(service.scanLeftovers(app(apps, "appimage.code"), {}, {})),
            (std::vector<Row>{{home(".cache/code"), "cache", true, "Visual Studio Code"},
                              {home(".config/Code"), "config", true, "Visual Studio Code"}}));
  EXPECT_EQ(
      rows(service.scanLeftovers(app(apps, "code"), {}, {})),
      (std::vector<Row>{{home(".cache/code"), "cache", true, "Code"}, {home(".config/Code"), "config", true, "Code"}}));
  const LeftoverScanResult snap = service.scanLeftovers(app(apps, "snap.spotify"), {}, {});
  // Read-only here has no sharing app behind it, unlike the two scans above. The row is the snap's
  // whole folder, though the file lies in its subfolder 123.
  EXPECT_EQ(rows(snap), (std::vector<Row>{{home("snap/spotify"), "snap_data", true, {}}}));
  EXPECT_EQ(snap.leftovers.front().label, "Snap data (read-only)");

  // Measuring by identifier and name finds the same, for the list.
  const std::optional<LeftoverScanResult> measured = service.measureAppData("appimage.obsidian", "Obsidian", {});
  ASSERT_TRUE(measured);
  EXPECT_EQ(measured->leftovers.size(), 6u);
}

TEST_F(LinuxKeepsTest, AnAppImageAndItsDataGoToTheTrashAndComeBackWhole) {
  const std::string image = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                                               .bytes = 90000,
                                               .entryName = "Obsidian",
                                               .entryStem = "appimagekit_0f3a-Obsidian",
                                               .icon = "png"});
  fixture.tree().file("home/.config/obsidian/obsidian.json", "{\"vaults\":{}}");
  fixture.tree().sizedFile("home/.config/obsidian/Cache/data_1", 20000);
  fixture.tree().file("home/.local/share/obsidian/notes.db", "db");
  const std::vector<InstalledApp> apps = installed();
  const InstalledApp obsidian = app(apps, "appimage.obsidian");
  UninstallService service(environment());
  service.setInstalledApps(apps);
  const LeftoverScanResult scan = service.scanLeftovers(obsidian, {}, {});
  // Four, because the two files under .config/obsidian make one row, next to
  // .local/share/obsidian, the menu entry and the icon. The indexes 0 to 3 used below rely on this
  // check.
  ASSERT_EQ(scan.leftovers.size(), 4u);
  std::map<std::string, std::string> tokens;
  for (const Leftover& leftover : scan.leftovers) tokens[leftover.path] = *leftover.identityToken;
  const std::vector<std::string> before = {image, scan.leftovers[0].path, scan.leftovers[1].path,
                                           scan.leftovers[2].path, scan.leftovers[3].path};
  std::map<std::string, std::optional<std::string>> identity;
  // Taken before the move, so that the end of the test can tell the same files coming back from
  // mere files at the same paths.
  for (const std::string& path : before) identity[path] = lstatIdentityToken(path);
  const UninstallService::RecycleOutcome outcome = service.uninstallApp(
      obsidian, true, scan.leftovers, obsidian.fileIdentity, tokens,
      UninstallService::JournalRequest{"Uninstalled Obsidian", JournalEntry::Kind::uninstall, "Its data"});
  EXPECT_TRUE(outcome.appMoved);
  EXPECT_TRUE(outcome.notes.empty());
  EXPECT_EQ(outcome.movedPaths.size(), 5u);
  for (const std::string& path : before) EXPECT_FALSE(test::pathExists(path)) << path;

  ASSERT_TRUE(outcome.journalEntryID);
  const JournalEntry entry = *world.journal.entry(*outcome.journalEntryID);
  ASSERT_EQ(entry.items.size(), 5u);
  // The app is the first recorded item, ahead of its four leftovers.
  EXPECT_EQ(entry.items.front().originalPath, image);
  // The policy is built on the test's own home and Trash, so the restore is judged against those
  // folders and not the real user's.
  const PathPolicy policy(HomePaths{fixture.home(), fixture.trash()});
  const TrashRestoreResult back = TrashRestore::restoreItems(entry.items, world.trash, PutBackPlaces(policy));
  EXPECT_EQ(back.restoredIDs.size(), 5u);
  for (const std::string& path : before) EXPECT_EQ(lstatIdentityToken(path), identity[path]) << path;
  EXPECT_EQ(test::readFile(fixture.home() + "/.config/obsidian/obsidian.json"), "{\"vaults\":{}}");
}

// An AppImage's menu entry and its icon go to the Trash with the app, under
// its name: the "Its data" group holds only what the app kept, and for an
// app that kept nothing there is no such group claiming a few KB.
TEST_F(LinuxKeepsTest, AnAppImagesMenuEntryAndIconGoWithTheAppNotAsItsData) {
  linux.addAppImage({.file = "Tool-1.0.AppImage",
                     .bytes = 40000,
                     .entryName = "Tool",
                     .entryStem = "appimagekit_77aa-Tool",
                     .icon = "png"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                     .bytes = 90000,
                     .entryName = "Obsidian",
                     .entryStem = "appimagekit_0f3a-Obsidian",
                     .icon = "png"});
  fixture.tree().sizedFile("home/.config/obsidian/Cache/data_1", 20000);
  const std::vector<InstalledApp> apps = installed();
  UninstallService service(environment());
  service.setInstalledApps(apps);
  struct Case {
    const char* identifier;
    const char* name;
    std::set<std::string> groups;
  };
  // Both apps are uninstalled in turn from the one list read above. Tool has only a menu entry and
  // an icon, so it expects a single group; Obsidian also has a config folder, which adds "Its
  // data".
  for (const Case& c :
       {Case{"appimage.tool", "Tool", {"Tool"}}, Case{"appimage.obsidian", "Obsidian", {"Obsidian", "Its data"}}}) {
    const InstalledApp installedApp = app(apps, c.identifier);
    const LeftoverScanResult scan = service.scanLeftovers(installedApp, {}, {});
    std::map<std::string, std::string> tokens;
    uint64_t dataBytes = 0;
    for (const Leftover& leftover : scan.leftovers) {
      tokens[leftover.path] = *leftover.identityToken;
      // Sums only what should land in "Its data". For Tool this stays 0, and for Obsidian it is
      // the size of .config/obsidian.
      if (leftover.locationId != "menu_entry" && leftover.locationId != "menu_icon") dataBytes += leftover.bytes;
    }
    // Without a menu entry in the scan, the group checks below would pass without having tested
    // anything.
    ASSERT_TRUE(std::any_of(scan.leftovers.begin(), scan.leftovers.end(), [](const Leftover& leftover) {
      return leftover.locationId == "menu_entry";
    })) << c.name;
    const UninstallService::RecycleOutcome outcome =
        service.uninstallApp(installedApp, true, scan.leftovers, installedApp.fileIdentity, tokens,
                             UninstallService::JournalRequest{std::string("Uninstalled ") + c.name,
                                                              JournalEntry::Kind::uninstall, "Its data"});
    ASSERT_TRUE(outcome.appMoved) << c.name;
    // One more than the leftovers, for the AppImage itself.
    ASSERT_EQ(outcome.movedPaths.size(), scan.leftovers.size() + 1) << c.name;
    const JournalEntry entry = *world.journal.entry(*outcome.journalEntryID);
    const std::vector<std::string> groups = entry.groups();
    // Compared as sets, so the order does not matter here; the next check requires the app's own
    // group to come first.
    EXPECT_EQ(std::set<std::string>(groups.begin(), groups.end()), c.groups) << c.name;
    EXPECT_EQ(groups.front(), c.name);
    // For Tool the group does not exist, and asking for its bytes must give 0.
    EXPECT_EQ(entry.remainingBytesInGroup("Its data"), dataBytes) << c.name;
  }
}

TEST_F(LinuxKeepsTest, AnAppImageMovesOnlyFromAnAppImageFolderAsTheFileThatWasRead) {
  const std::string image = linux.addAppImage({.file = "Tool.AppImage"});
  const InstalledApp tool = app(installed(), "appimage.tool");
  UninstallService service(environment());
  // Replaced by another file of the same name since it was listed.
  const std::string newer = fixture.tree().sizedFile("home/Applications/Tool.AppImage.new", 100);
  // The rename puts a different file at the listed path, so path and name still agree and only the
  // identity read earlier in tool.fileIdentity can tell them apart.
  ASSERT_EQ(::rename(newer.c_str(), image.c_str()), 0);
  UninstallService::RecycleOutcome outcome = service.uninstallApp(tool, true, {}, tool.fileIdentity, {}, std::nullopt);
  EXPECT_FALSE(outcome.appMoved);
  ASSERT_EQ(outcome.notes.size(), 1u);
  EXPECT_EQ(outcome.notes.front().kind, UninstallService::Note::Kind::appChanged);
  // Not in an AppImage folder.
  InstalledApp elsewhere = tool;
  // The path serves as the app's ID too, so both are changed together.
  elsewhere.appPath = elsewhere.id = fixture.tree().sizedFile("home/Documents/Tool.AppImage", 100);
  // A fresh token of the file at its new place rules out the refusal seen above, which leaves the
  // folder as the reason.
  outcome = service.uninstallApp(elsewhere, true, {}, lstatIdentityToken(elsewhere.appPath), {}, std::nullopt);
  EXPECT_FALSE(outcome.appMoved);
  EXPECT_EQ(outcome.notes.front().kind, UninstallService::Note::Kind::notAppImageFolder);
  EXPECT_TRUE(test::pathExists(elsewhere.appPath));
}

// A plain TEST, since the function works on the name alone and needs no home.
TEST(LinuxSharedFoldersTest, TheDesktopsOwnFoldersNeverMatchAName) {
  for (const char* name : {"applications", "icons", "autostart", "fonts", "trash", "systemd"})
    EXPECT_TRUE(isSharedFolderName(name)) << name;
  // "Icons" is here because the lookup does not fold case: only the small-letter "icons" counts as
  // shared.
  for (const char* name : {"obsidian", "code", "Icons"}) EXPECT_FALSE(isSharedFolderName(name)) << name;
}

}  // namespace
}  // namespace bm
