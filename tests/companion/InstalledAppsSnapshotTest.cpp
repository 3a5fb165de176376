/*
 * Checks how a listing of installed apps becomes a map from lower-cased identifier to name and
 * path, and how two such maps are compared to find apps that have gone. The first test builds a
 * catalog by hand, the second compares small maps and asks a Trash listing about a path, and the
 * last captures a fixture Linux home from disk. The rootsReadable flag runs through it: an
 * incomplete or failed listing turns it false, so that an unread folder is not mistaken for
 * removed apps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "companion/InstalledAppsSnapshot.h"
#include "support/AppHome.h"
#include "support/LinuxAppHome.h"

namespace bm {
namespace {

InstalledBundle app(std::string path, std::string stem, std::optional<std::string> id,
                    std::optional<std::string> name = std::nullopt) {
  InstalledBundle b;
  b.path = std::move(path);
  b.stem = std::move(stem);
  b.appId = std::move(id);
  b.displayName = std::move(name);
  return b;
}

TEST(InstalledAppsSnapshot, KeysByLowerCasedIdentifierLaterWins) {
  InstalledBundleCatalog catalog;
  // The first two identifiers differ only in case and fold to one key, so the later path wins. The
  // third bundle has no identifier and gives no app, which leaves a size of 1.
  catalog.bundles = {app("/var/lib/flatpak/app/Com.Example.Foo", "Foo", "Com.Example.Foo", "Foo Pro"),
                     app("/home/ana/.local/share/flatpak/app/com.example.foo", "Foo", "com.example.foo", ""),
                     app("/usr/share/applications/noid.desktop", "NoId", std::nullopt)};
  auto snapshot = InstalledAppsSnapshot::fromCatalog(catalog);
  ASSERT_EQ(snapshot.apps.size(), 1u);
  // An empty display name falls back to the app's name.
  EXPECT_EQ(
      snapshot.apps.at("com.example.foo"),
      (InstalledAppsSnapshot::App{"com.example.foo", "Foo", "/home/ana/.local/share/flatpak/app/com.example.foo"}));
  EXPECT_TRUE(snapshot.rootsReadable);
  catalog.linuxListingComplete = false;
  EXPECT_FALSE(InstalledAppsSnapshot::fromCatalog(catalog).rootsReadable);
}

TEST(InstalledAppsSnapshot, MissingAppsAndTheTrash) {
  std::map<std::string, InstalledAppsSnapshot::App> known = {{"a", {"A", "A", "/home/ana/Applications/A.AppImage"}},
                                                             {"b", {"B", "B", "/home/ana/Applications/B.AppImage"}}};
  InstalledAppsSnapshot now;
  now.apps["b"] = known["b"];
  // Only "a" is in the known map and absent from the current one, so it alone is reported, with
  // the name and path recorded while it was installed.
  EXPECT_EQ(missingApps(known, now), std::vector<InstalledAppsSnapshot::App>{known["a"]});

  TrashListing item;
  item.originalPath = "/home/ana/Applications/A.AppImage";
  EXPECT_TRUE(trashHoldsApp("/home/ana/Applications/A.AppImage", {item}));
  // The original path has to match as a whole: a path below the trashed item is not held by it.
  EXPECT_FALSE(trashHoldsApp("/home/ana/Applications/A.AppImage/inner", {item}));
  EXPECT_FALSE(trashHoldsApp("/home/ana/Applications/B.AppImage", {item}));
}

TEST(InstalledAppsSnapshot, SeesLinuxAppsAndWatchesTheirFolders) {
  test::AppHome home;
  test::LinuxAppHome linux(home);
  const std::string notes = linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  const std::string image = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage"});
  // A bundle another system left is no app here.
  home.tree().file("Applications/Foo.app/Contents/Info.plist", "<plist/>");
  const AppFolders folders = linux.folders();
  auto snapshot = InstalledAppsSnapshot::capture(folders);
  EXPECT_TRUE(snapshot.rootsReadable);
  ASSERT_EQ(snapshot.apps.size(), 2u);
  // The key is lower-cased, while the stored identifier keeps its capitals.
  EXPECT_EQ(snapshot.apps.at("org.example.notes"), (InstalledAppsSnapshot::App{"org.example.Notes", "Notes", notes}));
  // No identifier was given for the AppImage, so its key comes from the file name without the
  // version: Obsidian-1.6.7.AppImage becomes appimage.obsidian.
  EXPECT_EQ(snapshot.apps.at("appimage.obsidian").path, image);

  // An AppImage moved to the Trash is a departure.
  InstalledAppsSnapshot later = snapshot;
  later.apps.erase("appimage.obsidian");
  EXPECT_EQ(missingApps(snapshot.apps, later),
            std::vector<InstalledAppsSnapshot::App>{snapshot.apps.at("appimage.obsidian")});

  const std::vector<std::string> roots = InstalledAppsSnapshot::roots(folders);
  for (const std::string& watched :
       {folders.flatpakUser + "/app", folders.flatpakUser + "/exports/share/applications",
        folders.flatpakSystem + "/app", folders.flatpakSystem + "/exports/share/applications",
        home.home() + "/Applications", folders.userEntries(), folders.systemEntries.front(), folders.snapEntries})
    EXPECT_NE(std::find(roots.begin(), roots.end(), watched), roots.end()) << watched;

  // An installation that cannot be read: nothing may count as gone.
  home.tree().file("system/var/lib/flatpak/app", "not a folder");
  // A plain file now stands where the system installation's app folder should be. One unreadable
  // root is enough to make the whole snapshot unfit for declaring apps gone.
  EXPECT_FALSE(InstalledAppsSnapshot::capture(folders).rootsReadable);
}

}  // namespace
}  // namespace bm
