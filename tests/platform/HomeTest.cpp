#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/FreedesktopTrash.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "platform/ProcessRunner.h"
#include "platform/RealPath.h"
#include "platform/Trash.h"
#include "support/TempTree.h"

extern char** environ;

namespace bm {
namespace {

// The home folder is read once per process, so its checks run in a fresh
// copy of this test program started with the environment under test.
constexpr const char* kChildSwitch = "BM_HOME_TEST_CHILD";

// An empty value in `extra` removes the variable.
ProcessResult runChild(const std::map<std::string, std::string>& extra, const std::string& workingDirectory = {},
                       const std::string& test = "FoldersFollowTheFixtureHome") {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  environment.erase("XDG_DATA_HOME");
  environment.erase("XDG_CONFIG_HOME");
  for (const auto& [name, value] : extra) {
    if (value.empty())
      environment.erase(name);
    else
      environment[name] = value;
  }
  environment[kChildSwitch] = "1";
  environment["QT_QPA_PLATFORM"] = "offscreen";
  ProcessRequest request;
  request.executable = "/proc/self/exe";
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) request.executable.assign(self, static_cast<size_t>(n));
  request.arguments = {"--gtest_filter=HomeChild." + test};
  request.environment = environment;
  request.workingDirectory = workingDirectory;
  return SystemProcessRunner().run(request);
}

// Runs only inside the child started above.
TEST(HomeChild, FoldersFollowTheFixtureHome) {
  if (!std::getenv(kChildSwitch)) GTEST_SKIP() << "runs in the child of HomeTest";
  std::string home = std::getenv(std::getenv("EXPECT_HOME") ? "EXPECT_HOME" : "BM_HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const HomePaths paths = HomePaths::ofProcess();
  EXPECT_EQ(paths.home, home);
  setenv("BM_HOME", "/elsewhere", 1);
  EXPECT_EQ(HomePaths::ofProcess().home, home);  // read once
  std::string expectedData = std::getenv("EXPECT_DATA");
  EXPECT_EQ(paths.xdgDataHome(), expectedData);
  EXPECT_EQ(paths.trash, expectedData + "/Trash");
  EXPECT_EQ(paths.xdgConfigHome(), home + "/.config");
  EXPECT_TRUE(paths.xdg.empty());
  std::string support = applicationSupportPath(paths);
  EXPECT_EQ(support, expectedData + "/Brindlemoor");
  struct stat st;
  ASSERT_EQ(stat(support.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(applicationConfigPath(paths), home + "/.config/Brindlemoor");
}

// Runs only inside the child started below.
TEST(HomeChild, MovedXdgBases) {
  if (!std::getenv(kChildSwitch)) GTEST_SKIP() << "runs in the child of HomeTest";
  std::string listed;
  for (const XdgBase& base : HomePaths::ofProcess().xdg) listed += base.relative + "=" + base.folder + ";";
  const char* expected = std::getenv("EXPECT_BASES");
  EXPECT_EQ(listed, expected ? expected : "");
}

// Runs only inside the child started below.
TEST(HomeChild, RealHomeFolders) {
  if (!std::getenv(kChildSwitch)) GTEST_SKIP() << "runs in the child of HomeTest";
  const HomePaths paths = HomePaths::ofProcess();
  EXPECT_EQ(paths.xdgDataHome(), std::getenv("EXPECT_DATA"));
  EXPECT_EQ(paths.trash, std::string(std::getenv("EXPECT_DATA")) + "/Trash");
  EXPECT_EQ(paths.stateFolder(), std::string(std::getenv("EXPECT_DATA")) + "/Brindlemoor");
  EXPECT_EQ(paths.configFolder(), std::string(std::getenv("EXPECT_CONFIG")) + "/Brindlemoor");
}

TEST(HomeTest, OnlyARealHomeMovesItsXdgFolders) {
  test::TempTree tree;
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const std::string home = entry->pw_dir;
  const std::string realHome = realPath(home).value_or(home);
  const std::string linked = tree.symlink(home, "linked-home");
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
  };
  const Case cases[] = {
      {"moved, relative and default values",
       {{"BM_HOME", ""},
        {"XDG_CACHE_HOME", "/data/cache/"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_STATE_HOME", "/data/state"},
        {"XDG_DATA_HOME", home + "/.local/share"},
        {"EXPECT_BASES", ".cache=/data/cache;.local/state=/data/state;"}}},
      {"a fixture home keeps the defaults", {{"BM_HOME", tree.root()}, {"XDG_CACHE_HOME", tree.root() + "/c"}}},
      // Named as the password database names the home, through a link to
      // where it lies: a folder below the real home, the default one left out.
      {"named through a link to the home",
       {{"BM_HOME", ""},
        {"XDG_CACHE_HOME", linked + "/.cache"},
        {"XDG_STATE_HOME", linked + "/state"},
        {"EXPECT_BASES", ".local/state=" + realHome + "/state;"}}},
  };
  for (const Case& c : cases) {
    ProcessResult r = runChild(c.environment, tree.root(), "MovedXdgBases");
    EXPECT_TRUE(r.succeeded()) << c.name << "\n" << r.standardOutput << r.standardError << r.launchError;
    EXPECT_NE(r.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << c.name << "\n" << r.standardOutput;
  }
}

TEST(HomeTest, FixtureHomeGivesFixtureFolders) {
  test::TempTree tree;
  tree.dir("disk/home");
  tree.symlink(tree.path("disk"), "mounted");
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string expectedData;
  };
  const Case cases[] = {
      {"defaults", {{"BM_HOME", tree.root() + "/"}}, tree.root() + "/.local/share"},
      {"XDG inside the fixture is ignored too",
       {{"BM_HOME", tree.root()}, {"XDG_DATA_HOME", tree.root() + "/data"}},
       tree.root() + "/.local/share"},
      {"XDG outside the fixture is ignored",
       {{"BM_HOME", tree.root()}, {"XDG_DATA_HOME", "/root/.local/share"}, {"XDG_CONFIG_HOME", "/root/.config"}},
       tree.root() + "/.local/share"},
      {"relative XDG is ignored", {{"BM_HOME", tree.root()}, {"XDG_DATA_HOME", "data"}}, tree.root() + "/.local/share"},
      {"a relative home counts from the working folder",
       {{"BM_HOME", "fixture//home/"}, {"EXPECT_HOME", tree.root() + "/fixture/home"}},
       tree.root() + "/fixture/home/.local/share"},
      // The links on the way to the home are the system's: its real path.
      {"a home reached through a link is its real path",
       {{"BM_HOME", tree.root() + "/mounted/home"}, {"EXPECT_HOME", tree.root() + "/disk/home"}},
       tree.root() + "/disk/home/.local/share"},
  };
  for (const Case& c : cases) {
    auto environment = c.environment;
    environment["EXPECT_DATA"] = c.expectedData;
    ProcessResult r = runChild(environment, tree.root());
    EXPECT_TRUE(r.succeeded()) << c.name << "\n" << r.standardOutput << r.standardError << r.launchError;
    EXPECT_NE(r.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << c.name << "\n" << r.standardOutput;
  }
}

TEST(HomeTest, RealHomeFollowsItsXdgFolders) {
  ProcessResult r = runChild({{"BM_HOME", ""},
                              {"XDG_DATA_HOME", "/data/share/"},
                              {"XDG_CONFIG_HOME", "/data/config"},
                              {"EXPECT_DATA", "/data/share"},
                              {"EXPECT_CONFIG", "/data/config"}},
                             {}, "RealHomeFolders");
  EXPECT_TRUE(r.succeeded()) << r.standardOutput << r.standardError << r.launchError;
  EXPECT_NE(r.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << r.standardOutput;
}

// The home's real path taken for a path that names it another way, through
// a link on the way to it or at it; a link inside the home stays as it is.
TEST(HomeTest, PathsNamingTheHomeThroughALinkLieBelowItsRealPath) {
  test::TempTree tree;
  const std::string home = tree.dir("data/ada");
  const std::string named = tree.symlink(home, "ada");
  tree.symlink(tree.path("data"), "mnt");
  tree.symlink(home, "data/ada/self");
  const std::pair<std::string, std::string> cases[] = {
      {home + "/.cache", home + "/.cache"},      {named, home},
      {named + "/.cache/x", home + "/.cache/x"}, {tree.path("mnt/ada/.config"), home + "/.config"},
      {named + "/self/x", home + "/self/x"},  // the inner link stays, refused where it is met
      {home + "/self/x", home + "/self/x"},      {tree.path("data/other"), tree.path("data/other")},
      {"/nowhere/ada", "/nowhere/ada"},          {"relative/ada", "relative/ada"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(rebasedOnHome(path, home), expected) << path;
}

// Two homes in one process keep apart: each has its own state folder,
// configuration folder and Trash, and the environment reaches neither.
TEST(HomeTest, TwoFixtureHomesInOneProcessKeepTheirOwnFolders) {
  test::TempTree tree;
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", tree.path("elsewhere").c_str(), 1);
  const HomePaths ann = HomePaths::forFixture(tree.dir("ann") + "/");
  const HomePaths bob = HomePaths::forFixture(tree.dir("bob"));
  if (saved)
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");

  EXPECT_EQ(ann.home, tree.path("ann"));
  EXPECT_EQ(applicationSupportPath(ann), tree.path("ann/.local/share/Brindlemoor"));
  EXPECT_EQ(applicationSupportPath(bob), tree.path("bob/.local/share/Brindlemoor"));
  EXPECT_EQ(applicationConfigPath(ann), tree.path("ann/.config/Brindlemoor"));
  EXPECT_EQ(applicationConfigPath(bob), tree.path("bob/.config/Brindlemoor"));
  EXPECT_FALSE(test::pathExists(tree.path("elsewhere")));

  FreedesktopTrash annTrash(ann.trash);
  FreedesktopTrash bobTrash(bob.trash);
  const std::string annFile = tree.file("ann/letter.txt", "ann");
  const std::string bobFile = tree.file("bob/letter.txt", "bob");
  const auto annMoved = annTrash.trashItems(std::vector<std::string>{annFile});
  const auto bobMoved = bobTrash.trashItems(std::vector<std::string>{bobFile});
  ASSERT_EQ(annMoved.size(), 1u);
  ASSERT_EQ(bobMoved.size(), 1u);
  EXPECT_EQ(annMoved[0].trashedPath, tree.path("ann/.local/share/Trash/files/letter.txt"))
      << annMoved[0].failure.has_value();
  EXPECT_EQ(bobMoved[0].trashedPath, tree.path("bob/.local/share/Trash/files/letter.txt"))
      << bobMoved[0].failure.has_value();
  ASSERT_EQ(annTrash.list().size(), 1u);
  EXPECT_EQ(annTrash.list()[0].originalPath, annFile);
  ASSERT_EQ(bobTrash.list().size(), 1u);
  EXPECT_EQ(bobTrash.list()[0].originalPath, bobFile);
}

TEST(HomeTest, MakeDirectoriesNamesTheFolderThatFailed) {
  test::TempTree tree;
  tree.file("plain", "x");
  try {
    makeDirectories(tree.path("plain/sub"));
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "Creating " + tree.path("plain/sub") + ": Not a directory");
  }
  EXPECT_THROW(makeDirectories("relative/path"), std::runtime_error);
  makeDirectories(tree.path("a/b/c"));
  struct stat st;
  ASSERT_EQ(stat(tree.path("a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(HomeTest, TemporaryFolderComesFromTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp/", 1);
  EXPECT_EQ(temporaryDirectoryPath(), "/var/tmp");
  setenv("TMPDIR", "relative", 1);
  EXPECT_EQ(temporaryDirectoryPath(), "/tmp");
  if (saved)
    setenv("TMPDIR", keep.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

}  // namespace
}  // namespace bm
