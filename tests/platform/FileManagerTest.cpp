#include <gtest/gtest.h>

#include "platform/FileManager.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Trash.h"
#include "support/TempTree.h"

namespace bm {
namespace {

// A stand-in for xdg-open that records each argument on its own line.
struct FileManagerFixture : ::testing::Test {
  test::TempTree tree;
  std::string log = tree.path("opened.log");
  FileManager files{tree.file("bin/xdg-open",
                              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log +
                                  "'; done\n[ \"$1\" = fail:me ] && exit 3\nexit 0\n",
                              0755)};
  std::string opened() { return test::pathExists(log) ? test::readFile(log) : ""; }
};

TEST_F(FileManagerFixture, OpensAddressesAsOneArgumentWithoutAShell) {
  const std::string url = "https://example.com/a b?x=$(touch /tmp/bm-pwned)&y=`id`;z";
  EXPECT_EQ(files.openURL(url), std::nullopt);
  EXPECT_EQ(opened(), url + "\n");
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
  EXPECT_EQ(files.reveal({"/home/u/a.txt", "/home/u/b.txt"}), std::nullopt);
  EXPECT_EQ(shown, (std::vector<std::string>{"/home/u/a.txt", "/home/u/b.txt"}));
  EXPECT_EQ(opened(), "");

  files.setRevealer([](const std::vector<std::string>&) { return false; });  // no file manager on the bus
  EXPECT_EQ(files.reveal({"/home/u/a.txt", "/home/u/b.txt", "/home/u/sub/"}), std::nullopt);
  EXPECT_EQ(opened(), "/home/u\n");
}

TEST_F(FileManagerFixture, OpensTheHomeTrashFilesAsAFileAddress) {
  EXPECT_EQ(files.openTrashFolder("/home/u/.local/share/Trash"), std::nullopt);
  EXPECT_EQ(opened(), "file:///home/u/.local/share/Trash/files\n");
}

}  // namespace
}  // namespace bm
