/*
 * Checks how addresses, folders and settings panes are handed to desktop programs. Small shell
 * scripts take the place of the real programs and write their arguments to a log, which the tests
 * read back to see exactly what was run. Success is an empty optional, and failure is a message
 * naming what was being opened and why it failed. The settings tests also check which program is
 * picked from a search path and the desktop's name.
 */
#include <gtest/gtest.h>

#include "platform/FileManager.h"
#include "platform/FreedesktopTrash.h"
#include "platform/ProcessRunner.h"
#include "platform/Trash.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// A stand-in for xdg-open that records each argument on its own line.
struct FileManagerFixture : ::testing::Test {
  // The order of these members matters: files is built from tree and log, so both must be
  // initialised before it.
  test::TempTree tree;
  std::string log = tree.path("opened.log");
  // The script logs its arguments before it looks at them, and exits with status 3 only for the
  // address "fail:me".
  FileManager files{tree.file("bin/xdg-open",
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log +
                                  "'; done\n[ \"$1\" = fail:me ] && exit 3\nexit 0\n",
                              0755)};
  // No log means the script was not run with any argument, which reads as empty text.
  std::string opened() { return test::pathExists(log) ? test::readFile(log) : ""; }
};

TEST_F(FileManagerFixture, OpensAddressesAsOneArgumentWithoutAShell) {
  // The space would split the address in two, and the $(...), backticks and semicolon would act in
  // a shell. One unchanged line in the log rules out both.
  const std::string url = "https://example.com/a b?x=$(touch /tmp/bm-pwned)&y=`id`;z";
  EXPECT_EQ(files.openURL(url), std::nullopt);
  EXPECT_EQ(opened(), url + "\n");
  // Text with a leading dash would reach the program as an option, so it is turned down before
  // anything is run. "fail:me" has the form of an address, so it does run and its exit status is
  // reported.
  EXPECT_EQ(files.openURL("--help"), "Opening --help: not an address");
  EXPECT_EQ(files.openURL("fail:me"),
            "Opening fail:me: Running " + tree.path("bin/xdg-open") + ": ended with status 3");
}

TEST_F(FileManagerFixture, RevealsThroughTheFileManagerElseOpensTheParents) {
  std::vector<std::string> shown;
  files.setRevealer([&](const std::vector<std::string>& paths) {
    shown = paths;
    return true;
  });
  // A revealer that returns true has done the whole job, so the opener must not run as well and
  // the log stays empty.
  EXPECT_EQ(files.reveal({"/home/u/a.txt", "/home/u/b.txt"}), std::nullopt);
  EXPECT_EQ(shown, (std::vector<std::string>{"/home/u/a.txt", "/home/u/b.txt"}));
  EXPECT_EQ(opened(), "");

  files.setRevealer([](const std::vector<std::string>&) { return false; });  // no file manager on the bus
  // All three paths have the parent /home/u, the last one once its trailing slash is ignored, and
  // a shared parent is opened once.
  EXPECT_EQ(files.reveal({"/home/u/a.txt", "/home/u/b.txt", "/home/u/sub/"}), std::nullopt);
  EXPECT_EQ(opened(), "/home/u\n");
}

TEST_F(FileManagerFixture, OpensTheHomeTrashFilesAsAFileAddress) {
  EXPECT_EQ(files.openTrashFolder("/home/u/.local/share/Trash"), std::nullopt);
  EXPECT_EQ(opened(), "file:///home/u/.local/share/Trash/files\n");
}

// Fake settings programs on a private PATH: which one is found, and with
// which arguments.
TEST(SettingsPanesTest, TheInstalledProgramOfTheDesktopShowsThePane) {
  using Pane = SettingsPane;
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    const char* desktop;
    Pane pane;
    std::optional<std::string> program;
    std::vector<std::string> arguments;
  };
  // The desktop's name decides only when both programs are installed; with one installed, that one
  // is used, as with systemsettings under "GNOME". "ubuntu:GNOME" shows that the name may be one
  // part of a colon-separated list.
  const Case cases[] = {
      {"nothing installed", {}, "GNOME", Pane::users, std::nullopt, {}},
      {"GNOME's users panel", {"gnome-control-center"}, "GNOME", Pane::users, "gnome-control-center", {"users"}},
      {"KDE's users module", {"systemsettings"}, "GNOME", Pane::users, "systemsettings", {"kcm_users"}},
      {"the software centre", {"gnome-software"}, "", Pane::softwareUpdates, "gnome-software", {"--mode=updates"}},
      {"Discover", {"plasma-discover"}, "", Pane::softwareUpdates, "plasma-discover", {"--mode", "update"}},
      {"both, on GNOME",
       {"gnome-software", "plasma-discover"},
       "ubuntu:GNOME",
       Pane::softwareUpdates,
       "gnome-software",
       {"--mode=updates"}},
      {"both, on KDE", {"gnome-control-center", "systemsettings"}, "KDE", Pane::users, "systemsettings", {"kcm_users"}},
      {"both, elsewhere",
       {"gnome-control-center", "systemsettings"},
       "XFCE",
       Pane::users,
       "gnome-control-center",
       {"users"}},
      {"another pane's program only", {"gnome-software"}, "GNOME", Pane::users, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempTree tree;
    tree.dir("bin");
    for (const std::string& program : c.installed) tree.file("bin/" + program, "#!/bin/sh\n", 0755);
    // A file of the right name but without execute permission comes first on the path. It must be
    // passed over, even in the row where nothing is installed. The expected program is always the
    // one in bin, by its absolute path.
    tree.file("other/gnome-control-center", "not a program", 0644);
    const std::string path = tree.path("other") + ":relative:" + tree.path("bin");
    const std::optional<ProcessRequest> found = settingsPaneRequest(c.pane, path, c.desktop);
    ASSERT_EQ(found.has_value(), c.program.has_value());
    if (!found) continue;
    EXPECT_EQ(found->executable, tree.path("bin/" + *c.program));
    EXPECT_EQ(found->arguments, c.arguments);
  }
}

TEST(SettingsPanesTest, OpensThePaneWithAnArgumentVector) {
  test::TempTree tree;
  const std::string log = tree.path("ran.log");
  // Logs $0 before the arguments, so the test sees which file ran as well as what it was given.
  tree.file("bin/gnome-control-center",
            "#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" + log + "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log +
                "'; done\n",
            0755);
  tree.file("bin/plasma-discover", "#!/bin/sh\nexit 4\n", 0755);
  const FileManager files(std::nullopt, {}, tree.path("bin"));
  EXPECT_EQ(files.openSettingsPane(SettingsPane::users), std::nullopt);
  EXPECT_EQ(test::readFile(log), tree.path("bin/gnome-control-center") + "\nusers\n");
  EXPECT_EQ(files.openSettingsPane(SettingsPane::softwareUpdates),
            "Opening the settings: Running " + tree.path("bin/plasma-discover") + ": ended with status 4");

  // With no such folder on the path there is no request to run, and opening gives a message
  // instead of starting anything.
  const FileManager none(std::nullopt, {}, tree.path("nowhere"));
  EXPECT_FALSE(none.settingsPaneRequest(SettingsPane::users));
  EXPECT_EQ(none.openSettingsPane(SettingsPane::users), "Opening the settings: no settings program is installed");
}

}  // namespace
}  // namespace bm
