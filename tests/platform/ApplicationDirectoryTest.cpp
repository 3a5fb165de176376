#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/ApplicationDirectory.h"
#include "support/TempTree.h"

extern char** environ;

namespace bm {
namespace {

std::string infoPlist(const std::string& entries) {
  return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)" + entries + "</dict></plist>";
}

std::string entry(const std::string& key, const std::string& value) {
  return "<key>" + key + "</key><string>" + value + "</string>";
}

struct ApplicationFixture : ::testing::Test {
  test::TempTree tree;
  std::string system = tree.dir("Applications");
  std::string user = tree.dir("home/Applications");
  ApplicationDirectory directory{{system, user}};

  void SetUp() override {
    tree.file("Applications/Notes.app/Contents/Info.plist",
              infoPlist(entry("CFBundleIdentifier", "com.example.Notes") + entry("CFBundleName", "Notes") +
                        entry("CFBundleDisplayName", "Notes Pro") + entry("CFBundleShortVersionString", "2.1") +
                        entry("CFBundleVersion", "210") + entry("CFBundleExecutable", "notes")));
    tree.file("Applications/Utilities/Terminal.app/Contents/Info.plist",
              infoPlist(entry("CFBundleIdentifier", "com.example.Terminal") + entry("CFBundleName", "Terminal")));
    tree.file("Applications/Broken.app/Contents/Info.plist", "garbage");
    tree.file("Applications/README.txt", "not an app");
    tree.dir("Applications/Utilities/Deeper/Hidden.app/Contents");
    tree.file("home/Applications/Mine.app/Contents/Info.plist",
              infoPlist(entry("CFBundleIdentifier", "org.example.mine")));
    tree.symlink(tree.path("Applications/Notes.app"), "home/Applications/Linked.app");
  }
};

TEST_F(ApplicationFixture, FindsBundlesInEachFolderAndOneFolderDown) {
  EXPECT_EQ(directory.bundlePaths(),
            (std::vector<std::string>{system + "/Broken.app", system + "/Notes.app", system + "/Utilities/Terminal.app",
                                      user + "/Linked.app", user + "/Mine.app"}));
  EXPECT_EQ(directory.bundles().size(), 4u);  // Broken.app has no readable list
}

TEST_F(ApplicationFixture, ReadsTheBundleRecord) {
  BundleInfo notes = ApplicationDirectory::readBundle(system + "/Notes.app");
  EXPECT_EQ(notes,
            (BundleInfo{system + "/Notes.app", "com.example.Notes", "Notes", "Notes Pro", "2.1", "210", "notes"}));
  EXPECT_THROW(ApplicationDirectory::readBundle(system + "/Broken.app"), std::runtime_error);
}

TEST_F(ApplicationFixture, LooksUpBundlesByIdentifier) {
  EXPECT_EQ(directory.bundlePath("com.example.Terminal"), system + "/Utilities/Terminal.app");
  EXPECT_EQ(directory.bundlePath("COM.EXAMPLE.NOTES"), system + "/Notes.app");
  EXPECT_EQ(directory.bundlePath("org.example.mine"), user + "/Mine.app");
  EXPECT_EQ(directory.bundlePath("com.example.Absent"), std::nullopt);
  EXPECT_EQ(directory.bundlePath(""), std::nullopt);
}

TEST_F(ApplicationFixture, NamesBundlesForDisplay) {
  EXPECT_EQ(ApplicationDirectory::displayName(system + "/Notes.app"), "Notes Pro");
  EXPECT_EQ(ApplicationDirectory::displayName(system + "/Utilities/Terminal.app"), "Terminal");
  EXPECT_EQ(ApplicationDirectory::displayName(user + "/Mine.app"), "Mine");
  EXPECT_EQ(ApplicationDirectory::displayName(system + "/Broken.app"), "Broken");
}

TEST_F(ApplicationFixture, TellsWhetherAProgramOfTheBundleRuns) {
  std::string program = tree.file("Applications/Notes.app/Contents/MacOS/notes", test::readFile("/bin/sleep"), 0755);
  EXPECT_FALSE(ApplicationDirectory::isRunning(system + "/Notes.app"));
  char* argv[] = {const_cast<char*>("notes"), const_cast<char*>("30"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  EXPECT_TRUE(ApplicationDirectory::isRunning(system + "/Notes.app"));
  EXPECT_TRUE(ApplicationDirectory::isRunning(user + "/Linked.app"));  // the same bundle through a link
  EXPECT_FALSE(ApplicationDirectory::isRunning(system + "/Utilities/Terminal.app"));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_FALSE(ApplicationDirectory::isRunning(system + "/Notes.app"));
}

// A Linux app is found by its desktop entry first: a Flatpak's id names the
// entry its installation exports.
TEST_F(ApplicationFixture, FindsLinuxAppsByTheirDesktopEntries) {
  const std::string flatpak = tree.dir("flatpak/exports/share/applications");
  const std::string system = tree.dir("usr/share/applications");
  tree.file("flatpak/exports/share/applications/org.mozilla.firefox.desktop",
            "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox\n");
  tree.file("usr/share/applications/com.example.Notes.desktop", "[Desktop Entry]\nType=Application\nExec=notes\n");
  // Flatpak's exports are links into the app's deploy folder.
  tree.file("flatpak/app/org.example.Linked/current/active/export/share/applications/org.example.Linked.desktop",
            "[Desktop Entry]\nType=Application\nName=Linked\nExec=linked\n");
  tree.symlink(tree.path("flatpak/app/org.example.Linked/current/active/export/share/applications/"
                         "org.example.Linked.desktop"),
               "flatpak/exports/share/applications/org.example.Linked.desktop");
  tree.symlink(tree.path("flatpak/exports/share/applications/missing.desktop"),
               "flatpak/exports/share/applications/org.example.Dangling.desktop");
  ApplicationDirectory linux({tree.path("Applications")}, {flatpak, system});
  EXPECT_EQ(linux.bundlePath("org.mozilla.firefox"), flatpak + "/org.mozilla.firefox.desktop");
  EXPECT_EQ(ApplicationDirectory::displayName(flatpak + "/org.mozilla.firefox.desktop"), "Firefox");
  // An entry without a name is named after its file; the entry wins over a bundle.
  EXPECT_EQ(linux.bundlePath("com.example.Notes"), system + "/com.example.Notes.desktop");
  EXPECT_EQ(ApplicationDirectory::displayName(system + "/com.example.Notes.desktop"), "com.example.Notes");
  EXPECT_EQ(linux.bundlePath("org.example.Linked"), flatpak + "/org.example.Linked.desktop");
  EXPECT_EQ(ApplicationDirectory::displayName(flatpak + "/org.example.Linked.desktop"), "Linked");
  EXPECT_FALSE(linux.bundlePath("org.example.Dangling"));
  EXPECT_FALSE(linux.bundlePath("../usr/share/applications/com.example.Notes"));
  EXPECT_EQ(linux.bundlePath("org.example.mine"), std::nullopt);  // not in these folders
}

}  // namespace
}  // namespace bm
