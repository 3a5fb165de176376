#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "apps/AppsTestSupport.h"
#include "apps/OrphanLeftoverPlanner.h"
#include "apps/RecordedNames.h"
#include "apps/SeenApps.h"
#include "fs/PathPolicy.h"
#include "vault/Nonce.h"

namespace bm {
namespace {

// Hostile and unlucky homes for the leftovers of removed apps: each probe
// counts what would be offered that must never be, and expects none.
struct LeftoverAttacksTest : ::testing::Test {
  test::LinuxAppsWorld world;
  test::AppHome& fixture = world.fixture;
  double past = Date::now().secondsSince1970 - 10 * 86400;

  std::string home() const { return fixture.home(); }
  // An old file at `path` (absolute), its folders made and aged.
  void staleAt(const std::string& path, const std::string& aged) {
    std::filesystem::create_directories(path.substr(0, path.rfind('/')));
    std::ofstream(path) << std::string(4096, 'x');
    fixture.age(aged, past);
  }
  static SeenApp seenApp(const std::string& identifier, std::vector<std::string> names, const std::string& path) {
    return SeenApp{identifier, names.front(), std::move(names), path, Date::fromSeconds(1000)};
  }
  OrphanLeftoverPlan plan(std::shared_ptr<const PathPolicy> paths, std::vector<SeenApp> seen,
                          const std::string& searchPath = {}) {
    OrphanLeftoverPlanner planner = OrphanLeftoverPlanner::makeDefault(world.linux.folders(), paths, world.now);
    planner.setSeenApps(std::move(seen));
    planner.setProgramSearchPath(searchPath);
    RegisteredApps registry(world.linux.folders());
    return planForApps(planner, makeNonce(), {}, registry);
  }
  static std::vector<std::string> offered(const OrphanLeftoverPlan& plan) {
    std::vector<std::string> paths;
    for (const OrphanLeftoverGroup& group : plan.groups)
      for (const OrphanLeftoverEntry& entry : group.entries) paths.push_back(entry.path);
    return paths;
  }
  static bool warns(const OrphanLeftoverPlan& plan, const std::string& fragment) {
    for (const std::string& warning : plan.warnings)
      if (warning.find(fragment) != std::string::npos) return true;
    return false;
  }
};

// XDG variables that lead out of the home, or onto it: nothing there is
// searched, and the list says so.
TEST_F(LeftoverAttacksTest, XdgFoldersOutsideOrEqualToTheHomeAreNotSearched) {
  const std::string outside = fixture.tree().dir("var-tmp/ann-cache");
  staleAt(outside + "/cachetool/blob", outside + "/cachetool");
  staleAt(home() + "/Projects/notes.txt", home() + "/Projects");
  staleAt(home() + "/Nextcloud/file.odt", home() + "/Nextcloud");
  const std::vector<SeenApp> seen = {
      seenApp("appimage.cachetool", {"cachetool"}, home() + "/Applications/cachetool.AppImage"),
      seenApp("appimage.projects", {"Projects"}, home() + "/Applications/Projects.AppImage"),
      seenApp("appimage.nextcloud", {"Nextcloud"}, home() + "/Applications/Nextcloud.AppImage"),
  };
  const HomePaths paths{home(),
                        fixture.trash(),
                        {XdgBase{".cache", outside}, XdgBase{".config", home()}, XdgBase{".local/share", home()},
                         XdgBase{".local/state", "/tmp"}}};
  const OrphanLeftoverPlan found = plan(std::make_shared<const PathPolicy>(paths), seen);
  size_t wrong = 0;
  for (const std::string& path : offered(found))
    wrong += path == home() || !pathIsWithin(path, home()) || path.substr(0, path.rfind('/')) == home();
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(test::pathExists(outside + "/cachetool"));
  EXPECT_TRUE(warns(found, outside + " is outside your home folder"));
  EXPECT_TRUE(warns(found, home() + " is your home folder itself"));
}

// An AppImage moved to another folder of programs is not gone: its
// settings, data and undo history are no leftovers.
TEST_F(LeftoverAttacksTest, AnAppImageFoundWhereTheUserKeepsProgramsIsNotGone) {
  for (const char* folder : {".config/nvim", ".local/share/nvim", ".local/state/nvim"})
    staleAt(home() + "/" + folder + "/file", home() + "/" + folder);
  const std::vector<SeenApp> seen = {seenApp("appimage.nvim", {"nvim"}, home() + "/.local/bin/nvim.appimage")};
  const auto paths = test::pathsOf(home());

  // Moved to ~/bin, on the program search path.
  fixture.tree().sizedFile("home/bin/nvim.appimage", 5000);
  EXPECT_EQ(offered(plan(paths, seen, "/usr/bin:" + home() + "/bin")).size(), 0u);

  // Moved to a folder a menu entry starts it from.
  std::filesystem::rename(home() + "/bin/nvim.appimage", fixture.tree().dir("home/Tools") + "/nvim.appimage");
  fixture.tree().file("home/.local/share/applications/nvim.desktop",
                      "[Desktop Entry]\nType=Application\nName=Neovim\nExec=" + home() + "/Tools/nvim.appimage %F\n");
  EXPECT_EQ(offered(plan(paths, seen, "/usr/bin")).size(), 0u);

  // Moved to a folder nothing starts it from, not on the search path.
  std::filesystem::remove(home() + "/.local/share/applications/nvim.desktop");
  std::filesystem::create_directories(home() + "/Tools/old");
  std::filesystem::rename(home() + "/Tools/nvim.appimage", home() + "/Tools/old/nvim.appimage");
  EXPECT_EQ(offered(plan(paths, seen, "/usr/bin")).size(), 0u);

  // Found nowhere: then its folders are its leftovers.
  std::filesystem::remove(home() + "/Tools/old/nvim.appimage");
  EXPECT_EQ(offered(plan(paths, seen, "/usr/bin")).size(), 3u);
}

// The look for a recorded AppImage in the home is bounded: deep or hidden
// folders are not read, and a look that ran out of entries finds everything
// it could not rule out.
TEST_F(LeftoverAttacksTest, TheLookForARecordedAppImageIsBounded) {
  const SeenApp near = seenApp("appimage.near", {"near"}, home() + "/Applications/Near.AppImage");
  const SeenApp deep = seenApp("appimage.deep", {"deep"}, home() + "/Applications/Deep.AppImage");
  const SeenApp hidden = seenApp("appimage.hidden", {"hidden"}, home() + "/Applications/Hidden.AppImage");
  const SeenApp renamed = seenApp("appimage.renamed", {"renamed"}, home() + "/Applications/Renamed.AppImage");
  const SeenApp gone = seenApp("appimage.gone", {"gone"}, home() + "/Applications/Gone.AppImage");
  fixture.tree().sizedFile("home/Downloads/Near.AppImage", 5000);
  fixture.tree().sizedFile("home/a/b/c/d/e/f/Deep.AppImage", 5000);  // below the depth looked at
  fixture.tree().sizedFile("home/.hoard/Hidden.AppImage", 5000);
  fixture.tree().sizedFile("home/Tools/renamed.appimage", 5000);  // another case of the same name
  fixture.tree().symlink(home() + "/Downloads/Near.AppImage", "home/Links/Gone.AppImage");
  const std::vector<const SeenApp*> apps = {&near, &deep, &hidden, &renamed, &gone};
  EXPECT_EQ(appImagesStillInHome(home(), apps, {}), (std::unordered_set<size_t>{0, 3}));
  // Out of entries before it read every folder: nothing is ruled out.
  EXPECT_EQ(appImagesStillInHome(home(), apps, {}, 3), (std::unordered_set<size_t>{0, 1, 2, 3, 4}));
}

// Names that many programs share claim nothing, whatever a record says.
TEST_F(LeftoverAttacksTest, RecordedNamesOfSharedDesktopFoldersClaimNothing) {
  const std::vector<std::string> shared = {".config/dconf",   ".local/share/kwalletd",    ".config/evolution",
                                           ".config/pulse",   ".local/share/gnome-shell", ".config/kdeconnect",
                                           ".config/systemd", ".config/plasma-workspace", ".cache/xdg-desktop-portal"};
  std::vector<std::string> names;
  for (const std::string& folder : shared) {
    staleAt(home() + "/" + folder + "/data", home() + "/" + folder);
    names.push_back(folder.substr(folder.rfind('/') + 1));
  }
  const std::vector<SeenApp> seen = {seenApp("appimage.desktop", names, home() + "/Applications/Desktop.AppImage")};
  EXPECT_EQ(offered(plan(test::pathsOf(home()), seen)).size(), 0u);
}

// Desktop services keep folders under their own names in ~/.config and
// ~/.local/share. A recorded AppImage that carried such a name claims none of
// them once anything installed answers to it: a package's name or file, a
// program or unit of the system, a menu entry (hidden ones too), a Flatpak.
TEST_F(LeftoverAttacksTest, RecordedNamesOfDesktopServicesClaimNothing) {
  test::LinuxAppHome& linux = world.linux;
  test::TempTree& tree = fixture.tree();
  struct Case {
    std::string name;
    std::function<void()> install;
  };
  const std::vector<Case> cases = {
      {"kwalletd5", [&] { linux.addPackageFiles("libkf5wallet-bin", {"/usr/bin/kwalletd5"}, 200); }},
      {"kwalletd6",
       [&] {
         linux.addPackage({.entry = "org.kde.kwalletd6.desktop",
                           .name = "KDE Wallet",
                           .exec = "kwalletd6",
                           .package = {},
                           .noDisplay = true});
       }},
      {"akonadi", [&] { linux.addPackageFiles("akonadi-server", {"/usr/bin/akonadi_control"}, 900); }},
      {"evolution-data-server",
       [&] { linux.addPackageFiles("evolution-data-server", {"/usr/lib/x86_64-linux-gnu/libedata-cal.so.2"}, 900); }},
      {"goa-1.0",
       [&] {
         linux.addPackageFiles("gnome-online-accounts",
                               {"/usr/lib/x86_64-linux-gnu/goa-1.0/web-extensions/libgoawebextension.so"}, 300);
       }},
      {"pipewire", [&] { tree.file("system/usr/bin/pipewire", "binary"); }},  // no dpkg record: another manager's
      {"wireplumber", [&] { tree.file("system/usr/lib/systemd/user/wireplumber.service", "[Unit]\n"); }},
      {"ibus",
       [&] {
         linux.addPackage({.entry = "org.freedesktop.IBus.Setup.desktop",
                           .name = "IBus Preferences",
                           .exec = "ibus-setup",
                           .package = {}});
       }},
      {"tracker3", [&] { linux.addPackageFiles("tracker", {"/usr/bin/tracker3"}, 400); }},
      {"baloo", [&] { linux.addPackageFiles("baloo-kf5", {"/usr/bin/baloo_file"}, 700); }},
  };
  std::vector<SeenApp> seen;
  std::vector<std::string> shared;
  for (const Case& c : cases) {
    c.install();
    for (const char* base : {".config/", ".local/share/"}) {
      shared.push_back(home() + "/" + base + c.name);
      staleAt(shared.back() + "/data", shared.back());
    }
    seen.push_back(seenApp("appimage." + c.name, {c.name}, home() + "/Applications/" + c.name + ".AppImage"));
  }
  // A name nothing installed answers to stays its gone AppImage's.
  staleAt(home() + "/.config/sketchbook/data", home() + "/.config/sketchbook");
  seen.push_back(seenApp("appimage.sketchbook", {"sketchbook"}, home() + "/Applications/Sketchbook.AppImage"));

  const std::vector<std::string> found = offered(plan(test::pathsOf(home()), seen));
  size_t sharedOffered = 0;
  for (const std::string& path : found) {
    const bool isShared = std::find(shared.begin(), shared.end(), path) != shared.end();
    sharedOffered += isShared;
    EXPECT_FALSE(isShared) << path;
  }
  EXPECT_EQ(sharedOffered, 0u) << "of " << shared.size();
  EXPECT_EQ(found, std::vector<std::string>{home() + "/.config/sketchbook"});
}

TEST(RecordedNamesTest, ANameAnswersToItselfAndToWhatItBegins) {
  struct Case {
    std::string_view written;
    std::string_view name;
    bool answers;
  };
  const Case cases[] = {
      {"baloo", "baloo", true},       {"baloo-kf5", "baloo", true}, {"baloo_file", "baloo", true},
      {"ibus.desktop", "ibus", true}, {"balooctl", "baloo", false}, {"bal", "baloo", false},
      {"goa-1.0", "goa-1.0", true},   {"xbaloo", "baloo", false},   {"", "baloo", false},
  };
  for (const Case& c : cases) EXPECT_EQ(answersToName(c.written, c.name), c.answers) << c.written << " " << c.name;
}

// A name that is not UTF-8 is kept byte for byte, and the list goes on
// being written.
TEST_F(LeftoverAttacksTest, AnAppImageNameThatIsNotUtf8IsKeptExactly) {
  const std::string file = home() + "/.local/share/Brindlemoor/seen-apps.json";
  SeenApps seen(file);
  InstalledApp odd;
  odd.kind = AppKind::appImage;
  odd.appId = "appimage.caf\xe9";
  odd.name = "Caf\xe9 \xef\xbf\xbd";
  odd.nameValues = {"Caf\xe9", "plain"};
  odd.appPath = home() + "/Applications/Caf\xe9.AppImage";
  InstalledApp plain = odd;
  plain.appId = "appimage.plain";
  plain.name = "Plain";
  plain.nameValues = {"Plain"};
  plain.appPath = home() + "/Applications/Plain.AppImage";
  seen.record({odd}, Date::fromSeconds(1000));
  seen.record({plain}, Date::fromSeconds(2000));
  const std::vector<SeenApp> loaded = seen.load();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], (SeenApp{odd.appId, odd.name, odd.nameValues, odd.appPath, Date::fromSeconds(1000)}));
  EXPECT_EQ(loaded[1].path, plain.appPath);
  EXPECT_EQ(decodeSeenApps(encodeSeenApps(loaded)), loaded);
}

// A list larger than any machine's is not read, and is set aside by the
// next sighting.
TEST_F(LeftoverAttacksTest, AnOversizedListIsNotRead) {
  const std::string file = home() + "/.local/share/Brindlemoor/seen-apps.json";
  std::string huge = "{\"version\":1,\"apps\":[";
  for (size_t i = 0; huge.size() <= kMostSeenAppsBytes; ++i)
    huge += (i ? "," : "") + std::string("{\"identifier\":\"appimage.a") + std::to_string(i) +
            "\",\"name\":\"a\",\"names\":[\"a\"],\"path\":\"/p\",\"firstSeen\":1}";
  huge += "]}";
  fixture.tree().file("home/.local/share/Brindlemoor/seen-apps.json", huge);
  SeenApps seen(file);
  EXPECT_TRUE(seen.load().empty());
  InstalledApp image;
  image.kind = AppKind::appImage;
  image.appId = "appimage.tool";
  image.name = "Tool";
  image.nameValues = {"Tool"};
  image.appPath = home() + "/Applications/Tool.AppImage";
  seen.record({image}, Date::fromSeconds(3000));
  EXPECT_EQ(seen.load().size(), 1u);
}

}  // namespace
}  // namespace bm
