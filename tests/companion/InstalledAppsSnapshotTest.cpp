#include <gtest/gtest.h>
#include <sys/stat.h>

#include "companion/InstalledAppsSnapshot.h"
#include "support/AppHome.h"
#include "support/LinuxAppHome.h"

namespace bm {
namespace {

using RootStatus = InstalledBundleCatalog::RootStatus;

InstalledBundle bundle(std::string path, std::string stem, std::optional<std::string> id,
                       std::optional<std::string> name = std::nullopt,
                       InstalledBundle::Kind kind = InstalledBundle::Kind::bundle) {
  InstalledBundle b;
  b.path = std::move(path);
  b.stem = std::move(stem);
  b.bundleIdentifier = std::move(id);
  b.displayName = std::move(name);
  b.kind = kind;
  return b;
}

TEST(InstalledAppsSnapshot, KeysByLowerCasedIdentifierLaterWins) {
  InstalledBundleCatalog catalog;
  catalog.bundles = {
      bundle("/Applications/Foo.app", "Foo", "Com.Example.Foo", "Foo Pro"),
      bundle("/home/ana/Applications/Foo.app", "Foo", "com.example.foo", ""),
      bundle("/Applications/NoId.app", "NoId", std::nullopt),
      bundle("/Applications/Link.app", "Link", "com.example.link", std::nullopt, InstalledBundle::Kind::link)};
  catalog.rootStatus = {RootStatus::readable, RootStatus::missing};
  auto snapshot = InstalledAppsSnapshot::fromCatalog(catalog);
  ASSERT_EQ(snapshot.apps.size(), 1u);
  // An empty display name falls back to the file name.
  EXPECT_EQ(snapshot.apps.at("com.example.foo"),
            (InstalledAppsSnapshot::App{"com.example.foo", "Foo", "/home/ana/Applications/Foo.app"}));
  EXPECT_TRUE(snapshot.rootsReadable);
  catalog.rootStatus = {RootStatus::unreadable, RootStatus::readable};
  EXPECT_FALSE(InstalledAppsSnapshot::fromCatalog(catalog).rootsReadable);
}

TEST(InstalledAppsSnapshot, CapturesTheFixtureFolders) {
  test::AppHome home;
  home.addBundle(home.applications(), "Foo.app", {.identifier = "org.example.Foo", .displayName = "Foo"});
  home.addBundle(home.homeApplications(), "Bar.app", {.identifier = "org.example.bar"});
  home.addAppLink(home.applications(), "Alias.app", home.homeApplications() + "/Bar.app");
  auto snapshot = InstalledAppsSnapshot::capture(home.folders());
  EXPECT_TRUE(snapshot.rootsReadable);
  ASSERT_EQ(snapshot.apps.size(), 2u);
  EXPECT_EQ(snapshot.apps.at("org.example.foo").path, home.applications() + "/Foo.app");
  EXPECT_EQ(snapshot.apps.at("org.example.bar").name, "Bar");

  // A missing home application folder is no fault; an unreadable one is.
  AppFolders folders = home.folders();
  folders.home = home.home() + "/nowhere";
  EXPECT_TRUE(InstalledAppsSnapshot::capture(folders).rootsReadable);
  if (::geteuid() != 0) {
    ::chmod(home.homeApplications().c_str(), 0);
    EXPECT_FALSE(InstalledAppsSnapshot::capture(home.folders()).rootsReadable);
    ::chmod(home.homeApplications().c_str(), 0755);
  }
}

TEST(InstalledAppsSnapshot, MissingAppsAndTheTrash) {
  std::map<std::string, InstalledAppsSnapshot::App> known = {{"a", {"A", "A", "/Applications/A.app"}},
                                                             {"b", {"B", "B", "/Applications/B.app"}}};
  InstalledAppsSnapshot now;
  now.apps["b"] = known["b"];
  EXPECT_EQ(missingApps(known, now), std::vector<InstalledAppsSnapshot::App>{known["a"]});

  TrashListing item;
  item.originalPath = "/Applications/A.app";
  EXPECT_TRUE(trashHoldsApp("/Applications/A.app", {item}));
  EXPECT_FALSE(trashHoldsApp("/Applications/A.app/Contents", {item}));
  EXPECT_FALSE(trashHoldsApp("/Applications/B.app", {item}));
}

TEST(InstalledAppsSnapshot, SeesLinuxAppsAndWatchesTheirFolders) {
  test::AppHome home;
  test::LinuxAppHome linux(home);
  const std::string notes = linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  const std::string image = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage"});
  home.addBundle(home.applications(), "Foo.app", {.identifier = "org.example.Foo", .displayName = "Foo"});
  const AppFolders folders = linux.folders();
  auto snapshot = InstalledAppsSnapshot::capture(folders);
  EXPECT_TRUE(snapshot.rootsReadable);
  ASSERT_EQ(snapshot.apps.size(), 3u);
  EXPECT_EQ(snapshot.apps.at("org.example.notes"), (InstalledAppsSnapshot::App{"org.example.Notes", "Notes", notes}));
  EXPECT_EQ(snapshot.apps.at("appimage.obsidian").path, image);

  // An AppImage moved to the Trash is a departure like a bundle's.
  InstalledAppsSnapshot later = snapshot;
  later.apps.erase("appimage.obsidian");
  EXPECT_EQ(missingApps(snapshot.apps, later),
            std::vector<InstalledAppsSnapshot::App>{snapshot.apps.at("appimage.obsidian")});

  const std::vector<std::string> roots = InstalledAppsSnapshot::roots(folders);
  for (const std::string& watched :
       {folders.flatpakUser + "/app", folders.flatpakUser + "/exports/share/applications",
        folders.flatpakSystem + "/app", folders.flatpakSystem + "/exports/share/applications",
        home.home() + "/Applications", folders.userEntries(), folders.systemEntries.front(), folders.snapEntries,
        home.applications()})
    EXPECT_NE(std::find(roots.begin(), roots.end(), watched), roots.end()) << watched;

  // An installation that cannot be read: nothing may count as gone.
  home.tree().file("system/var/lib/flatpak/app", "not a folder");
  EXPECT_FALSE(InstalledAppsSnapshot::capture(folders).rootsReadable);
}

}  // namespace
}  // namespace bm
