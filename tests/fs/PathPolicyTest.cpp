/*
 * Checks how paths are normalised, compared and classed as protected, part of the Trash or
 * reserved, and how home-relative templates and dotted identifiers are read. Plain tests call free
 * functions on literal text, while fixture tests ask a policy bound to a temporary home. A policy
 * is given its home, Trash and moved folders when it is built, so a test that needs others builds
 * its own from HomePaths. Many tests are tables walked by a loop with EXPECT checks that print the
 * row, so one wrong row does not hide the rest. GoogleTest makes a new fixture for each test; only
 * the environment variable set near the end outlives one, so that test clears it itself.
 */
#include <gtest/gtest.h>

#include "base/BundleIdentifier.h"
#include "base/CleanerError.h"
#include "fs/CoreFileSystem.h"
#include "fs/FsTestHelpers.h"
#include "fs/HomeFixture.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"

namespace bm {
namespace {

// The byte after the folder's text has to be a slash, or the path has to end there, so "/home/ab"
// is not in "/home/a" although it starts with the same bytes. Neither argument is normalised: the
// folder "/a/" is three bytes long, so "/a/b" fails on its 'b' while "/a//b" passes on its second
// slash. Root is the exception, holding any absolute path but not the empty one.
TEST(PathIsWithinTest, BoundaryFallsAtSlash) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
  };
  const Case cases[] = {
      {"/home/a/Documents", "/home/a", true},
      {"/home/ab", "/home/a", false},
      {"/home/a", "/home/a", true},
      {"/anything/at/all", "/", true},
      {"", "/", false},
      {"/a/b", "/a/", false},
      {"/a//b", "/a/", true},
      {"/a", "/a/b", false},
      {"relative", "/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pathIsWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

// A path already normal is taken as it is; every other one is rebuilt or
// refused. The quick test and the rebuild must agree on which is which.
TEST(NormalAbsolutePathTest, TheQuickTestAgreesWithTheRebuild) {
  // The path is a std::string because one row holds a NUL byte. Built with an explicit length of 4
  // it keeps the 'b' after the NUL, where a C string would shrink to "/a" and count as normal.
  const struct {
    std::string path;
    bool normal;
  } cases[] = {
      {"/", true},        {"/a", true},   {"/a/b.c", true}, {"/a/.b/..c", true},
      {"/a/b/", false},   {"//a", false}, {"/a//b", false}, {"/a/./b", false},
      {"/a/../b", false}, {"/.", false},  {"/..", false},   {"a/b", false},
      {"", false},        {"~/a", false}, {"//", false},    {std::string("/a\0b", 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isNormalAbsolutePath(c.path), c.normal);
    // The rebuild may turn a path down in two ways: by returning different text, as "/a//b" needs,
    // or by throwing. Both count as not normal, so a throw is a failure only for a row marked
    // normal.
    try {
      EXPECT_EQ(normalizeAbsolutePath(c.path) == c.path, c.normal);
    } catch (const std::exception&) {
      EXPECT_FALSE(c.normal);
    }
  }
}

// Both the leftovers' "is the AppImage still somewhere" and the duplicates'
// "does a command run this copy" read $PATH through this one reading.
TEST(SearchPathFoldersInHomeTest, OnlyTheHomesFoldersOnceNormalised) {
  // Of the entries below, "/home/u//bin/" and the last one repeat "/home/u/bin" and are dropped.
  // The home itself, the sibling "/home/ux/bin", and relative, empty and ".." entries are left
  // out. The result keeps the order of first appearance, which matters to the comparison: sorted,
  // ".local/bin" would come first.
  const std::string home = "/home/u";
  EXPECT_EQ(searchPathFoldersInHome("/usr/bin:/home/u/bin:/home/u//bin/:~/.local/bin:relative::/home/u:/home/ux/bin:"
                                    "/home/u/a/../b:/home/u/bin",
                                    home),
            (std::vector<std::string>{"/home/u/bin", "/home/u/.local/bin"}));
  EXPECT_TRUE(searchPathFoldersInHome("", home).empty());
}

TEST(Utf8ContainsTest, EdgeCases) {
  // An empty needle is found nowhere, unlike with std::string::find, which reports it at position
  // 0. Otherwise an empty search text would match every path.
  EXPECT_FALSE(utf8Contains("abc", ""));
  EXPECT_TRUE(utf8Contains("abc", "abc"));
  EXPECT_FALSE(utf8Contains("abc", "abcd"));
  EXPECT_TRUE(utf8Contains("/x/Caché/y", "Caché"));
  EXPECT_FALSE(utf8Contains("/x/Cache\xcc\x81/y", "Caché"));  // bytes, not canonical equivalence
}

class PathPolicyTest : public test::HomeFixture {};

// The tilde is expanded first, then repeated and trailing slashes are dropped. Dot components are
// refused, not resolved: "~/x/../y" throws instead of becoming "~/x/y".
TEST_F(PathPolicyTest, NormalizeUserPath) {
  EXPECT_EQ(policy().normalizeUserPath("~"), home);
  EXPECT_EQ(policy().normalizeUserPath("~/"), home);
  EXPECT_EQ(policy().normalizeUserPath("~/.local//share/"), home + "/.local/share");
  EXPECT_EQ(policy().normalizeUserPath("/"), "/");
  EXPECT_EQ(policy().normalizeUserPath("//x//y/"), "/x/y");

  // Kind and message are both compared exactly, so rewording a message breaks this test. The last
  // row's message shows the expanded home, which proves that expansion comes before the component
  // check. "~other/x" is not expanded, so it fails earlier, as a path that is not absolute.
  struct Refusal {
    std::string path;
    CleanerError::Kind kind;
    std::string message;
  };
  const Refusal refusals[] = {
      {"~other/x", CleanerError::Kind::InvalidPath, "An absolute path without NUL bytes is required"},
      {"relative/path", CleanerError::Kind::InvalidPath, "An absolute path without NUL bytes is required"},
      {"", CleanerError::Kind::InvalidPath, "An absolute path without NUL bytes is required"},
      {std::string("/a\0b", 4), CleanerError::Kind::InvalidPath, "An absolute path without NUL bytes is required"},
      {"/a/./b", CleanerError::Kind::SafetyViolation, "Relative path components are forbidden: /a/./b"},
      {"~/x/../y", CleanerError::Kind::SafetyViolation, "Relative path components are forbidden: " + home + "/x/../y"},
  };
  for (const Refusal& r : refusals) {
    try {
      policy().normalizeUserPath(r.path);
      // Without this line a path that is wrongly accepted would throw nothing and the row would
      // pass unnoticed.
      ADD_FAILURE() << "accepted " << r.path;
    } catch (const CleanerError& e) {
      EXPECT_EQ(e.kind(), r.kind) << r.path;
      EXPECT_EQ(e.message(), r.message);
    }
  }
}

// A walk tests a folder's children by name alone once the folder is found
// unprotected and holds no protected location: that must give the answer the
// whole-path test gives for every child.
TEST_F(PathPolicyTest, AWalksNameTestAgreesWithTheWholePathTest) {
  // Folders spelled in another case or with a decomposed accent are included because the skip test
  // below has to recognise them as the whole-path test does.
  const std::vector<std::string> folders = {
      "/",
      "/home",
      home,
      home + "/Projects",
      home + "/Projects/app/node_modules",
      home + "/.config",
      home + "/.CONFIG",
      home + "/.gradle",
      home + "/.cache",
      home + "/.cache/thumbnails/large",
      home + "/.local/share",
      home + "/.mozilla",
      home + "/.var/app",
      home + "/Café",
      home + "/Cafe\xcc\x81/x",
      "/opt/tools",
  };
  // Mixes names that are secret anywhere, names protected only at one place (such as "git" under
  // .config), and near misses such as ".awsome". The second group must not count as sensitive in
  // an ordinary folder.
  const std::vector<std::string> names = {
      "git",
      "Git",
      "gradle.properties",
      "init.d",
      "Documents",
      "documents",
      "Videos",
      "Safari",
      "History.db",
      "com.docker.docker",
      "file.txt",
      ".ssh",
      ".aws",
      ".awsome",
      "my-keychain-db",
      "Backups",
      "TOKENS.json",
      ".env.local",
      "Secrets",
      "ordinary",
      "\xc3\x89t\xc3\xa9",
      ".keychain",
  };
  for (const std::string& folder : folders) {
    // The name test sees no location, so it can agree only where location plays no part. In
    // ~/.config, for example, "git" is protected by its place, which the name alone cannot tell.
    if (policy().isProtectedPath(folder, true) || policy().holdsProtectedBelow(folder)) continue;
    for (const std::string& name : names) {
      const std::string child = (folder == "/" ? "" : folder) + "/" + name;
      EXPECT_EQ(PathPolicy::isSensitiveName(name), policy().isProtectedPath(child, true)) << child;
    }
  }
  // Here "holds" means strictly below the folder: ~/.config holds a protected place, while
  // ~/.config/git is one and answers false. The answer for "/home" depends on where the temporary
  // tree lies, so it is computed from the fixture's home.
  struct Case {
    std::string folder;
    bool holds;
  };
  const Case cases[] = {
      {"/", true},
      {"/home", home.starts_with("/home/")},
      {home, true},
      {home + "/.config", true},  // .config/git
      {home + "/.Config", true},  // folded as the whole-path test folds
      {home + "/.gradle", true},  // .gradle/gradle.properties
      {home + "/.var/app/org.mozilla.Thunderbird", true},
      {home + "/Projects", false},
      {home + "/.cache", false},
      {home + "/.config/git", false},  // protected itself; nothing further below
      {home + "/.configs", false},
      {"/opt/tools", false},
  };
  for (const Case& c : cases) EXPECT_EQ(policy().holdsProtectedBelow(c.folder), c.holds) << c.folder;
}

// Only "~" alone or followed by a slash is expanded; "~a" stays as written and is not taken for
// another user's home.
TEST_F(PathPolicyTest, ExpandHomeTildeOnlyExpandsTheLeadingTilde) {
  // The local variable hides the method of the same name, even within its own initialiser, so the
  // call has to go through this.
  const PathPolicy& policy = this->policy();
  EXPECT_EQ(policy.expandHomeTilde("~"), home);
  EXPECT_EQ(policy.expandHomeTilde("~/a"), home + "/a");
  EXPECT_EQ(policy.expandHomeTilde("~a"), "~a");
  EXPECT_EQ(policy.expandHomeTilde("/x/~/y"), "/x/~/y");
}

TEST_F(PathPolicyTest, ProtectedLocations) {
  // The flag passed to isProtectedPath switches on the secret names that count anywhere on the
  // disk. Rows true in both columns are protected by their place; rows true only in the first are
  // protected by name alone, such as "/opt/.aws". The flag can only add protection, so no row is
  // false with names and true without.
  struct Case {
    std::string path;
    bool withNames;
    bool withoutNames;
  };
  const Case cases[] = {
      {home + "/Documents/Report.pdf", true, true},
      {home + "/documents/Report.pdf", true, true},
      {home + "/DOCUMENTS", true, true},
      {home + "/Documents2", false, false},
      {home, false, false},
      {home + "/.config/git/config", true, true},
      {home + "/.config/gitk", false, false},
      {home + "/.gradle/init.d/x.gradle", true, true},
      {home + "/.local/share/keyrings/login.keyring", true, true},
      {home + "/.pki/nssdb", true, true},
      {home + "/.password-store", true, true},
      {home + "/.cache/com.example", false, false},
      // A person's mail, browser profiles, desktop settings and wallets.
      {home + "/.netrc", true, true},
      {home + "/.thunderbird/abcd.default/Mail", true, true},
      {home + "/.mozilla/firefox/ab12.default-release/places.sqlite", true, true},
      {home + "/.config/dconf/user", true, true},
      {home + "/.local/share/kwalletd/kdewallet.kwl", true, true},
      // Whole components only: neighbours of a protected name are not it.
      {home + "/.envrc-notes", false, false},
      {home + "/.environment", false, false},
      {home + "/Projects/backup-tool", false, false},
      {home + "/.netrcs/x", false, false},
      // A secret store renamed beside itself is still the store.
      {home + "/.netrc-old/x", true, true},
      // Secret names anywhere on the disk.
      {"/opt/Backups/x", true, false},
      {"/opt/backup-tool/x", false, false},
      {"/opt/my.envrc", false, false},
      {"/opt/.envrc", true, false},
      {"/opt/site/.env.local", true, false},
      {"/opt/.keychain/host-sh", true, false},
      {"/opt/.aws-cli/x", true, false},
      {"/opt/.awsome/x", false, false},
      {"/opt/.aws", true, false},
      {"/opt/.AWS/config", true, false},
      {"/opt/x.aws", false, false},
      {"/srv/api-tokens.json", true, false},
      {"/srv/Credentials", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy().isProtectedPath(c.path, true), c.withNames) << c.path;
    EXPECT_EQ(policy().isProtectedPath(c.path, false), c.withoutNames) << c.path;
  }
}

TEST_F(PathPolicyTest, NonAsciiPathsAreComparedPrecomposed) {
  // "Dokumenté" spelled decomposed on one side and precomposed on the other.
  std::string decomposed = home + "/DOKUMENTE\xcc\x81/x";
  // The accent belongs to the last letter, so the name is not plain "dokumente" once composed.
  EXPECT_FALSE(policy().isProtectedPath(decomposed, false));
  // An accent in a later component does not disturb the match on Documents above it.
  EXPECT_TRUE(policy().isProtectedPath(home + "/Documents/Cafe\xcc\x81", false));
}

// Keeps its own tree instead of using HomeFixture, because the home folder's name itself has to
// contain an accent.
class AccentedHomeTest : public ::testing::Test {
 protected:
  test::TempTree tree;
};

TEST_F(AccentedHomeTest, PrecomposedHomeMatchesDecomposedPath) {
  std::string precomposedHome = tree.dir("Jos\xc3\xa9");
  const std::shared_ptr<const PathPolicy> policy = test::pathsOf(precomposedHome);
  std::string decomposed = tree.root() + "/Jose\xcc\x81/Documents/x";
  // The two spellings of the home differ in bytes, C3 A9 against 65 CC 81, so this passes only if
  // the policy's home and the asked path are brought to the same form.
  EXPECT_TRUE(policy->isProtectedPath(decomposed, false));
  // Case folding has to reach beyond ASCII too: the capital É must match the é of the home.
  EXPECT_TRUE(policy->isProtectedPath(tree.root() + "/JOS\xc3\x89/documents", false));
}

class XdgFoldersTest : public test::HomeFixture {
 protected:
  // The file has to exist before a policy is made for this home, since that policy takes the
  // user's folders from it. The rows cover a folder under $HOME, one outside the home, one set to
  // the home itself, an accented name and a key that is not a user folder.
  void beforeHomeIsSet() override {
    tree.file("home/.config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_DESKTOP_DIR=\"$HOME\"\n"
              "XDG_MUSIC_DIR=\"/srv/musik\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/Mes Vid\xc3\xa9os\"\n"
              "NOT_A_KEY=\"$HOME/x\"\n");
  }
};

TEST_F(XdgFoldersTest, UserFoldersAreProtected) {
  EXPECT_TRUE(policy().isProtectedPath(home + "/Dokumente/Brief.odt", false));
  EXPECT_TRUE(policy().isProtectedPath(home + "/dokumente", false));
  // A folder listed in the file is protected even when it lies outside the home.
  EXPECT_TRUE(policy().isProtectedPath("/srv/musik/a.flac", false));
  // The file spells this name precomposed and the question decomposed, so the file's values must
  // be composed as well.
  EXPECT_TRUE(policy().isProtectedPath(home + "/Mes Vide\xcc\x81os/clip", false));
  // Only NOT_A_KEY names this folder, and an unknown key protects nothing.
  EXPECT_FALSE(policy().isProtectedPath(home + "/x", false));
  // A folder set to the home folder itself disables it; it never protects the home.
  EXPECT_FALSE(policy().isProtectedPath(home + "/.cache/thumbnails", false));
}

// True for the Trash, its "files" folder and the folders between the home and the Trash. A trashed
// item is not covered, and neither is the home, although it is an ancestor too.
TEST_F(PathPolicyTest, TrashFoldersAndTheirAncestors) {
  const PathPolicy& policy = this->policy();
  EXPECT_TRUE(policy.isTrashFolderOrAncestor(home + "/.local"));
  EXPECT_TRUE(policy.isTrashFolderOrAncestor(home + "/.local/share"));
  EXPECT_TRUE(policy.isTrashFolderOrAncestor(home + "/.local/share/Trash"));
  EXPECT_TRUE(policy.isTrashFolderOrAncestor(home + "/.local/share/Trash/files"));
  EXPECT_FALSE(policy.isTrashFolderOrAncestor(home + "/.local/share/Trash/files/old.txt"));
  EXPECT_FALSE(policy.isTrashFolderOrAncestor(home + "/.local/share/applications"));
  EXPECT_FALSE(policy.isTrashFolderOrAncestor(home));
}

// A root is reserved but not what lies below it, so ~/.cache/thumbnails may still be chosen. A
// trailing slash makes no difference, and "Caches" counts outside the home too, though only as a
// whole name.
TEST_F(PathPolicyTest, ReservedCleanRoots) {
  EXPECT_TRUE(policy().isReservedCleanRoot(home + "/.cache/"));
  EXPECT_TRUE(policy().isReservedCleanRoot("/x/Caches"));
  EXPECT_TRUE(policy().isReservedCleanRoot(home + "/.var/app/org.example.Tool/Cache"));
  EXPECT_FALSE(policy().isReservedCleanRoot(home + "/.cache/thumbnails"));
  EXPECT_FALSE(policy().isReservedCleanRoot(home + "/.local/state/logs"));
  EXPECT_FALSE(policy().isReservedCleanRoot("/x/Caches2"));
}

// A policy made for another home folder and Trash judges against them, not
// against the process's home folder.
TEST_F(PathPolicyTest, APolicyJudgesAgainstTheHomeItWasMadeFor) {
  const std::string other = tree.dir("other");
  // The Trash is deliberately not at its usual place, so "data" becomes one of its ancestors and a
  // hard-coded .local/share/Trash would fail the rows below.
  const PathPolicy policy(HomePaths{other, other + "/data/Trash"});
  EXPECT_EQ(policy.home(), other);
  EXPECT_EQ(policy.expandHomeTilde("~/a"), other + "/a");
  EXPECT_EQ(policy.normalizeUserPath("~//a/"), other + "/a");
  // The last two rows ask about the fixture's own home. All their answers are false, which would
  // fail if the policy fell back on that home.
  struct Case {
    std::string path;
    bool protectedThere;
    bool trashThere;
    bool reservedThere;
  };
  const Case cases[] = {
      {other + "/Documents/a.txt", true, false, false},
      {other + "/.password-store", true, false, false},
      {other + "/data", false, true, false},
      {other + "/data/Trash/files", false, true, false},
      {other + "/.cache", false, false, true},
      {other + "/x", false, false, false},
      {home + "/Documents/a.txt", false, false, false},
      {home + "/.local/share/Trash", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy.isProtectedPath(c.path, false), c.protectedThere) << c.path;
    EXPECT_EQ(policy.isTrashFolderOrAncestor(c.path), c.trashThere) << c.path;
    EXPECT_EQ(policy.isReservedCleanRoot(c.path), c.reservedThere) << c.path;
  }
}

TEST(BundleIdentifierTest, Shapes) {
  // 63 bytes is the longest part accepted after the first; one more is refused. The first part has
  // limits of its own: "o" is too short, 24 letters pass and 25 do not. At least three parts are
  // needed, and an underscore passes inside the last part but not in the first or at the start of
  // a part.
  const std::string part63(63, 'a');
  struct Case {
    std::string text;
    bool plausible;
  };
  const Case cases[] = {
      {"org.sample.tool", true},
      {"org.a1.b-c", true},
      {"com.Example.App.Helper", true},
      {"sample.tool", false},
      {"o.sample.tool", false},
      {"org..tool", false},
      {"org.-x.tool", false},
      {"org.sample.tool_2", true},
      {"com.github.IsmaelMartinez.teams_for_linux", true},
      {"org._x.tool", false},
      {"org_x.sample.tool", false},
      {"3org.sample.tool", false},
      {"org.sampl\xc3\xa9.tool", false},
      {"org.sample.", false},
      {"", false},
      {std::string(24, 'a') + ".b.c", true},
      {std::string(25, 'a') + ".b.c", false},
      {"org." + part63 + ".c", true},
      {"org." + part63 + "a.c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPlausibleBundleIdentifier(c.text), c.plausible) << c.text;
  // 255 bytes pass, 256 do not.
  std::string id = "org";
  while (id.size() + 61 <= 255) id.append(".").append(60, 'b');
  // The loop adds 61 bytes at a time and stops at 3 + 4 * 61 = 247. That leaves 255 - 247 - 1 = 7
  // for the last part, the 1 being its dot.
  const size_t rest = 255 - id.size() - 1;
  id.append(".").append(rest, 'c');
  // Asserted, because the two checks after it say nothing about the limit if the length is off.
  ASSERT_EQ(id.size(), 255u);
  EXPECT_TRUE(isPlausibleBundleIdentifier(id));
  // The last part grows from 7 to only 8 bytes, well within its own limit, so the total length
  // alone causes the refusal.
  EXPECT_FALSE(isPlausibleBundleIdentifier(id + "c"));
}

// Catalogue templates follow XDG folders moved away from their defaults;
// nothing else does.
TEST_F(PathPolicyTest, CatalogueTemplatesFollowMovedXdgFolders) {
  const std::string other = tree.dir("other");
  // One folder moves within the home and one out of it. Those not listed, .config and
  // .local/state, keep their defaults.
  const PathPolicy policy(HomePaths{
      other, other + "/.local/share/Trash", {{".cache", other + "/xdg-cache"}, {".local/share", "/data/share"}}});
  // A moved folder is matched by whole components, so "~/.cachex/a" stays put, and only behind a
  // leading tilde, so "/abs/.cache/x" is returned unchanged.
  struct Case {
    std::string templatePath;
    std::string expected;
  };
  const Case cases[] = {
      {"~/.cache/pip", other + "/xdg-cache/pip"},
      {"~/.cache", other + "/xdg-cache"},
      {"~/.cachex/a", other + "/.cachex/a"},
      {"~/.config/Code/Cache", other + "/.config/Code/Cache"},
      {"~/.local/share/baloo", "/data/share/baloo"},
      {"~/.local/state/x", other + "/.local/state/x"},
      {"~/.var/app/org.x.Y/cache/z", other + "/.var/app/org.x.Y/cache/z"},
      {"~", other},
      {"/abs/.cache/x", "/abs/.cache/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(policy.expandCatalogTemplate(c.templatePath), c.expected) << c.templatePath;
  EXPECT_EQ(policy.expandHomeTilde("~/.cache/pip"), other + "/.cache/pip");  // user paths stay literal

  // Both the moved and the default cache folder exist with content, so the single root expected
  // below shows that resolveRoots follows the move and does not also pick up the old place.
  tree.sizedFile("other/xdg-cache/pip/wheel", 4096);
  tree.sizedFile("other/.cache/pip/stale", 4096);
  PathSpec spec;
  spec.templatePath = "~/.cache/pip";
  std::vector<std::string> warnings;
  EXPECT_EQ(CoreFileSystem::resolveRoots(policy, spec, {}, warnings),
            (std::vector<std::string>{other + "/xdg-cache/pip"}));
}

// A fixture home keeps the defaults whatever the variables say.
TEST_F(PathPolicyTest, AFixtureHomeKeepsTheDefaultXdgFolders) {
  // Set only around forFixture, the call that must ignore it, and removed before the checks so
  // that later tests in the same process do not see it.
  setenv("XDG_CACHE_HOME", "/data/cache", 1);
  const HomePaths fixture = HomePaths::forFixture(tree.dir("fixture"));
  unsetenv("XDG_CACHE_HOME");
  EXPECT_TRUE(fixture.xdg.empty());
  EXPECT_EQ(PathPolicy(fixture).expandCatalogTemplate("~/.cache/pip"), tree.path("fixture/.cache/pip"));
}

}  // namespace
}  // namespace bm
