/*
 * Plants Linux apps of several packaging kinds in a fixture world, reads them back as InstalledApp
 * values, and checks the rows and paths that appsLists makes of them. The fixture tests share one
 * path: plant apps and data, call installed(), give the list to an UninstallService, scan one
 * app's leftovers, then turn app and scan into detail items. Planting has to come first, since
 * installed() returns a list by value that later files cannot change. The last test needs no
 * fixture and sorts hand-made apps.
 */
#include <gtest/gtest.h>

#include "apps/AppScanner.h"
#include "apps/AppsTestSupport.h"
#include "apps/UninstallService.h"
#include "apps/qt/AppsLists.h"
#include "support/LinuxAppHome.h"

namespace bm {
namespace {

// GoogleTest builds a new one for every test, so nothing planted by one test is seen by the next.
struct LinuxAppsDetailTest : ::testing::Test {
  test::LinuxAppsWorld world;
  // These references name parts of `world`, which must stay declared above them: members are
  // initialised in declaration order.
  test::AppHome& fixture = world.fixture;
  test::LinuxAppHome& linux = world.linux;

  AppsEnvironment environment() { return world.linuxEnvironment(); }
  std::vector<InstalledApp> installed() { return world.installed(); }
  // Looks up by identifiers such as "snap.spotify" or "appimage.obsidian", not by the shown name,
  // and returns a copy that stays valid without the list.
  static InstalledApp app(const std::vector<InstalledApp>& apps, const std::string& identifier) {
    return test::LinuxAppsWorld::app(apps, identifier);
  }
};

// The first detail item stands for the app itself. Where a software centre has to remove the app,
// that item cannot be selected and its meaning says who removes it.
TEST_F(LinuxAppsDetailTest, TheDetailSaysWhoRemovesWhatBrindlemoorLeaves) {
  linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addFlatpak({.id = "org.example.Maps", .name = "Maps", .system = true});
  linux.addPackage({.entry = "org.example.Viewer.desktop", .name = "Viewer", .exec = "viewer", .package = "viewer"});
  linux.addSnap({.name = "spotify", .title = "Spotify"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage"});
  // Data for a user's Flatpak and for a package: rows after the first are expected to be
  // selectable for the former and not for the latter.
  fixture.tree().file("home/.var/app/org.example.Notes/data/x", "data");
  fixture.tree().file("home/.config/viewer/x", "data");
  const std::vector<InstalledApp> apps = installed();
  UninstallService service(environment());
  service.setInstalledApps(apps);
  struct Case {
    const char* identifier;
    // Empty means the app itself can be moved from here, so its row must be selectable. A text
    // means it cannot, and has to match the row's meaning word for word.
    std::optional<std::string> text;
  };
  // The two Flatpaks differ only in `system`, and only the user's own one is told that its data
  // can go to the Trash. The AppImage's identifier drops version and capitals:
  // Obsidian-1.6.7.AppImage is "appimage.obsidian".
  const Case cases[] = {
      {"org.example.Notes",
       "Installed with Flatpak. Remove the app with your software centre; its data can go to the Trash here."},
      {"org.example.Maps", "Installed for all users with Flatpak. Remove it with your software centre."},
      {"org.example.Viewer",
       "Installed by your system\u2019s package manager (package viewer). Remove it with your software centre or "
       "package manager."},
      {"snap.spotify",
       "Installed as a snap. Remove it with your software centre or with \u201csnap remove spotify\u201d."},
      {"appimage.obsidian", std::nullopt},
  };
  for (const Case& c : cases) {
    const InstalledApp each = app(apps, c.identifier);
    const LeftoverScanResult scan = service.scanLeftovers(each, {}, {});
    const std::vector<AppsDetailItem> items =
        appsLists::installedDetailItems(each, scan, true, {fixture.home(), linux.systemRoot()});
    // front() on an empty vector is undefined, so the test has to stop here rather than go on.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().selectable, !c.text) << c.identifier;
    if (c.text) {
      EXPECT_EQ(items.front().meaning, *c.text);
    }
    // Starts at 1 because row 0, the app itself, follows the other rule checked above.
    for (size_t i = 1; i < items.size(); ++i)
      EXPECT_EQ(items[i].selectable, each.kind == AppKind::flatpakUser) << items[i].id;
  }
  // Nothing of a Flatpak moves as "the app itself", even when asked.
  const InstalledApp notes = app(apps, "org.example.Notes");
  // The `true` asks for the app itself to move, and the identity is the one just scanned, so a
  // stale identity cannot be what stops it.
  const UninstallService::RecycleOutcome outcome =
      service.uninstallApp(notes, true, {}, notes.fileIdentity, {}, std::nullopt);
  EXPECT_FALSE(outcome.appMoved);
  ASSERT_EQ(outcome.notes.size(), 1u);
  EXPECT_EQ(outcome.notes.front(),
            (UninstallService::Note{UninstallService::Note::Kind::viaSoftwareCentre, notes.appPath, "Notes", {}, {}}));
  // Looks at the disk too, so an outcome that merely claims nothing moved would not be enough.
  EXPECT_TRUE(test::pathExists(notes.appPath));
}

// An app of the system's folders shows the system path it is found at, also
// when a fixture's folder stands in for the system's root; the home folder's
// paths keep their "~".
TEST_F(LinuxAppsDetailTest, SystemPathsShowWithoutTheFixturesSystemRoot) {
  linux.addFlatpak({.id = "org.example.Maps", .name = "Maps", .system = true});
  linux.addPackage({.entry = "org.example.Viewer.desktop", .name = "Viewer", .exec = "viewer", .package = "viewer"});
  linux.addSnap({.name = "spotify", .title = "Spotify"});
  fixture.tree().file("home/.config/viewer/x", "data");
  const std::vector<InstalledApp> apps = installed();
  UninstallService service(environment());
  service.setInstalledApps(apps);
  // One pair of roots serves both the detail items and the moved lines below, so both shorten a
  // path in the same way.
  const appsLists::ShownPaths paths{fixture.home(), linux.systemRoot()};
  struct Case {
    const char* identifier;
    const char* shownPrefix;
  };
  const Case cases[] = {{"org.example.Maps", "/var/lib/flatpak/"},
                        {"org.example.Viewer", "/usr/share/applications/"},
                        {"snap.spotify", "/var/lib/snapd/desktop/applications/"}};
  for (const Case& c : cases) {
    const InstalledApp each = app(apps, c.identifier);
    // The substr() below cuts off the root's length blindly, so the path must really begin with
    // that root.
    ASSERT_TRUE(each.appPath.starts_with(linux.systemRoot() + "/")) << each.appPath;
    const std::vector<AppsDetailItem> items =
        appsLists::installedDetailItems(each, service.scanLeftovers(each, {}, {}), true, paths);
    ASSERT_FALSE(items.empty());
    // With a root "/r", "/r/usr/share/applications/a.desktop" loses its first 2 characters and
    // keeps the leading slash: "/usr/share/applications/a.desktop".
    EXPECT_EQ(items.front().displayPath, each.appPath.substr(linux.systemRoot().size())) << c.identifier;
    EXPECT_TRUE(items.front().displayPath.starts_with(c.shownPrefix)) << items.front().displayPath;
    for (const AppsDetailItem& item : items) EXPECT_FALSE(item.displayPath.starts_with(fixture.home())) << item.id;
  }
  // What a move reports names the same paths.
  std::map<std::string, std::string> shown;
  // Keyed by the name in the Trash, the last part of the second path ("/t/files/v" gives "v"), so
  // the order of the lines does not matter.
  for (const AppsMovedLine& line : appsLists::movedLines({{app(apps, "org.example.Viewer").appPath, "/t/files/v"},
                                                          {fixture.home() + "/.config/viewer", "/t/files/viewer"}},
                                                         {}, paths))
    shown[line.trashName] = line.displayPath;
  EXPECT_EQ(shown, (std::map<std::string, std::string>{{"v", "/usr/share/applications/org.example.Viewer.desktop"},
                                                       {"viewer", "~/.config/viewer"}}));
}

// An AppImage's detail ticks the app, its menu entry and that entry's icon;
// folders found by its name only when the user ticks them.
TEST_F(LinuxAppsDetailTest, AnAppImageTicksItselfAndItsMenuEntry) {
  // The stem names both files that go with the app: "appimagekit_0f3a-Obsidian" plus ".desktop"
  // for the menu entry and plus ".png" for the icon.
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                     .entryName = "Obsidian",
                     .entryStem = "appimagekit_0f3a-Obsidian",
                     .icon = "png"});
  fixture.tree().file("home/.config/obsidian/obsidian.json", "{}");
  const std::vector<InstalledApp> apps = installed();
  const InstalledApp obsidian = app(apps, "appimage.obsidian");
  UninstallService service(environment());
  service.setInstalledApps(apps);
  const std::vector<AppsDetailItem> items = appsLists::installedDetailItems(
      obsidian, service.scanLeftovers(obsidian, {}, {}), true, {fixture.home(), linux.systemRoot()});
  // The app, its menu entry, the icon and the settings folder. An ASSERT, because items[0] is read
  // next.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].meaning, "The app itself");
  EXPECT_EQ(items[0].displayPath, "~/Applications/Obsidian-1.6.7.AppImage");
  // Keyed by shown path, so only the app's own row has a fixed place; at() throws, and so fails
  // the test, when a row is missing.
  std::map<std::string, bool> ticked;
  for (const AppsDetailItem& item : items) ticked[item.displayPath] = item.defaultOn;
  EXPECT_TRUE(ticked.at("~/.local/share/applications/appimagekit_0f3a-Obsidian.desktop"));
  EXPECT_TRUE(ticked.at("~/.local/share/icons/hicolor/256x256/apps/appimagekit_0f3a-Obsidian.png"));
  EXPECT_FALSE(ticked.at("~/.config/obsidian"));
}

// The list goes by size alone: a snap or a package the software centre
// removes is listed among the others by what it takes, not after them.
TEST(LinuxAppsListTest, EveryKindOfAppIsListedBySizeAlone) {
  auto made = [](const char* name, AppKind kind, uint64_t bytes) {
    InstalledApp app;
    app.id = app.name = name;
    app.kind = kind;
    app.appSize = bytes;
    return app;
  };
  // Image, the one kind here that can be moved without a software centre, is also the smallest. A
  // sort that put the others after it would list it first, while 900, 800, 20, 10 puts it last.
  std::vector<InstalledApp> apps = {made("Package", AppKind::package, 800), made("Image", AppKind::appImage, 10),
                                    made("Flatpak", AppKind::flatpakSystem, 20), made("Snap", AppKind::snap, 900)};
  appsLists::sortInstalledApps(apps);
  std::vector<std::string> order;
  for (const InstalledApp& app : apps) order.push_back(app.name);
  EXPECT_EQ(order, (std::vector<std::string>{"Snap", "Package", "Flatpak", "Image"}));
}

}  // namespace
}  // namespace bm
