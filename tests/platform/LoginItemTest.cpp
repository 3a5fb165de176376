#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/LoginItem.h"
#include "support/TempTree.h"

namespace bm {
namespace {

TEST(LoginItemTest, RegistersAnAutostartEntryThatMarksTheLaunch) {
  test::TempTree tree;
  LoginItem item(tree.path("config/autostart"), "/opt/Brindle Moor/bin/brindlemoor");
  EXPECT_EQ(item.filePath(), tree.path("config/autostart/org.brindlemoor.Brindlemoor.desktop"));
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
  item.unregister();  // nothing to remove is fine
  item.registerItem();
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  std::string text = test::readFile(item.filePath());
  EXPECT_EQ(text.rfind("[Desktop Entry]\nType=Application\nName=Brindlemoor\n", 0), 0u);
  EXPECT_NE(text.find("\nIcon=org.brindlemoor.Brindlemoor\nTryExec=/opt/Brindle Moor/bin/brindlemoor\n"
                      "Exec=\"/opt/Brindle Moor/bin/brindlemoor\" --login-item\n"),
            std::string::npos)
      << text;
  struct stat st;
  ASSERT_EQ(stat(tree.path("config/autostart").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  item.unregister();
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
  EXPECT_FALSE(test::pathExists(item.filePath()));
}

TEST(LoginItemTest, AnEntrySwitchedOffByTheDesktopIsNotEnabled) {
  test::TempTree tree;
  LoginItem item(tree.path("autostart"), "/usr/bin/brindlemoor");
  for (const char* name : {"org.brindlemoor.Brindlemoor.desktop", "brindlemoor.desktop"}) {
    SCOPED_TRACE(name);
    tree.file(std::string("autostart/") + name,
              "[Desktop Entry]\nExec=/usr/bin/brindlemoor --login-item\nX-GNOME-Autostart-enabled=false\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    tree.file(std::string("autostart/") + name, "[Desktop Entry]\nExec=/usr/bin/brindlemoor\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);  // not ours: no launch marker
  }
}

// Earlier versions named the entry brindlemoor.desktop: a user who turned
// the login item on then keeps it, and it never starts a second copy.
TEST(LoginItemTest, TheEarlierEntryCountsUntilItIsReplaced) {
  test::TempTree tree;
  LoginItem item(tree.path("autostart"), "/usr/bin/brindlemoor");
  const std::string earlier = tree.file("autostart/brindlemoor.desktop",
                                        "[Desktop Entry]\nType=Application\nExec=/opt/bm/brindlemoor --login-item\n");
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  item.registerItem();
  EXPECT_FALSE(test::pathExists(earlier));
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  EXPECT_NE(test::readFile(item.filePath()).find("\nExec=/usr/bin/brindlemoor --login-item\n"), std::string::npos);

  tree.file("autostart/brindlemoor.desktop", "[Desktop Entry]\nType=Application\nExec=brindlemoor --login-item\n");
  item.unregister();
  EXPECT_FALSE(test::pathExists(earlier));
  EXPECT_FALSE(test::pathExists(item.filePath()));
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(LoginItemTest, QuotesExecArgumentsAsDesktopFilesNeed) {
  EXPECT_EQ(LoginItem::quoteExecArgument("/usr/bin/brindlemoor"), "/usr/bin/brindlemoor");
  EXPECT_EQ(LoginItem::quoteExecArgument("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(LoginItem::quoteExecArgument("/a$b"), "\"/a\\\\$b\"");
  EXPECT_EQ(LoginItem::quoteExecArgument("/a\\b"), "\"/a\\\\\\\\b\"");
  EXPECT_EQ(LoginItem::quoteExecArgument("/100%"), "/100%%");
  EXPECT_EQ(LoginItem::quoteExecArgument(""), "\"\"");
}

TEST(LoginItemTest, TellsALoginLaunchByItsArgument) {
  EXPECT_TRUE(LoginItem::isLoginItemLaunch({"--login-item"}));
  EXPECT_FALSE(LoginItem::isLoginItemLaunch({}));
  EXPECT_FALSE(LoginItem::isLoginItemLaunch({"--login-items"}));
}

// The failure is a record a screen can word: what was tried, where, and the
// system's error number.
TEST(LoginItemTest, AFailedChangeNamesTheFolderAndTheSystemsError) {
  test::TempTree tree;
  tree.file("blocked", "a file where the folder should be");
  LoginItem item(tree.path("blocked/autostart"), "/usr/bin/brindlemoor");
  try {
    item.registerItem();
    FAIL() << "registered into a file";
  } catch (const LoginItemError& error) {
    EXPECT_EQ(error.failure().action, LoginItemFailure::Action::saving);
    EXPECT_EQ(error.failure().folder, tree.path("blocked/autostart"));
    EXPECT_EQ(error.failure().errorNumber, ENOTDIR);
    EXPECT_EQ(std::string(error.what()), "Saving in " + tree.path("blocked/autostart") + ": Not a directory");
  }

  // A file standing where the entry would be removed from.
  tree.file("autostart2/org.brindlemoor.Brindlemoor.desktop/x", "");
  LoginItem stuck(tree.path("autostart2"), "/usr/bin/brindlemoor");
  try {
    stuck.unregister();
    FAIL() << "removed a folder as if it were the entry";
  } catch (const LoginItemError& error) {
    EXPECT_EQ(error.failure().action, LoginItemFailure::Action::removing);
    EXPECT_EQ(error.failure().folder, tree.path("autostart2"));
    EXPECT_EQ(error.failure().errorNumber, EISDIR);
  }
}

}  // namespace
}  // namespace bm
