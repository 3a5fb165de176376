#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "apps/AppsTestSupport.h"
#include "apps/InstallerService.h"
#include "base/CleanerError.h"
#include "platform/FileStatus.h"

namespace bm {
namespace {

// Installers of installed Linux apps at the top of Downloads, told by the
// package tools (fakes on a private PATH) and the installation folders.
struct LinuxInstallersTest : ::testing::Test {
  test::LinuxAppsWorld world;
  test::AppHome& fixture = world.fixture;
  test::LinuxAppHome& linux = world.linux;
  InstallerService service{world.linuxEnvironment()};
  std::string log = fixture.tree().path("tools.log");

  void SetUp() override {
    // dpkg-deb -f FILE Package Version, answered by the file's name.
    linux.addTool("dpkg-deb", "printf 'dpkg-deb|%s' \"$*\" >> " + log + "; echo >> " + log +
                                  "\n"
                                  "case \"$2\" in\n"
                                  "  */notes_1.2_amd64.deb) printf 'Package: notes\\nVersion: 1.2-1\\n' ;;\n"
                                  "  */other_2.0_amd64.deb) printf 'Package: other\\nVersion: 2.0\\n' ;;\n"
                                  "  */viewer_9.0_amd64.deb) printf 'Package: viewer\\nVersion: 9.0\\n' ;;\n"
                                  "  *) echo 'not a Debian archive' >&2; exit 2 ;;\n"
                                  "esac\n");
    linux.addTool("dpkg-query",
                  "case \"$3\" in\n"
                  "  notes) printf 'install ok installed 1.2-1' ;;\n"
                  "  viewer) printf 'install ok installed 3.1-2' ;;\n"
                  "  *) echo \"dpkg-query: no packages found matching $3\" >&2; exit 1 ;;\n"
                  "esac\n");
    linux.addTool("dpkg",
                  "case \"$2 $4\" in\n"
                  "  '1.2-1 1.2-1') exit 0 ;;\n"
                  "  *) exit 1 ;;\n"
                  "esac\n");
  }
  std::string download(const std::string& name, size_t bytes = 8192) {
    const std::string path = fixture.addInstaller(name, bytes);
    fixture.age(path, Date::now().secondsSince1970 - 2 * 86400);
    return path;
  }
  std::optional<InstallerRefusal> reasonFor(const InstallerPlan& plan, const std::string& fileName) {
    for (const InstallerRefusedEntry& refused : plan.refused)
      if (refused.fileName == fileName) return refused.reason;
    return std::nullopt;
  }
};

TEST_F(LinuxInstallersTest, AnInstallerOfAnInstalledAppIsOfferedEachKindByItsOwnFacts) {
  // Downloaded first, installed afterwards.
  download("notes_1.2_amd64.deb");
  download("other_2.0_amd64.deb");
  download("viewer_9.0_amd64.deb");
  download("broken.deb");
  fixture.tree().file("home/Downloads/notes.flatpakref",
                      "[Flatpak Ref]\nName=org.example.Notes\nBranch=stable\nUrl=https://example.org/repo\n");
  fixture.age(fixture.downloads() + "/notes.flatpakref", Date::now().secondsSince1970 - 2 * 86400);
  fixture.tree().file("home/Downloads/gone.flatpakref", "[Flatpak Ref]\nName=org.example.Gone\n");
  fixture.tree().file("home/Downloads/garbled.flatpakref", "no key file at all");
  download("Notes.flatpak");
  download("Obsidian-1.6.7.AppImage", 90000);
  download("Lone-2.0.AppImage", 5000);
  download("spotify_123.snap");
  download("Tool.dmg");
  fixture.tree().symlink(fixture.downloads() + "/Obsidian-1.6.7.AppImage", "home/Downloads/Fake.AppImage");

  linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage", .bytes = 90000});
  linux.addPackage({.entry = "notes.desktop", .name = "Notes", .exec = "notes", .package = "notes"});
  linux.addPackage({.entry = "viewer.desktop", .name = "Viewer", .exec = "viewer", .package = "viewer"});
  linux.addSnap({.name = "spotify", .title = "Spotify"});

  const InstallerPlan plan = service.plan();
  std::vector<std::string> offered;
  for (const InstallerPlanItem& item : plan.items) offered.push_back(item.fileName);
  EXPECT_EQ(offered, (std::vector<std::string>{"Notes.flatpak", "Obsidian-1.6.7.AppImage", "notes.flatpakref",
                                               "notes_1.2_amd64.deb", "spotify_123.snap"}));
  EXPECT_EQ(reasonFor(plan, "other_2.0_amd64.deb"), InstallerRefusal::noMatchingApp);
  EXPECT_EQ(reasonFor(plan, "viewer_9.0_amd64.deb"), InstallerRefusal::appNotNewerThanInstaller);
  EXPECT_EQ(reasonFor(plan, "broken.deb"), InstallerRefusal::appIdentifierUnreadable);
  EXPECT_EQ(reasonFor(plan, "gone.flatpakref"), InstallerRefusal::noMatchingApp);
  EXPECT_EQ(reasonFor(plan, "garbled.flatpakref"), InstallerRefusal::appIdentifierUnreadable);
  EXPECT_EQ(reasonFor(plan, "Lone-2.0.AppImage"), InstallerRefusal::noMatchingApp);  // the app itself: it stays
  EXPECT_EQ(reasonFor(plan, "Fake.AppImage"), InstallerRefusal::symbolicLink);
  EXPECT_EQ(reasonFor(plan, "Tool.dmg"), std::nullopt);  // no installer on this system

  for (const InstallerPlanItem& item : plan.items) {
    if (item.fileName == "notes_1.2_amd64.deb") {
      EXPECT_EQ(item.matchedApp.appId, "notes");
      EXPECT_EQ(item.matchedApp.path, linux.systemRoot() + "/var/lib/dpkg/info/notes.list");
    }
    if (item.fileName == "notes.flatpakref") {
      EXPECT_EQ(item.matchedApp.appId, "org.example.Notes");
    }
    if (item.fileName == "Notes.flatpak") {
      EXPECT_EQ(item.matchedApp.name, "Notes");
    }
    if (item.fileName == "Obsidian-1.6.7.AppImage") {
      EXPECT_EQ(item.matchedApp.path, fixture.home() + "/Applications/Obsidian-1.6.7.AppImage");
    }
    if (item.fileName == "spotify_123.snap") {
      EXPECT_EQ(item.matchedApp.appId, "snap.spotify");
    }
  }
  // The package file went to dpkg-deb as one absolute argument.
  EXPECT_NE(test::readFile(log).find("dpkg-deb|-f " + fixture.downloads() + "/notes_1.2_amd64.deb Package Version"),
            std::string::npos);
}

// Asked about single paths (the copies another review lists), the lane
// judges as its plan does: only a used installer right in Downloads is one;
// the installed AppImage a menu entry starts is the app, never an installer.
TEST_F(LinuxInstallersTest, ThePathsAskedAboutAreJudgedAsThePlanJudgesThem) {
  const std::string obsidian = download("Obsidian-1.6.7.AppImage", 90000);
  const std::string lone = download("Lone-2.0.AppImage", 5000);
  const std::string notes = download("notes_1.2_amd64.deb");
  const std::string other = download("other_2.0_amd64.deb");
  fixture.tree().symlink(obsidian, "home/Downloads/Fake.AppImage");
  const std::string nested = fixture.tree().sizedFile("home/Downloads/old/Obsidian-1.6.7.AppImage", 90000);
  const std::string notInstaller = download("Obsidian-1.6.7.txt");
  const std::string app = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage",
                                             .bytes = 90000,
                                             .entryName = "Obsidian",
                                             .entryStem = "appimagekit_0f3a-Obsidian"});
  linux.addPackage({.entry = "notes.desktop", .name = "Notes", .exec = "notes", .package = "notes"});

  struct Case {
    std::string path;
    bool used;
  };
  const Case cases[] = {
      {obsidian, true},                                 // its app installed from it
      {notes, true},                                    // the package installed from it
      {app, false},                                     // the app itself, in an AppImage folder
      {lone, false},                                    // no other copy: the app itself
      {other, false},                                   // its package is not installed
      {fixture.downloads() + "/Fake.AppImage", false},  // a link
      {nested, false},                                  // not right in Downloads
      {notInstaller, false},                            // no installer's name
      {fixture.downloads() + "/Gone.AppImage", false},  // not there
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(c.path);
  const InstallerLane lane = service.lane();
  const std::map<std::string, InstallerPlanItem> used = lane.usedInstallers(paths);
  std::set<std::string> planned;
  for (const InstallerPlanItem& item : service.plan().items) planned.insert(item.path);
  for (const Case& c : cases) {
    EXPECT_EQ(used.count(c.path) > 0, c.used) << c.path;
    // One judge: what the Sweep's plan offers.
    EXPECT_EQ(used.count(c.path) > 0, planned.count(c.path) > 0) << c.path;
  }
  ASSERT_TRUE(used.count(obsidian));
  EXPECT_EQ(used.at(obsidian).matchedApp.path, app);
}

TEST_F(LinuxInstallersTest, AnInstallerNewerThanItsAppOrWithoutAnAnswerStays) {
  linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage", .bytes = 90000});
  // Downloaded after the install (a download of an update not yet run).
  // A minute later, so that a coarse file clock never gives both one time.
  const double later = Date::now().secondsSince1970 + 60;
  fixture.age(fixture.tree().file("home/Downloads/notes.flatpakref", "[Flatpak Ref]\nName=org.example.Notes\n"), later);
  fixture.age(fixture.addInstaller("Obsidian-1.6.7.AppImage", 90000), later);
  fixture.addInstaller("Obsidian-1.6.8.AppImage", 90000);
  fixture.addInstaller("notes_1.2_amd64.deb");
  // No dpkg tools on the path at all.
  ::unlink((linux.toolPath() + "/dpkg-deb").c_str());
  const InstallerPlan plan = service.plan();
  EXPECT_TRUE(plan.items.empty());
  EXPECT_EQ(reasonFor(plan, "notes.flatpakref"), InstallerRefusal::appNotNewerThanInstaller);
  EXPECT_EQ(reasonFor(plan, "Obsidian-1.6.7.AppImage"), InstallerRefusal::appNotNewerThanInstaller);
  EXPECT_EQ(reasonFor(plan, "Obsidian-1.6.8.AppImage"), InstallerRefusal::noMatchingApp);
  EXPECT_EQ(reasonFor(plan, "notes_1.2_amd64.deb"), InstallerRefusal::appIdentifierUnreadable);
}

TEST_F(LinuxInstallersTest, AnAppImageDownloadedAgainAfterItsInstallStaysWhateverDateItCarries) {
  const std::string installed = linux.addAppImage({.file = "Obsidian-1.6.7.AppImage", .bytes = 90000});
  const std::optional<FileTime> installedBorn = statPath(installed)->born;
  if (!installedBorn) GTEST_SKIP() << "no birth times on this file system";
  // Downloaded again since (a download tool keeps the server's date): born
  // after the install, dated two days before it. A new file until the file
  // clock has moved on from the install.
  std::string again;
  do {
    ::unlink((fixture.downloads() + "/Obsidian-1.6.7.AppImage").c_str());
    again = download("Obsidian-1.6.7.AppImage", 90000);
  } while (statPath(again)->born <= installedBorn);
  const InstallerPlan plan = service.plan();
  EXPECT_TRUE(plan.items.empty());
  EXPECT_EQ(reasonFor(plan, "Obsidian-1.6.7.AppImage"), InstallerRefusal::appNotNewerThanInstaller);
}

TEST_F(LinuxInstallersTest, AUsedInstallerMovesAfterAFreshCheckAndNotOnceItsAppIsGone) {
  download("notes.flatpakref");
  fixture.tree().file("home/Downloads/notes.flatpakref", "[Flatpak Ref]\nName=org.example.Notes\n");
  fixture.age(fixture.downloads() + "/notes.flatpakref", Date::now().secondsSince1970 - 2 * 86400);
  download("Obsidian-1.6.7.AppImage", 90000);
  const std::string notes = linux.addFlatpak({.id = "org.example.Notes", .name = "Notes"});
  linux.addAppImage({.file = "Obsidian-1.6.7.AppImage", .bytes = 90000});
  const InstallerPlan plan = service.plan();
  ASSERT_EQ(plan.items.size(), 2u);

  // The Flatpak was removed since: its installer stays.
  ASSERT_EQ(::unlink((notes + "/current").c_str()), 0);
  const InstallerService::Reclaimed reclaimed = service.reclaim(plan.items, plan.planNonce, std::nullopt);
  EXPECT_EQ(reclaimed.count, 1);
  ASSERT_EQ(reclaimed.record.problems.size(), 1u);
  const MovedItemRecord* stayed = reclaimed.record.find(fixture.downloads() + "/notes.flatpakref");
  ASSERT_TRUE(stayed);
  EXPECT_EQ(stayed->refusal, Refusal(RefusalKind::matchChanged));
  EXPECT_TRUE(test::pathExists(fixture.downloads() + "/notes.flatpakref"));
  EXPECT_FALSE(test::pathExists(fixture.downloads() + "/Obsidian-1.6.7.AppImage"));
  EXPECT_TRUE(test::pathExists(fixture.home() + "/Applications/Obsidian-1.6.7.AppImage"));
}

}  // namespace
}  // namespace bm
