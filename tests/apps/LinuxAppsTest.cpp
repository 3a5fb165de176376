/*
 * Checks how installed programs are found on Linux, from raw folders to finished app records.
 * Helpers lay out flatpaks, AppImages, packages and snaps under a temporary home and system root;
 * listLinuxApps turns these into a listing, and AppScanner adds sizes, versions, icons and dates
 * of last use. Further tests cover the catalogue of identifiers, the parsing and language of
 * desktop entries, and the matching of running processes to apps. Folders, times and the recent
 * list must be in place before a scan, which reads them as they stand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "apps/AppScanner.h"
#include "apps/InstalledBundleCatalog.h"
#include "apps/LinuxApps.h"
#include "apps/LinuxPackages.h"
#include "base/LstatIdentityToken.h"
#include "platform/DesktopEntry.h"
#include "platform/ProcessRunner.h"
#include "support/FixturePaths.h"
#include "support/LinuxAppHome.h"

namespace bm {
namespace {

// The form is "appimage." in any letter case with something after it. The prefix alone does not
// count, nor does the word further along, as in snap.appimage. Whatever appImageIdentifier makes
// from a file name must pass the same check.
TEST(AppImageIdentifierTest, IsKnownByItsForm) {
  const std::optional<std::string> made = appImageIdentifier("Viewer_Pro-2.1.AppImage");
  ASSERT_TRUE(made);
  EXPECT_TRUE(isAppImageIdentifier(*made));
  for (const char* id : {"appimage.viewerpro", "AppImage.Obsidian"}) EXPECT_TRUE(isAppImageIdentifier(id)) << id;
  for (const char* id : {"appimage.", "appimage", "org.gone.Editor", "snap.appimage", ""})
    EXPECT_FALSE(isAppImageIdentifier(id)) << id;
}

// The LinuxAppHome is built from fixture, so fixture must be declared first.
struct LinuxAppsTest : ::testing::Test {
  test::AppHome fixture;
  test::LinuxAppHome linux{fixture};
  RecentlyUsedList recent;
  std::vector<MountEntry> mounts;

  // Points into the listing it was given, so that listing must outlive the result; null when no
  // app has the identifier.
  const LinuxApp* find(const LinuxAppListing& listing, const std::string& identifier) {
    for (const LinuxApp& app : listing.apps)
      if (app.identifier == identifier) return &app;
    return nullptr;
  }
  std::vector<InstalledApp> scan() {
    // The mounts and the recent list are supplied by lambdas that read the fixture's fields when
    // called, so a test has to fill those fields before it calls scan().
    AppScanner::Environment environment{test::pathsOf(fixture.home()), {}, [this] { return mounts; }, std::nullopt};
    environment.folders = linux.folders();
    environment.recentlyUsedList = [this] { return recent; };
    return AppScanner(environment).scan({});
  }
  // The result points into the vector, so keep what scan() returns in a variable; searching a
  // temporary would leave the pointer dangling.
  static const InstalledApp* find(const std::vector<InstalledApp>& apps, const std::string& identifier) {
    for (const InstalledApp& app : apps)
      if (app.appId == identifier) return &app;
    return nullptr;
  }
};

TEST_F(LinuxAppsTest, ListsEachKindFromItsInstallationFolders) {
  const std::string notes = linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addFlatpak({.id = "com.github.IsmaelMartinez.teams_for_linux", .name = "Teams for Linux", .system = true});
  // The menu entry's stem carries a prefix that the AppImage's file name lacks, yet the listing
  // has to pair the two.
  const std::string obsidian = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                                                  .entryName = "Obsidian",
                                                  .entryVersion = "1.6.7",
                                                  .entryStem = "appimagekit_0f3a-Obsidian",
                                                  .icon = "png",
                                                  .wmClass = "obsidian"});
  // Kept in a second folder of programs and given no menu entry, so its name has to come from the
  // file name.
  linux.addAppImage({.file = "LM-Studio-0.2.31-x86_64.AppImage", .root = fixture.home() + "/AppImages"});
  // Neither this link to an AppImage nor the text file after it is an app of its own. The count of
  // six below would catch either one being listed.
  fixture.tree().symlink(obsidian, "home/.local/bin/Link.AppImage");
  fixture.tree().file("home/.local/bin/notes.txt", "x");
  const std::string viewer = linux.addPackage(
      {.entry = "org.example.Viewer.desktop", .name = "Viewer", .exec = "viewer %F", .package = "viewer"});
  linux.addPackage(
      {.entry = "hidden.desktop", .name = "Hidden", .exec = "hidden", .package = "hidden", .noDisplay = true});
  fixture.tree().file("system/usr/share/applications/link.desktop.txt", "not an entry");
  const std::string spotify = linux.addSnap({.name = "spotify", .title = "Spotify"});

  const LinuxAppListing listing = listLinuxApps(linux.folders());
  EXPECT_TRUE(listing.warnings.empty());
  // Two flatpaks, two AppImages, one package and one snap. The noDisplay entry and the file ending
  // in .desktop.txt add nothing.
  ASSERT_EQ(listing.apps.size(), 6u);
  // Flatpak user, then system, then AppImages, packages and snaps.
  EXPECT_EQ(listing.apps[0].identifier, "org.example.Notes");
  EXPECT_EQ(listing.apps[0].kind, AppKind::flatpakUser);
  EXPECT_EQ(listing.apps[0].path, notes);
  // The app's folder, followed by where "current" points (x86_64/stable) and then where "active"
  // points (abc123).
  EXPECT_EQ(listing.apps[0].deploy, notes + "/x86_64/stable/abc123");
  EXPECT_EQ(listing.apps[0].name, "Notes");
  EXPECT_EQ(listing.apps[1].kind, AppKind::flatpakSystem);
  EXPECT_EQ(listing.apps[1].name, "Teams for Linux");

  const LinuxApp* image = find(listing, "appimage.obsidian");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->kind, AppKind::appImage);
  EXPECT_EQ(image->path, obsidian);
  EXPECT_EQ(image->entry, fixture.home() + "/.local/share/applications/appimagekit_0f3a-Obsidian.desktop");
  EXPECT_EQ(image->entryVersion, "1.6.7");
  EXPECT_EQ(image->wmClass, "obsidian");
  // LM-Studio-0.2.31-x86_64.AppImage loses its version and architecture; the dash becomes a space
  // in the name "LM Studio" and disappears from the identifier.
  const LinuxApp* studio = find(listing, "appimage.lmstudio");
  ASSERT_TRUE(studio);
  EXPECT_EQ(studio->name, "LM Studio");
  EXPECT_FALSE(studio->entry);

  const LinuxApp* package = find(listing, "org.example.Viewer");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->kind, AppKind::package);
  EXPECT_EQ(package->path, viewer);
  EXPECT_EQ(package->program, "viewer");
  EXPECT_FALSE(find(listing, "hidden"));

  const LinuxApp* snap = find(listing, "snap.spotify");
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->path, spotify);
  EXPECT_EQ(snap->snapName, "spotify");
  EXPECT_EQ(snap->program, "/snap/bin/spotify");  // past "env" and its settings
}

TEST_F(LinuxAppsTest, AFlatpakWhoseLinksHaveAnotherShapeIsListedWithoutFacts) {
  struct Case {
    const char* current;
    const char* active;
    bool deployed;
  };
  // "current" must be a relative link of exactly two plain parts and "active" a single plain name.
  // An absolute path, a "." or "..", or a part too few or too many yields no deploy folder.
  const Case cases[] = {
      {"x86_64/stable", "abc123", true},   {"/abs/x86_64/stable", "abc123", false}, {"../x/stable", "abc123", false},
      {"x86_64", "abc123", false},         {"x86_64/stable/abc", "abc123", false},  {"x86_64/stable", "ab/c", false},
      {"x86_64/stable", "../../x", false}, {"x86_64/./stable", "abc123", false},
  };
  int n = 0;
  // The folder x86_64/stable/abc123 is made for each case, so a link such as x86_64/./stable would
  // resolve on disk and is refused for its shape alone.
  for (const Case& c : cases) {
    const std::string id = "org.example.App" + std::to_string(n++);
    const std::string app = "home/.local/share/flatpak/app/" + id;
    fixture.tree().file(app + "/x86_64/stable/abc123/metadata", "[Application]\n");
    fixture.tree().symlink(c.active, app + "/x86_64/stable/active");
    fixture.tree().symlink(c.current, app + "/current");
    EXPECT_EQ(flatpakDeployFolder(fixture.tree().path(app)).has_value(), c.deployed) << c.current << " " << c.active;
  }
  // "current" as a folder, not a link.
  fixture.tree().dir("home/.local/share/flatpak/app/org.example.Plain/current");
  // No "current" at all: not installed.
  fixture.tree().dir("home/.local/share/flatpak/app/org.example.Partial/x86_64");

  const LinuxAppListing listing = listLinuxApps(linux.folders());
  // Eight cases and the plain folder make nine apps: an odd link costs an app its deploy folder,
  // not its place in the list. The notes come to eight, from seven odd cases and the plain folder.
  EXPECT_EQ(listing.apps.size(), std::size(cases) + 1);
  EXPECT_EQ(listing.notes.size(), std::size(cases));  // every odd shape, and the plain folder
  EXPECT_FALSE(find(listing, "org.example.Partial"));
  const LinuxApp* plain = find(listing, "org.example.Plain");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->deploy);
  EXPECT_EQ(plain->name, "Plain");  // made from the identifier
}

TEST_F(LinuxAppsTest, AnUnreadableInstallationLeavesAWarning) {
  fixture.tree().file("system/var/lib/flatpak/app", "a file, not a folder");
  fixture.tree().symlink("/usr/share/applications", "system/usr/local/share/applications");
  const LinuxAppListing listing = listLinuxApps(linux.folders());
  // Each bad folder gives its own warning and the listing carries on. Flatpaks are listed before
  // packages, which fixes the order checked here.
  ASSERT_EQ(listing.warnings.size(), 2u);
  EXPECT_NE(listing.warnings[0].find("is not a folder"), std::string::npos);
  EXPECT_NE(listing.warnings[1].find("is a link"), std::string::npos);
}

TEST_F(LinuxAppsTest, TheScannerReadsEachKindsFacts) {
  const std::string notes = linux.addFlatpak({.id = "org.example.Notes",
                                              .name = "Notes",
                                              .version = "2.4",
                                              .developer = "Example &amp; Co",
                                              .icon = "png",
                                              .bytes = 300000});
  const std::string image = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                                               .bytes = 200000,
                                               .entryName = "Obsidian",
                                               .entryStem = "appimagekit_0f3a-Obsidian",
                                               .icon = "png"});
  const std::string bare = linux.addAppImage({.file = "Tool-v2.1.0-x86_64.AppImage", .bytes = 9000});
  linux.addPackage({.entry = "org.example.Viewer.desktop",
                    .name = "Viewer",
                    .exec = "/usr/bin/viewer %F",
                    .package = "viewer",
                    .version = "3.1-2",
                    .installedKiB = 2048});
  fixture.tree().file("system/usr/share/icons/hicolor/48x48/apps/org.example.Viewer.png", "small");
  fixture.tree().file("system/usr/share/icons/hicolor/256x256/apps/org.example.Viewer.png", "large");
  fixture.tree().file("system/usr/share/icons/hicolor/scalable/apps/org.example.Viewer.svg", "<svg/>");
  linux.addSnap({.name = "spotify", .title = "Spotify", .version = "1.2.3", .bytes = 70000});
  fixture.tree().file("home/.var/app/org.example.Notes/config/notes.conf", "x");
  fixture.tree().setTimes("home/.var/app/org.example.Notes/config/notes.conf", 1.7e9, 1.7e9);
  // Set after the file inside was made, because creating a file moves its folder's modification
  // time to the present. The same order is kept for the cache folders below.
  fixture.tree().setTimes("home/.var/app/org.example.Notes/config", 1.6e9, 1.6e9);
  // A Sweep moved a cache entry out just now: the cache folder's own time
  // is no use of the app.
  fixture.tree().file("home/.var/app/org.example.Notes/cache/fontconfig/x", "y");
  fixture.tree().setTimes("home/.var/app/org.example.Notes/cache/fontconfig", 1.5e9, 1.5e9);
  fixture.tree().setTimes("home/.var/app/org.example.Notes/cache", 1.8e9, 1.8e9);

  recent.present = true;
  // The keys show different ways a command gets recorded: a quoted path with the field code
  // outside, the whole command inside quotes, a bare path, and a flatpak run with the app's
  // identifier. Each has to lead back to its own app.
  recent.applications["'" + image + "' %U"] = Date::fromSeconds(1.71e9);
  recent.applications["'viewer %u'"] = Date::fromSeconds(1.72e9);
  recent.applications["/snap/bin/spotify %U"] = Date::fromSeconds(1.73e9);
  recent.applications["flatpak run org.example.Notes %u"] = Date::fromSeconds(1.69e9);

  const std::vector<InstalledApp> apps = scan();
  // Notes, Obsidian, Tool, Viewer and Spotify.
  ASSERT_EQ(apps.size(), 5u);

  const InstalledApp* flatpak = find(apps, "org.example.Notes");
  ASSERT_TRUE(flatpak);
  EXPECT_EQ(flatpak->id, notes);
  EXPECT_EQ(flatpak->version, "2.4");
  // The value was written with the entity &amp; and has to come back as a plain ampersand.
  EXPECT_EQ(flatpak->developer, "Example & Co");
  EXPECT_EQ(flatpak->iconFile, notes +
                                   "/x86_64/stable/abc123/export/share/icons/hicolor/128x128/apps/"
                                   "org.example.Notes.png");
  EXPECT_EQ(flatpak->iconName, "org.example.Notes");  // the user's icon theme may draw it instead
  EXPECT_GE(flatpak->appSize, 300000u);
  // The candidates are notes.conf at 1.7e9, config at 1.6e9 and the fontconfig cache entry at
  // 1.5e9, against 1.69e9 in the recent list. Counting the cache folder itself would give 1.8e9.
  EXPECT_EQ(flatpak->lastUsedDate, Date::fromSeconds(1.7e9));  // its own folders, newer than the list
  EXPECT_TRUE(flatpak->spotlightIndexed);
  EXPECT_EQ(flatpak->fileIdentity, lstatIdentityToken(notes));

  const InstalledApp* obsidian = find(apps, "appimage.obsidian");
  ASSERT_TRUE(obsidian);
  EXPECT_EQ(obsidian->kind, AppKind::appImage);
  EXPECT_EQ(obsidian->version, "1.6.7");  // from the file name: the entry gives none
  EXPECT_GE(obsidian->appSize, 200000u);
  EXPECT_TRUE(obsidian->isUserOwned);
  EXPECT_EQ(obsidian->lastUsedDate, Date::fromSeconds(1.71e9));
  const std::string icon = fixture.home() + "/.local/share/icons/hicolor/256x256/apps/appimagekit_0f3a-Obsidian.png";
  EXPECT_EQ(obsidian->iconFile, icon);
  EXPECT_EQ(obsidian->iconName, "appimagekit_0f3a-Obsidian");
  EXPECT_EQ(obsidian->integrationIcon, icon);
  EXPECT_EQ(obsidian->integrationEntry,
            fixture.home() + "/.local/share/applications/appimagekit_0f3a-Obsidian.desktop");
  // Looks for membership only, so the list is free to hold further names.
  EXPECT_NE(std::find(obsidian->nameValues.begin(), obsidian->nameValues.end(), "Obsidian"),
            obsidian->nameValues.end());

  const InstalledApp* tool = find(apps, "appimage.tool");
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->name, "Tool");
  // Tool-v2.1.0-x86_64.AppImage has no menu entry to consult: the file name gives the version,
  // without its leading "v" and without the architecture.
  EXPECT_EQ(tool->version, "2.1.0");
  EXPECT_FALSE(tool->integrationEntry);
  EXPECT_EQ(tool->id, bare);

  const InstalledApp* package = find(apps, "org.example.Viewer");
  ASSERT_TRUE(package);
  EXPECT_EQ(package->packageName, "viewer");
  EXPECT_EQ(package->version, "3.1-2");
  // The package record counts in KiB: 2048 × 1024 = 2,097,152 bytes. That is well above the sizes
  // given to the others, which puts Viewer first in the order checked at the end.
  EXPECT_EQ(package->appSize, 2048u * 1024);
  EXPECT_TRUE(package->appSizeKnown);
  EXPECT_TRUE(package->addedDate);
  // Of the three icons made above, the 256-pixel PNG is taken over both the 48-pixel one and the
  // scalable SVG.
  EXPECT_EQ(package->iconFile, linux.systemRoot() + "/usr/share/icons/hicolor/256x256/apps/org.example.Viewer.png");
  EXPECT_EQ(package->iconName, "org.example.Viewer");
  EXPECT_EQ(package->lastUsedDate, Date::fromSeconds(1.72e9));  // "viewer" runs /usr/bin/viewer
  EXPECT_NE(std::find(package->nameValues.begin(), package->nameValues.end(), "viewer"), package->nameValues.end());

  const InstalledApp* snap = find(apps, "snap.spotify");
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->packageName, "spotify");
  EXPECT_EQ(snap->version, "1.2.3");
  EXPECT_GE(snap->appSize, 70000u);
  EXPECT_TRUE(snap->appSizeKnown && obsidian->appSizeKnown && flatpak->appSizeKnown);
  EXPECT_EQ(snap->iconFile, linux.systemRoot() + "/snap/spotify/123/meta/gui/icon.png");
  EXPECT_FALSE(snap->iconName);  // a path is no name to look up
  EXPECT_EQ(snap->lastUsedDate, Date::fromSeconds(1.73e9));

  // Largest first: the package's installed size.
  EXPECT_EQ(apps.front().appId, "org.example.Viewer");
}

// Vim's menu entry comes with vim-common; the app is the package that
// installed the program the entry runs (through the alternatives link),
// with that package's own size, not its dependencies'.
TEST_F(LinuxAppsTest, APackagedAppIsThePackageOfItsProgram) {
  linux.addPackage(
      {.entry = "vim.desktop", .name = "Vim", .exec = "vim %F", .package = "vim-common", .installedKiB = 245});
  linux.addPackageFiles("vim", {"/usr/bin/vim.basic"}, 4000);
  linux.addPackageFiles("vim-runtime", {"/usr/share/vim/vim91/filetype.vim"}, 36000);
  // The program is traced from the entry's "vim" to /usr/bin/vim, on to /etc/alternatives/vim and
  // then to /usr/bin/vim.basic, a file of the package vim. The file that the entry names directly
  // is a link made here, which belongs to no package.
  fixture.tree().symlink("/usr/bin/vim.basic", "system/etc/alternatives/vim");
  fixture.tree().symlink("/etc/alternatives/vim", "system/usr/bin/vim");
  // An entry whose program no package installed keeps its entry's package.
  linux.addPackage({.entry = "org.example.Viewer.desktop", .name = "Viewer", .exec = "viewer", .package = "viewer"});

  const std::vector<InstalledApp> apps = scan();
  const InstalledApp* vim = find(apps, "vim");
  ASSERT_TRUE(vim);
  EXPECT_EQ(vim->packageName, "vim");
  // 4000 × 1024 = 4,096,000 bytes; the 245 KiB of vim-common and the 36000 KiB of vim-runtime stay
  // out of it.
  EXPECT_EQ(vim->appSize, 4000u * 1024);
  const InstalledApp* viewer = find(apps, "org.example.Viewer");
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->packageName, "viewer");
}

// Removing the dpkg status file makes the scan turn to rpm, here a small script that logs its
// arguments and gives fixed answers.
TEST_F(LinuxAppsTest, RpmSystemsAskRpmOnThePrivatePath) {
  ::unlink((linux.systemRoot() + "/var/lib/dpkg/status").c_str());
  const std::string entry =
      linux.addPackage({.entry = "org.example.Draw.desktop", .name = "Draw", .exec = "draw", .package = ""});
  const std::string other =
      linux.addPackage({.entry = "loose.desktop", .name = "Loose", .exec = "loose", .package = ""});
  const std::string log = fixture.tree().path("rpm.log");
  // The script first logs its arguments, each followed by "|", one call to a line. It then answers
  // by the first and fourth argument, the fourth being the file or package asked about, since --qf
  // and its format come between. The Draw entry belongs to "draw"; other files fail with status 1,
  // as unowned ones do. A query for draw prints name, version with release, size and install time,
  // separated by tabs. Status 2 marks a call the test did not foresee.
  linux.addTool("rpm", "printf '%s|' \"$@\" >> " + log + "; echo >> " + log +
                           "\n"
                           "case \"$1 $4\" in\n"
                           "  \"-qf " +
                           entry +
                           "\") echo draw ;;\n"
                           "  \"-qf \"*) echo \"file $4 is not owned by any package\"; exit 1 ;;\n"
                           "  \"-q draw\") printf 'draw\\t5.2-1.fc40\\t4096000\\t1700000000\\n' ;;\n"
                           "  *) exit 2 ;;\n"
                           "esac\n");
  const std::vector<InstalledApp> apps = scan();
  const InstalledApp* draw = find(apps, "org.example.Draw");
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->packageName, "draw");
  EXPECT_EQ(draw->version, "5.2-1.fc40");
  // rpm gives the size in bytes, so it is taken as it is, unlike dpkg's KiB.
  EXPECT_EQ(draw->appSize, 4096000u);
  EXPECT_TRUE(draw->appSizeKnown);
  EXPECT_EQ(draw->addedDate, Date::fromSeconds(1700000000));
  const InstalledApp* loose = find(apps, "loose");
  ASSERT_TRUE(loose);
  // A failed ownership query leaves the app in the list, just without a package.
  EXPECT_FALSE(loose->packageName);
  // No package owns it: its size is not known, never 0 B.
  EXPECT_FALSE(loose->appSizeKnown);
  EXPECT_EQ(loose->appSize, 0u);
  // Every file went as one absolute argument; nothing through a shell.
  const std::string asked = test::readFile(log);
  // The "\\n" is a backslash and an n: rpm gets the format unexpanded and makes the line break
  // itself. The "|" straight after the path shows that the path ended there as a single argument.
  EXPECT_NE(asked.find("-qf|--qf|%{NAME}\\n|" + entry + "|"), std::string::npos) << asked;
  EXPECT_NE(asked.find("-qf|--qf|%{NAME}\\n|" + other + "|"), std::string::npos) << asked;
}

TEST_F(LinuxAppsTest, TheCatalogueIndexesEveryLinuxIdentifier) {
  linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage"});
  // The app listing leaves out a noDisplay entry, but the catalogue must know it, since it records
  // what is installed and not what is shown.
  linux.addPackage({.entry = "hidden.desktop", .name = "Hidden", .exec = "x", .package = "", .noDisplay = true});
  linux.addSnap({.name = "spotify", .title = "Spotify"});
  // The entry is empty, so its identifier can come from nothing but the file name.
  fixture.tree().file("system/var/lib/flatpak/exports/share/applications/io.github.Other.desktop", "");
  const InstalledBundleCatalog catalog = scanInstalledApps(linux.folders());
  // Identifiers are kept in lower case, so org.example.Notes is looked up as org.example.notes.
  // The snap is found both by its own identifier and by the stem of its menu entry,
  // spotify_spotify.
  for (const char* id :
       {"org.example.notes", "appimage.obsidian", "hidden", "spotify_spotify", "snap.spotify", "io.github.other"})
    EXPECT_TRUE(catalog.identifiers.count(id)) << id;
  // A vendor prefix is the first two parts of an identifier: io.github.Other gives io.github.
  EXPECT_TRUE(catalog.vendorPrefixes.count("org.example"));
  EXPECT_TRUE(catalog.vendorPrefixes.count("io.github"));
  EXPECT_TRUE(catalog.names.count("obsidian"));
  EXPECT_TRUE(catalog.warnings.empty());
}

TEST(DesktopEntryTest, ReadsTheEntryAndItsProgram) {
  struct Case {
    const char* exec;
    const char* program;
  };
  // The program is the first word once quoting is undone, so a quoted path keeps its spaces and an
  // escaped quote becomes a plain one. A leading env is passed over together with its NAME=value
  // settings. A blank Exec has no program, written here as null.
  const Case cases[] = {
      {"gedit %U", "gedit"},
      {"\"/opt/My App/run\" --flag %f", "/opt/My App/run"},
      {"env GDK_BACKEND=x11 FOO=1 /snap/bin/code --new-window", "/snap/bin/code"},
      {"\"/path/with \\\"quote\\\"\"", "/path/with \"quote\""},
      {"   ", nullptr},
  };
  // Quotes around the whole command are dropped before it is split, giving "firefox" and "%u".
  // Quotes around the first word alone hold it together, so the path with a space in the next
  // check stays one word.
  EXPECT_EQ(recordedCommandWords("'firefox %u'"), (std::vector<std::string>{"firefox", "%u"}));
  EXPECT_EQ(recordedCommandWords("'/opt/My App/x.AppImage' %U"),
            (std::vector<std::string>{"/opt/My App/x.AppImage", "%U"}));
  EXPECT_EQ(recordedCommandWords("\"gedit\" %u"), (std::vector<std::string>{"gedit", "%u"}));
  for (const Case& c : cases) {
    std::optional<DesktopEntry> entry =
        parseDesktopEntry(std::string("# c\n[Desktop Entry]\nType=Application\nName=A\nExec=") + c.exec + "\n");
    ASSERT_TRUE(entry) << c.exec;
    EXPECT_EQ(entry->program(), c.program ? std::optional<std::string>(c.program) : std::nullopt) << c.exec;
  }
  // The escape \s stands for a space, so the name reads "Text Editor". Name=New belongs to the
  // action's group and must not replace the name of the entry itself.
  std::optional<DesktopEntry> entry = parseDesktopEntry(
      "[Desktop Entry]\nName=Text\\sEditor\nName[fr]=Editeur\nNoDisplay=true\nIcon=x\n[Desktop Action "
      "new]\nName=New\n");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, "Text Editor");
  EXPECT_TRUE(entry->noDisplay);
  // Without a [Desktop Entry] group there is no entry at all, whether keys stand alone or under
  // another group.
  EXPECT_FALSE(parseDesktopEntry("Name=No group\n"));
  EXPECT_FALSE(parseDesktopEntry("[Other]\nName=x\n"));
}

// The name is shown in the user's language by the desktop entry rules:
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang, then Name; the
// name as written stays for matching folders.
TEST(DesktopEntryTest, NamesTheAppInTheReadersLanguage) {
  const std::string text =
      "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nName[sr@latin]=Datoteke\n"
      "Name[sr]=\u0414\u0430\u0442\u043e\u0442\u0435\u043a\u0435\nName[pt_BR]=Arquivos\nName[pt]=Ficheiros\n"
      "Name[en_GB@euro]=Files (GB, euro)\n";
  struct Case {
    const char* locale;
    const char* shown;
  };
  // The encoding plays no part in the choice. pt_PT finds no key of its own and falls back to
  // Name[pt], while sr_RS.UTF-8@latin passes sr_RS@latin and sr_RS, then finds sr@latin ahead of
  // sr. en_GB without the modifier may not take the en_GB@euro name, so it gets the plain one, as
  // do French, "C" and an empty locale.
  const Case cases[] = {
      {"de_DE.UTF-8", "Dateien"},
      {"de", "Dateien"},
      {"pt_BR.UTF-8", "Arquivos"},
      {"pt_PT.UTF-8", "Ficheiros"},
      {"sr_RS.UTF-8@latin", "Datoteke"},
      {"sr_RS", "\u0414\u0430\u0442\u043e\u0442\u0435\u043a\u0435"},
      {"en_GB.ISO-8859-15@euro", "Files (GB, euro)"},
      {"en_GB.UTF-8", "Files"},
      {"fr_FR.UTF-8", "Files"},
      {"C", "Files"},
      {"", "Files"},
  };
  for (const Case& c : cases) {
    std::optional<DesktopEntry> entry = parseDesktopEntry(text, c.locale);
    ASSERT_TRUE(entry) << c.locale;
    EXPECT_EQ(entry->localisedName, c.shown) << c.locale;
    EXPECT_EQ(entry->name, "Files") << c.locale;
  }
  // From the most exact to the most general, with the encoding removed; the first suffix that has
  // a key wins.
  EXPECT_EQ(localeKeySuffixes("sr_RS.UTF-8@latin"),
            (std::vector<std::string>{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}));
}

// $LC_ALL wins over $LC_MESSAGES, which wins over $LANG; "C" reads no
// localised key.
TEST(DesktopEntryTest, TheLanguageComesFromTheEnvironmentInItsOrder) {
  // The environment belongs to the whole test process, so the old values are kept for the end. An
  // unset variable is stored as nullopt, which keeps it apart from one set to an empty string.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  ::setenv("LANG", "de_DE.UTF-8", 1);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  // EXPECT and not ASSERT here and below: a fatal failure would return at once and leave the
  // changed variables behind for later tests.
  EXPECT_EQ(messagesLocale(), "de_DE.UTF-8");
  ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ(messagesLocale(), "fr_FR.UTF-8");
  ::setenv("LC_ALL", "C", 1);
  // LC_ALL wins although both other variables name a language by now, and "C" comes back as an
  // empty locale.
  EXPECT_EQ(messagesLocale(), "");
  for (const auto& [name, value] : saved) value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

TEST(RunningAppsTest, TellsAppsByProgramAndControlGroup) {
  test::TempTree proc;
  // The folder tree mimics /proc, with one numbered folder for each process. The link's target
  // need not exist, because it is the path written in the link that is compared.
  proc.symlink("/home/u/Applications/Obsidian-1.6.7.AppImage", "100/exe");
  proc.file("100/cgroup", "0::/user.slice/app.slice/app-obsidian.scope\n");
  proc.file("200/cgroup", "0::/user.slice/user@1000.service/app.slice/app-flatpak-org.example.Notes-4242.scope\n");
  proc.file("300/cgroup", "0::/user.slice/user@1000.service/app.slice/snap.spotify.spotify-1.scope\n");
  // Its name is not a number, so it is no process, and three remain. Processes 200 and 300 count
  // even though they have no exe link.
  proc.file("self", "not a process");
  const std::vector<RunningProcess> processes = runningProcesses(proc.root());
  EXPECT_EQ(processes.size(), 3u);
  // The folders tell what kind of app a path belongs to, and so whether it is matched by program
  // path or by control group.
  AppFolders folders;
  folders.flatpakUser = "/home/u/.local/share/flatpak";
  folders.snapEntries = "/var/lib/snapd/desktop/applications";
  folders.systemEntries = {"/usr/share/applications"};
  EXPECT_TRUE(installedAppRuns(folders, "/home/u/Applications/Obsidian-1.6.7.AppImage", processes));
  EXPECT_FALSE(installedAppRuns(folders, "/home/u/Applications/Other.AppImage", processes));
  EXPECT_TRUE(installedAppRuns(folders, "/home/u/.local/share/flatpak/app/org.example.Notes", processes));
  // org.example.Note is the beginning of the running org.example.Notes; the identifier in the
  // scope's name has to match as a whole.
  EXPECT_FALSE(installedAppRuns(folders, "/home/u/.local/share/flatpak/app/org.example.Note", processes));
  EXPECT_TRUE(installedAppRuns(folders, "/var/lib/snapd/desktop/applications/spotify_spotify.desktop", processes));
  // Process 100 sits in app-obsidian.scope, but a scope of that name does not make the packaged
  // obsidian entry count as running.
  EXPECT_FALSE(installedAppRuns(folders, "/usr/share/applications/obsidian.desktop", processes));
}

}  // namespace
}  // namespace bm
